#!/usr/bin/env bash
# Fails when a C or C++ source differs from what clang-format makes of it
# with the project's .clang-format. To fix: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "check-format: not a git checkout; skipped"
  exit 0
fi
git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "sources formatted: OK"
