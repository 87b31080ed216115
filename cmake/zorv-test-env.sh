#!/bin/sh
# zorv-test-env.sh <program> [args...]
#
# Runs one test program in folders of its own, so that no test reads what
# another test process or an earlier run wrote, and none writes into the
# developer's home. A fresh folder is made per run and removed afterwards
# (one left by a launcher killed outright goes at a later run); inside it:
#   home/     HOME            (Qt's test-mode settings land in home/.qttest)
#   config/   XDG_CONFIG_HOME
#   cache/    XDG_CACHE_HOME  (fontconfig and the like)
#   data/     XDG_DATA_HOME
#   state/    XDG_STATE_HOME
#   runtime/  XDG_RUNTIME_DIR (mode 0700, as Qt expects)
#   tmp/      TMPDIR          (every QTemporaryDir of the test)
#   app/      ZORV_TEST_APP_FOLDER, a fresh application folder with an empty
#             AppInfo/; the test programs' main() points the program's
#             application folder there (tests/support/hermetic.h).
# The program's exit status is passed on; a program killed by a signal makes
# the launcher end by the same signal, so ctest reports it as such.
set -u

# Folders of earlier runs whose launcher is gone: ctest ends a test that runs
# past its time-out with SIGKILL, which leaves no chance to clean up. The
# launcher's process id is part of the name; /proc tells whether it lives.
for old in "${TMPDIR:-/tmp}"/zorvtest.*.*; do
  [ -d "$old" ] || continue
  pid=${old##*/zorvtest.}
  pid=${pid%%.*}
  case $pid in '' | *[!0-9]*) continue ;; esac
  if [ ! -d "/proc/$pid" ]; then
    chmod -R u+rwx "$old" 2>/dev/null
    rm -rf "$old" 2>/dev/null
  fi
done

root=$(mktemp -d "${TMPDIR:-/tmp}/zorvtest.$$.XXXXXXXX") || {
  echo "zorv-test-env: cannot create a temporary folder" >&2
  exit 1
}

cleanup() {
  # Tests may leave read-only folders behind; make them removable first.
  chmod -R u+rwx "$root" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
# The program in the foreground gets the terminal's signals itself; the
# launcher only makes sure the folder goes once the program has ended.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

mkdir "$root/home" "$root/config" "$root/cache" "$root/data" "$root/state" \
      "$root/runtime" "$root/tmp" "$root/app" "$root/app/AppInfo" || exit 1
chmod 700 "$root/runtime"

HOME=$root/home
XDG_CONFIG_HOME=$root/config
XDG_CACHE_HOME=$root/cache
XDG_DATA_HOME=$root/data
XDG_STATE_HOME=$root/state
XDG_RUNTIME_DIR=$root/runtime
TMPDIR=$root/tmp
ZORV_TEST_APP_FOLDER=$root/app
export HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME \
       XDG_RUNTIME_DIR TMPDIR ZORV_TEST_APP_FOLDER
"$@"
status=$?
if [ "$status" -gt 128 ] && [ "$status" -lt 160 ]; then
  # Ended by a signal: clean up, then end by the same signal.
  cleanup
  trap - EXIT HUP INT TERM
  kill -s "$(kill -l "$status")" $$
fi
exit "$status"
