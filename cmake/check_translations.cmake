# ctest check, run as cmake -P: lupdate over the sources into a copy of each
# .ts in WORK must leave no entry unfinished, obsolete or vanished, i.e. the
# stored .ts files hold every text of the program, translated, and nothing
# else.
#   -DLUPDATE=<lupdate> -DSOURCE_DIR=<repository> -DWORK=<scratch folder>
#   -DTS_FILES=<a;b> -DLUPDATE_ARGS=<args>
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(failed "")
foreach(ts IN LISTS TS_FILES)
  get_filename_component(name "${ts}" NAME)
  set(copy "${WORK}/${name}")
  configure_file("${ts}" "${copy}" COPYONLY)
  execute_process(COMMAND "${LUPDATE}" ${LUPDATE_ARGS} -ts "${copy}"
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lupdate failed (${rc}) on ${name}:\n${out}${err}")
  endif()
  file(STRINGS "${copy}" lines ENCODING UTF-8)
  set(previous "")
  foreach(line IN LISTS lines)
    if(line MATCHES "<source>(.*)</source>")
      set(previous "${CMAKE_MATCH_1}")
    endif()
    foreach(kind unfinished obsolete vanished)
      if(line MATCHES "type=\"${kind}\"")
        string(APPEND failed "  ${name}: ${kind}: ${previous}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failed)
  message(FATAL_ERROR "Translations to finish (cmake --build <build> --target quintara_lupdate, then translate):\n${failed}")
endif()
message(STATUS "every text translated, none obsolete")
