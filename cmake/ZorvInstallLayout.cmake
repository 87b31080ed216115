# Where things go when installed (after GNUInstallDirs), for any prefix:
#
#   ZORV_INSTALL_SIMDIR       the simulated controller's drop-in
#                             libusb-0.1.so.4, in a folder of its own under
#                             the library folder, never on the loader's path
#   ZORV_PROGRAM_RPATH        the run path of the programs that link
#                             libzorvlink: the library folder relative to the
#                             program ($ORIGIN/../lib...), so an installed
#                             program finds its library wherever the prefix
#                             is; libraries carry no run path
#   ZORV_SIMDIR_FROM_BINDIR   the simulator's folder relative to the
#                             programs' folder ("quintara --sim" looks there)
#
# zorv_install_manpage(<file> [<section>]) installs a manual page compressed
# (gzip -9n, made at build time), as the man readers and Debian expect.
include_guard(GLOBAL)

# On Debian and its derivatives the libraries go to the multiarch folder
# (lib/x86_64-linux-gnu, ...) under every prefix, as Debian's own builds put
# them: that folder is on the loader's and pkg-config's paths for /usr and
# /usr/local alike. GNUInstallDirs picks it only for the prefix /usr at
# configure time, which would leave a package made later for /usr with a
# plain lib/. A CMAKE_INSTALL_LIBDIR given by the caller wins.
if(NOT DEFINED CMAKE_INSTALL_LIBDIR AND NOT CMAKE_CROSSCOMPILING
   AND CMAKE_LIBRARY_ARCHITECTURE AND EXISTS "/etc/debian_version")
  set(CMAKE_INSTALL_LIBDIR "lib/${CMAKE_LIBRARY_ARCHITECTURE}" CACHE PATH
    "Object code libraries (lib/${CMAKE_LIBRARY_ARCHITECTURE} on Debian)")
endif()
include(GNUInstallDirs)

# Installing and packaging take what the build made: "make install" and
# cpack do not walk the whole build again first (cmake --install never
# does). Build, then install or package: cmake --build build && cpack.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(ZORV_INSTALL_SIMDIR "${CMAKE_INSTALL_LIBDIR}/quintara/sim")

file(RELATIVE_PATH _zorv_bin_to_lib
  "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
set(ZORV_PROGRAM_RPATH "$ORIGIN/${_zorv_bin_to_lib}")
file(RELATIVE_PATH ZORV_SIMDIR_FROM_BINDIR
  "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_PREFIX}/${ZORV_INSTALL_SIMDIR}")
unset(_zorv_bin_to_lib)

find_program(ZORV_GZIP gzip)
function(zorv_install_manpage file)
  set(section 1)
  if(ARGC GREATER 1)
    set(section ${ARGV1})
  endif()
  if(IS_ABSOLUTE "${file}")
    set(source "${file}")
  else()
    set(source "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
  endif()
  get_filename_component(name "${file}" NAME)
  if(NOT ZORV_GZIP)
    message(FATAL_ERROR "gzip not found; it compresses the manual pages")
  endif()
  set(output "${CMAKE_BINARY_DIR}/man/man${section}/${name}.gz")
  add_custom_command(OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/man/man${section}"
    COMMAND ${ZORV_GZIP} -9nc "${source}" > "${output}"
    DEPENDS "${source}"
    COMMENT "Compressing manual page ${name}"
    VERBATIM)
  string(MAKE_C_IDENTIFIER "zorv_man_${name}" target)
  add_custom_target(${target} ALL DEPENDS "${output}")
  install(FILES "${output}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${section}")
endfunction()
