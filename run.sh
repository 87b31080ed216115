#!/usr/bin/env bash
# Installs what is missing, builds, and starts quintara.
#   ./run.sh          drive a real controller on USB
#   ./run.sh --sim    drive the simulated controller instead
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target quintara zorvsim zorvsim_tool
exec build/quintara/quintara "$@"
