# Checks the test launcher (cmake/zorv-test-env.sh) from outside: every run
# gets a folder of its own under the caller's TMPDIR, the folder is gone
# afterwards (also when the program leaves a read-only folder or dies by a
# signal, and, at the next run, when the launcher itself was killed), and the
# program's exit status is passed on.
#   cmake -DLAUNCHER=<script> -DWORK=<empty scratch folder> -P check_test_env.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(ENV{TMPDIR} "${WORK}")

function(expect_work_empty what)
  file(GLOB left "${WORK}/*")
  if(left)
    message(FATAL_ERROR "${what}: left behind: ${left}")
  endif()
endfunction()

# Exit status and cleanup; the folders are fresh and inside the run's folder.
execute_process(
  COMMAND sh "${LAUNCHER}" sh -c [[
    for d in "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" \
             "$XDG_RUNTIME_DIR" "$TMPDIR" "$ZORV_TEST_APP_FOLDER/AppInfo"; do
      [ -d "$d" ] || { echo "missing $d" >&2; exit 90; }
      [ -z "$(ls -A "$d")" ] || { echo "not empty $d" >&2; exit 91; }
    done
    echo "$HOME"
    mkdir "$TMPDIR/ro" && touch "$TMPDIR/ro/f" && chmod 500 "$TMPDIR/ro"
    exit 3]]
  OUTPUT_VARIABLE home1 ERROR_VARIABLE err RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 3)
  message(FATAL_ERROR "exit status ${rc} instead of 3: ${err}")
endif()
string(FIND "${home1}" "${WORK}/zorvtest." at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "HOME ${home1} is not a fresh folder under TMPDIR ${WORK}")
endif()
expect_work_empty("a run that failed")

# A second run sees none of the first one's files.
execute_process(
  COMMAND sh "${LAUNCHER}" sh -c [[touch "$HOME/mark" "$ZORV_TEST_APP_FOLDER/AppInfo/MainInfo.ini"; echo "$HOME"]]
  OUTPUT_VARIABLE home2 RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0 OR home2 STREQUAL home1)
  message(FATAL_ERROR "second run: status ${rc}, HOME ${home2} (first ${home1})")
endif()
expect_work_empty("a run that passed")

# A run killed outright (SIGKILL) leaves its folder; the next run removes it
# once its launcher is gone, and leaves those of live launchers alone.
file(MAKE_DIRECTORY "${WORK}/zorvtest.999999999.dead/home" "${WORK}/zorvtest.1.alive/home")
execute_process(COMMAND sh "${LAUNCHER}" true RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR EXISTS "${WORK}/zorvtest.999999999.dead" OR NOT EXISTS "${WORK}/zorvtest.1.alive")
  message(FATAL_ERROR "stale folders: status ${rc}, the dead run's folder must go, the live one's stay")
endif()
file(REMOVE_RECURSE "${WORK}/zorvtest.1.alive")

# A program killed by a signal: the launcher ends by that signal too.
execute_process(
  COMMAND sh "${LAUNCHER}" sh -c [[kill -s SEGV $$]]
  RESULT_VARIABLE rc)
if(rc EQUAL 0 OR rc MATCHES "^[0-9]+$")
  message(FATAL_ERROR "a crashed program gave the exit status ${rc}, not its signal")
endif()
expect_work_empty("a crashed run")
file(REMOVE_RECURSE "${WORK}")
