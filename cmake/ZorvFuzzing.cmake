# ZORV_BUILD_FUZZERS: the whole build carries AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer's coverage instrumentation, and
# fuzz/ adds one libFuzzer target per parser. That needs clang with its
# libFuzzer runtime (Debian: clang, libclang-rt-14-dev); a build folder
# configured for it:
#   cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
#         -DZORV_BUILD_FUZZERS=ON -DZORV_BUILD_BENCHMARKS=OFF
# Without them the build says so, skips the fuzz targets and builds the rest
# as usual. Sets ZORV_FUZZING_ENABLED.
set(ZORV_FUZZING_ENABLED OFF)

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT CMAKE_C_COMPILER_ID STREQUAL "Clang")
  message(WARNING "ZORV_BUILD_FUZZERS: the fuzz targets need clang (configure a build folder of their own "
    "with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++; Debian package clang). "
    "This build uses ${CMAKE_CXX_COMPILER_ID}: the fuzz targets are skipped.")
  return()
endif()
if(ZORV_ENABLE_TSAN)
  message(WARNING "ZORV_BUILD_FUZZERS: the fuzz targets run under AddressSanitizer, which excludes "
    "ZORV_ENABLE_TSAN: the fuzz targets are skipped.")
  return()
endif()

include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer,address,undefined")
set(CMAKE_REQUIRED_LINK_OPTIONS "-fsanitize=fuzzer,address,undefined")
check_cxx_source_compiles([[
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
]] ZORV_HAVE_LIBFUZZER)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(NOT ZORV_HAVE_LIBFUZZER)
  message(WARNING "ZORV_BUILD_FUZZERS: clang cannot link a libFuzzer target with AddressSanitizer "
    "(Debian package libclang-rt-14-dev): the fuzz targets are skipped.")
  return()
endif()

set(ZORV_FUZZING_ENABLED ON)
# Every library the targets reach is instrumented, so that coverage guides
# the fuzzer through the parsers; only the targets link libFuzzer itself.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=undefined)
add_link_options(-fsanitize=address,undefined)
message(STATUS "ZORV_BUILD_FUZZERS: libFuzzer targets with ASan + UBSan")
