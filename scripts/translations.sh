#!/usr/bin/env bash
# Brings the translation files (quintara/translations/*.ts) up to date with
# the texts in the code, then lists what is left to translate. Run it after
# texts were added or changed, translate the entries it lists (Qt Linguist:
# linguist quintara/translations/quintara_en.ts, or any editor: fill the
# <translation> and drop type="unfinished"), and run it again until it says
# every text is translated.
#   scripts/translations.sh [BUILD_DIR]     (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
[ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" >/dev/null
cmake --build "$dir" --target quintara_lupdate
(cd "$dir" && ctest -R '^quintara_translations$' --output-on-failure)
