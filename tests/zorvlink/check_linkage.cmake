# Checks how libzorvlink.so is linked:
#  - its dynamic symbol table defines exactly the 32 ZORV_USB_ functions;
#  - it needs libusb-0.1.so.4 and carries no RPATH or RUNPATH;
#  - with an empty LD_LIBRARY_PATH, libusb resolves to the system's library.
# Run as: cmake -DLIB=<file> -DNM=<nm> -DREADELF=<readelf> -DLDD=<ldd>
#               -DSIMDIR=<simulator folder> -P check_linkage.cmake
set(expected
  ZORV_USB_CloseDevice ZORV_USB_ExcImmedMotion ZORV_USB_ExcResetSerail
  ZORV_USB_ExcSelfMotion ZORV_USB_ExcSerailAction ZORV_USB_ExcSynMotion
  ZORV_USB_GetAllStatus ZORV_USB_GetCurSerMotStatus ZORV_USB_GetDevVersion
  ZORV_USB_GetDriverParam ZORV_USB_GetRstSerCnt ZORV_USB_GetRstSerItem
  ZORV_USB_GetSerActCnt ZORV_USB_GetSerActItem ZORV_USB_GetStatus
  ZORV_USB_ImmedSoftStop ZORV_USB_ImmedStop ZORV_USB_OpenDevice
  ZORV_USB_ReadRxData ZORV_USB_ResetDevice ZORV_USB_SendDummy
  ZORV_USB_SerailActionContinue ZORV_USB_SerailActionStop
  ZORV_USB_SetDriverParam ZORV_USB_SetPortInTrigAdv ZORV_USB_SetPortInTrigNor
  ZORV_USB_SetPortOut ZORV_USB_SetResetSerial ZORV_USB_SetSerialAction
  ZORV_USB_SoftStopMotion ZORV_USB_StopMotion ZORV_USB_TransmitSoftUpdate)
list(LENGTH expected n)
if(NOT n EQUAL 32)
  message(FATAL_ERROR "the expected list holds ${n} names, not 32")
endif()

set(failures "")

execute_process(COMMAND "${NM}" -D --defined-only "${LIB}"
  OUTPUT_VARIABLE nm_out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIB}")
endif()
string(REPLACE "\n" ";" nm_lines "${nm_out}")
set(defined "")
foreach(line IN LISTS nm_lines)
  if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] +([^ ]+)$")
    list(APPEND defined "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT defined)
list(SORT expected)
if(NOT defined STREQUAL expected)
  set(extra ${defined})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  list(REMOVE_ITEM missing ${defined})
  string(APPEND failures "exports differ; extra: [${extra}] missing: [${missing}]\n")
endif()

execute_process(COMMAND "${READELF}" -d "${LIB}" OUTPUT_VARIABLE dyn RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${LIB}")
endif()
if(NOT dyn MATCHES "\\(NEEDED\\)[^\n]*\\[libusb-0\\.1\\.so\\.4\\]")
  string(APPEND failures "no NEEDED libusb-0.1.so.4\n")
endif()
if(dyn MATCHES "\\((RPATH|RUNPATH)\\)")
  string(APPEND failures "the library carries a ${CMAKE_MATCH_1}\n")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=LD_LIBRARY_PATH "${LDD}" "${LIB}"
  OUTPUT_VARIABLE ldd_out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${LDD} failed on ${LIB}")
endif()
if(ldd_out MATCHES "libusb-0\\.1\\.so\\.4 => ([^ \n]+)")
  set(resolved "${CMAKE_MATCH_1}")
  get_filename_component(real "${resolved}" REALPATH)
  get_filename_component(simreal "${SIMDIR}" REALPATH)
  if(resolved STREQUAL "not" OR NOT real MATCHES "^/(usr/)?lib")
    string(APPEND failures "libusb-0.1.so.4 resolves to '${resolved}', not a system library\n")
  elseif(real MATCHES "^${simreal}/")
    string(APPEND failures "libusb-0.1.so.4 resolves to the simulator\n")
  endif()
else()
  string(APPEND failures "ldd does not list libusb-0.1.so.4\n")
endif()

if(failures)
  message(FATAL_ERROR "${LIB}:\n${failures}")
endif()
message(STATUS "${LIB}: 32 exports, NEEDED libusb-0.1.so.4 (${resolved}), no run path")
