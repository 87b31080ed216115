# The program's translations: quintara/translations/*.ts in the repository,
# built into .qm files by lrelease and embedded as resources.
#
# Debian's qt6-l10n-tools ships lupdate and lrelease but not Qt's CMake
# package LinguistTools (qt_add_translations), which comes with qt6-tools-dev
# and Designer; the tools are called directly instead.
#
# The workflow after texts changed in the code (scripts/translations.sh does
# all three):
#   cmake --build build --target quintara_lupdate   # the .ts files take the new texts
#   (translate the entries marked unfinished, e.g. in linguist or an editor)
#   cd build && ctest -R quintara_translations       # no unfinished or obsolete entry left

find_program(ZORV_LUPDATE NAMES lupdate lupdate-qt6
  HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" /usr/lib/qt6/bin)
find_program(ZORV_LRELEASE NAMES lrelease lrelease-qt6
  HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" /usr/lib/qt6/bin)
if(NOT ZORV_LUPDATE OR NOT ZORV_LRELEASE)
  message(FATAL_ERROR "lupdate and lrelease not found: install qt6-l10n-tools (scripts/deps.sh does)")
endif()

# What lupdate reads and how: the update target and the check use the same.
set(ZORV_LUPDATE_ARGS -recursive quintara -extensions cpp,h
    -source-language zh_CN -target-language en -locations none)

# zorv_add_translations(<target> <ts files...>)
# Builds each .ts into a .qm and embeds it in target under ":/i18n/<name>.qm".
function(zorv_add_translations target)
  set(qm_files)
  foreach(ts IN LISTS ARGN)
    get_filename_component(name "${ts}" NAME_WE)
    set(qm "${CMAKE_CURRENT_BINARY_DIR}/i18n/${name}.qm")
    add_custom_command(OUTPUT "${qm}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/i18n"
      COMMAND "${ZORV_LRELEASE}" -silent "${ts}" -qm "${qm}"
      DEPENDS "${ts}"
      COMMENT "lrelease ${name}.ts"
      VERBATIM)
    list(APPEND qm_files "${qm}")
  endforeach()
  qt_add_resources(${target} "${target}_translations"
    PREFIX /i18n BASE "${CMAKE_CURRENT_BINARY_DIR}/i18n" FILES ${qm_files})
endfunction()
