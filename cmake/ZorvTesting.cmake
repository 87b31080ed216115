# Test helpers shared by every test folder.
find_package(GTest REQUIRED)

# zorv_add_gtest(<target> LABELS <labels...> [TIMEOUT <s>] [ENV <k=v>...])
# Registers one GoogleTest executable as one ctest test. Every test runs with
# the simulated controller first on the library path and Qt's offscreen
# platform, so no test ever touches a real controller or needs a display.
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
  add_test(NAME ${target} COMMAND ${target} --gtest_color=no)
  set_tests_properties(${target} PROPERTIES
    LABELS "${ARG_LABELS}"
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "LD_LIBRARY_PATH=${ZORV_SIM_LIBDIR};QT_QPA_PLATFORM=offscreen;ZORVSIM_INPROCESS=1;ZORVSIM_LATENCY_US=0;TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1;UBSAN_OPTIONS=print_stacktrace=1 halt_on_error=1;${ARG_ENV}")
endfunction()
