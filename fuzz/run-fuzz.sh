#!/bin/sh
# run-fuzz.sh <fuzz target> <seed folder> <seconds>
#
# What ctest runs for each fuzz target: every input of the checked-in
# corpus (seeds and the inputs of faults found earlier) once, then
# <seconds> of fuzzing from there. New inputs go to a folder under TMPDIR
# (the test launcher gives each run a fresh one), never into the source
# tree. A crash, a leak, a sanitizer report or an input that runs for over
# 5 s fails the test; the input is then kept in TMPDIR and its bytes are
# printed in the log. (Every input takes milliseconds; the limit is a
# wall-clock one, and machines shared by many builds stall a process for
# far longer than 1 s now and then. The long runs check the 1 s bound on
# each input's own time.)
set -u
target=$1 seeds=$2 seconds=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/fuzz.XXXXXX") || exit 1
mkdir "$work/corpus" "$work/artifacts" || exit 1
"$target" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=8192 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" "$seeds"
status=$?
if [ "$status" -ne 0 ]; then
  for f in "$work"/artifacts/*; do
    [ -f "$f" ] || continue
    echo "== failing input $f (base64):"
    base64 "$f"
  done
fi
exit "$status"
