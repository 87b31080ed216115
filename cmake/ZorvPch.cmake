# Precompiled headers for the targets that use Qt.
#
# Most of a translation unit's compile time here is spent in the Qt and
# GoogleTest headers. They are compiled once per build folder into one of
# four shared precompiled headers, each made by a small target of its own
# and reused (REUSE_FROM) by every target of its kind:
#
#   zorv_pch_core           Qt Core and the C++ library
#   zorv_pch_widgets        + Qt Widgets
#   zorv_pch_core_gtest     Qt Core + GoogleTest
#   zorv_pch_widgets_gtest  Qt Widgets + GoogleTest
#
# zorv_use_pch_everywhere(), called once at the end of the top-level
# CMakeLists.txt, gives every target of the build a header of the kind it
# needs, picked from what the target is compiled against (its link libraries
# and the usage requirements they carry): Qt Widgets or only Qt Core,
# GoogleTest or not. Targets without Qt get none. Targets compiled against
# GoogleTest are test code and get the test programs' options
# (ZORV_TEST_CXX_FLAGS) with it.
#
# A precompiled header is only used when the compiler's settings that shape
# it match those it was made with: the same -f options (PIC, sanitizers),
# optimisation and debug levels, and every macro it was made with defined
# the same way. Every Qt target of a build folder is compiled with -fPIC and
# the build type's flags, and the shared headers are made with no macros but
# those every user of its kind has (Qt's QT_CORE_LIB, QT_NO_DEBUG, and with
# Widgets QT_GUI_LIB, QT_WIDGETS_LIB; GoogleTest's GTEST_HAS_PTHREAD). A
# target's own macros do not matter as long as no precompiled header
# mentions them, which is why Qt Test is not precompiled (its headers test
# QT_TESTCASE_BUILDDIR and friends). GCC would otherwise drop the header
# with a -Winvalid-pch warning and compile everything again; here that
# warning is an error, so a mismatch cannot slow the build unnoticed.
# (Clang refuses a mismatched header with an error of its own.)
#
# ZORV_USE_PCH=OFF compiles every source on its own, as a check that each
# file includes what it uses.
#
# ccache caches compilations that use a precompiled header only with
# sloppiness pch_defines,time_macros: when the compiler launcher is ccache,
# the launcher sets CCACHE_SLOPPINESS accordingly for this build's
# compilations (any sloppiness already set in the environment at configure
# time is kept).

include_guard(GLOBAL)

# Extra compiler options for the test programs' own code (everything compiled
# against GoogleTest), after the build type's flags. The code under test is
# built as configured either way; the test code itself needs no
# optimisation, and -O0 compiles the large test files in about half the time
# (./test.sh uses it).
set(ZORV_TEST_CXX_FLAGS "" CACHE STRING "Extra compiler options of the test programs (e.g. -O0)")
separate_arguments(ZORV_TEST_CXX_OPTIONS UNIX_COMMAND "${ZORV_TEST_CXX_FLAGS}")

option(ZORV_USE_PCH "Compile the Qt, GoogleTest and C++ library headers once per build folder (precompiled headers)" ON)

# What the shared headers hold: headers that change only with the system,
# used by many sources. Project headers stay out, so that editing one never
# rebuilds a precompiled header.
set(ZORV_PCH_STD_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio>
  <cstdlib> <cstring> <functional> <map> <memory> <mutex> <set> <string>
  <thread> <utility> <vector>)
set(ZORV_PCH_CORE_HEADERS
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash>
  <QList> <QLocale> <QMap> <QMutex> <QObject> <QPointer> <QRegularExpression>
  <QSettings> <QStandardPaths> <QString> <QStringList> <QTemporaryDir> <QTimer>
  <QVariant>)
set(ZORV_PCH_WIDGETS_HEADERS
  <QAbstractButton> <QAccessible> <QAction> <QApplication> <QCheckBox>
  <QComboBox> <QDialog> <QEvent> <QGridLayout> <QGroupBox> <QHBoxLayout>
  <QHeaderView> <QIcon> <QLabel> <QLineEdit> <QMainWindow> <QMenu>
  <QMouseEvent> <QProgressBar> <QPushButton> <QShowEvent> <QTableView>
  <QTabWidget> <QToolButton> <QVBoxLayout> <QWidget>)
set(ZORV_PCH_GTEST_HEADERS <gtest/gtest.h>)

