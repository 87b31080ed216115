# Test helpers shared by every test folder.
find_package(GTest REQUIRED)

# The launcher every test runs under: fresh HOME, XDG folders, TMPDIR and
# application folder per run, removed afterwards (see the script).
set(ZORV_TEST_LAUNCHER "${CMAKE_CURRENT_LIST_DIR}/zorv-test-env.sh")

# zorv_add_gtest(<target> LABELS <labels...> [TIMEOUT <s>] [ENV <k=v>...])
# Registers one GoogleTest executable as one ctest test. Every test runs with
# the simulated controller first on the library path and Qt's offscreen
# platform, so no test ever touches a real controller or needs a display, and
# under the launcher above, so no test process sees what another one or an
# earlier run wrote (settings, recent files, AppInfo/ files) and none writes
# into the developer's home.
function(zorv_add_gtest target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LABELS;ENV" ${ARGN})
  if(NOT ARG_TIMEOUT)
    if("slow" IN_LIST ARG_LABELS)
      set(ARG_TIMEOUT 600)
    elseif("gui" IN_LIST ARG_LABELS)
      set(ARG_TIMEOUT 300)
    else()
      set(ARG_TIMEOUT 120)
    endif()
  endif()
  add_test(NAME ${target}
    COMMAND sh ${ZORV_TEST_LAUNCHER} $<TARGET_FILE:${target}> --gtest_color=no)
  # ctest -j starts the tests of higher cost first: a slow test started last
  # would leave the other cores idle while it runs alone. (After a run ctest
  # has measured costs of its own; a fresh build folder has none.)
  if("slow" IN_LIST ARG_LABELS)
    set_tests_properties(${target} PROPERTIES COST 1000)
  endif()
  set_tests_properties(${target} PROPERTIES
    LABELS "${ARG_LABELS}"
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "LD_LIBRARY_PATH=${ZORV_SIM_LIBDIR};QT_QPA_PLATFORM=offscreen;ZORVSIM_INPROCESS=1;ZORVSIM_LATENCY_US=0;TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1;UBSAN_OPTIONS=print_stacktrace=1 halt_on_error=1;${ARG_ENV}")
endfunction()

