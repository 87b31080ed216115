#!/usr/bin/env bash
# Checks how the program's sources under quintara/ depend on one another:
#   - only the application (frame/quintara.cpp) and the main frame itself
#     include frame/mainfrm.h: windows take the device session or the part
#     of it they need, never the frame;
#   - no two modules (a header, its source and its private header name_p.h)
#     include each other, and no longer loop either: a page never includes
#     the window that owns it;
#   - nothing under quintara/ includes the test spies (testhooks.h);
# and, given a configured build folder (default build/), that each source of
# quintara/ is compiled into exactly one target and that the built program
# holds no spy.
# Prints each violation and exits 1 if there was any.
#   scripts/check-includes.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
status=0

fail() {
  echo "FAIL: $*"
  status=1
}

# Resolves a quoted include of the file $1 to a module of quintara/ (its path
# without extension), or nothing when it is not one of the program's files.
resolve() {
  local from=$1 inc=$2 dir
  dir=$(dirname "$from")
  for candidate in "$dir/$inc" "quintara/$inc" "quintara/model/$inc" "quintara/customclass/$inc" \
                   "quintara/platform/$inc"; do
    if [ -f "$candidate" ]; then
      candidate=$(realpath --relative-to=. "$candidate")
      # A private header (name_p.h) is part of its module.
      candidate=${candidate%.*}
      echo "${candidate%_p}"
      return
    fi
  done
}

edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
while IFS= read -r file; do
  from=${file%.*}
  from=${from%_p}
  while IFS= read -r inc; do
    to=$(resolve "$file" "$inc")
    if [ -n "$to" ] && [ "$to" != "$from" ]; then echo "$from $to $file"; fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find quintara -name '*.h' -o -name '*.cpp' | sort) | sort -u > "$edges"

while read -r from to file; do
  case "$to" in
    quintara/frame/mainfrm)
      case "$from" in
        quintara/frame/mainfrm | quintara/frame/quintara) ;;
        *) fail "$file includes frame/mainfrm.h" ;;
      esac ;;
  esac
  if grep -q "^$to $from " "$edges" && [[ "$from" < "$to" ]]; then
    fail "$from and $to include each other"
  fi
done < "$edges"

while IFS= read -r file; do
  fail "$file includes the test spies (testhooks.h)"
done < <(grep -rl '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]\(.*/\)\{0,1\}testhooks\.h[">]' quintara || true)

# Any longer loop among the modules (tsort names its members).
if ! loops=$(cut -d' ' -f1,2 "$edges" | tsort 2>&1 >/dev/null); then
  fail "include loop:"$'\n'"$loops"
fi

# Each source compiled into one target: the object files of the compile
# database, per source.
if [ -f "$build/compile_commands.json" ]; then
  listed=$(sed -n 's/^[[:space:]]*"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" |
           xargs -r realpath --relative-to=. | grep '^quintara/' | sort)
  while read -r count source; do
    if [ "$count" -gt 1 ]; then fail "$source is compiled into $count targets"; fi
  done < <(uniq -c <<< "$listed")
  while IFS= read -r source; do
    if ! grep -qx "$source" <<< "$listed"; then fail "$source is compiled into no target"; fi
  done < <(find quintara -name '*.cpp' | sort)
  if [ -x "$build/quintara/quintara" ] &&
     [ -n "$(nm -C "$build/quintara/quintara" | grep 'plat::\(MessageBoxSpy\|FileDialogSpy\)' || true)" ]; then
    fail "$build/quintara/quintara holds the test spies"
  fi
else
  echo "($build/compile_commands.json not there: the compile check was skipped)"
fi

if [ $status -eq 0 ]; then echo "quintara/ includes and targets: OK"; fi
exit $status