if(ZORV_USE_PCH AND CMAKE_CXX_COMPILER_LAUNCHER)
  list(GET CMAKE_CXX_COMPILER_LAUNCHER 0 _zorv_launcher)
  get_filename_component(_zorv_launcher "${_zorv_launcher}" NAME)
  if(_zorv_launcher MATCHES "^ccache")
    set(_zorv_sloppiness "$ENV{CCACHE_SLOPPINESS}")
    list(APPEND _zorv_sloppiness pch_defines time_macros)
    string(REPLACE ";" "," _zorv_sloppiness "${_zorv_sloppiness}")
    # Targets take their launcher from this variable when they are created.
    set(CMAKE_CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=${_zorv_sloppiness};${CMAKE_CXX_COMPILER_LAUNCHER}")
  endif()
endif()

# _zorv_pch_compiled_against(<target> <out-var>)
# The targets whose compile usage requirements reach <target>: its own link
# libraries, then transitively their interface link libraries (not the
# link-only ones, which carry no compile settings). Aliases are resolved.
function(_zorv_pch_compiled_against target out)
  get_target_property(todo ${target} LINK_LIBRARIES)
  set(seen "")
  while(todo)
    list(POP_FRONT todo item)
    string(REGEX REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1" item "${item}")
    if(item MATCHES "^\\$<" OR NOT TARGET "${item}")
      continue()
    endif()
    get_target_property(aliased "${item}" ALIASED_TARGET)
    if(aliased)
      set(item "${aliased}")
    endif()
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${item}")
    get_target_property(next "${item}" INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND todo ${next})
    endif()
  endwhile()
  set(${out} "${seen}" PARENT_SCOPE)
endfunction()

# _zorv_pch_host(<kind> <out-var>): the target that makes the precompiled
# header of <kind> (core, widgets, core_gtest, widgets_gtest), made on first
# use. It compiles one empty source, so that only its header is built.
function(_zorv_pch_host kind out)
  set(host zorv_pch_${kind})
  set(${out} ${host} PARENT_SCOPE)
  if(TARGET ${host})
    return()
  endif()
  set(source "${PROJECT_BINARY_DIR}/zorv_pch/${kind}.cpp")
  if(NOT EXISTS "${source}")
    file(WRITE "${source}" "// Compiled only to make the precompiled header ${host}.\n")
  endif()
  add_library(${host} OBJECT "${source}")
  set_target_properties(${host} PROPERTIES EXCLUDE_FROM_ALL ON AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  set(headers ${ZORV_PCH_STD_HEADERS} ${ZORV_PCH_CORE_HEADERS})
  if(kind MATCHES "^widgets")
    target_link_libraries(${host} PRIVATE Qt6::Widgets)
    list(APPEND headers ${ZORV_PCH_WIDGETS_HEADERS})
  else()
    target_link_libraries(${host} PRIVATE Qt6::Core)
  endif()
  if(kind MATCHES "_gtest$")
    # Made with the test programs' options (ZORV_TEST_CXX_FLAGS), as the
    # programs that use it are compiled.
    target_compile_options(${host} PRIVATE ${ZORV_TEST_CXX_OPTIONS})
    target_link_libraries(${host} PRIVATE GTest::gtest)
    list(APPEND headers ${ZORV_PCH_GTEST_HEADERS})
  endif()
  list(TRANSFORM headers PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
  list(TRANSFORM headers APPEND ">")
  target_precompile_headers(${host} PRIVATE ${headers})
endfunction()

# _zorv_use_pch(<target>)
function(_zorv_use_pch target)
  _zorv_pch_compiled_against(${target} deps)
  if("Qt6::Widgets" IN_LIST deps)
    set(kind widgets)
  elseif("Qt6::Core" IN_LIST deps)
    set(kind core)
  else()
    return()
  endif()
  if("GTest::gtest" IN_LIST deps OR "GTest::GTest" IN_LIST deps)
    string(APPEND kind _gtest)
    target_compile_options(${target} PRIVATE ${ZORV_TEST_CXX_OPTIONS})
  endif()
  if(NOT ZORV_USE_PCH)
    return()
  endif()
  _zorv_pch_host(${kind} host)
  target_precompile_headers(${target} REUSE_FROM ${host})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Werror=invalid-pch>)
  endif()
endfunction()

# _zorv_targets_below(<dir> <out-var>): the targets defined in <dir> and the
# folders below it.
function(_zorv_targets_below dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _zorv_targets_below("${sub}" below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} "${targets}" PARENT_SCOPE)
endfunction()

# zorv_use_pch_everywhere()
function(zorv_use_pch_everywhere)
  _zorv_targets_below("${PROJECT_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
       OR target MATCHES "^zorv_pch_")
      continue()
    endif()
    _zorv_use_pch(${target})
  endforeach()
endfunction()
