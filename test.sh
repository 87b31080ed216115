#!/usr/bin/env bash
# Installs what is missing, builds and runs every test:
#   1. the whole suite in a normal build, and the include and target rules
#      of quintara/ (scripts/check-includes.sh);
#   2. the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer;
#   3. the threaded tests (label "threads") under ThreadSanitizer;
#   4. every fuzz target (label "fuzz", built with clang under ASan + UBSan)
#      over its checked-in corpus and for ZORV_FUZZ_SECONDS more.
# ./test.sh --quick runs only the first pass.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh

# Nothing here may need the caller's home: it may be read-only or missing.
# CMake and ctest do not write there, and every test runs with a fresh HOME
# of its own (cmake/zorv-test-env.sh). ccache, when a build folder was set up
# with it, keeps its cache in the caller's home by default; without a
# writable home it gets one in the build folder instead.
if [ -z "${CCACHE_DIR:-}" ] && ! { [ -n "${HOME:-}" ] && [ -d "$HOME" ] && [ -w "$HOME" ]; }; then
  export CCACHE_DIR="$PWD/build/.ccache"
  mkdir -p "$CCACHE_DIR"
fi

jobs=$(nproc)
quick=0
[ "${1:-}" = "--quick" ] && quick=1

# pass <build dir> [<extra target>...] -- <ctest args...> -- <cmake args...>
# Builds everything, or with a "-L label" ctest filter only the executables of
# the tests so labelled (each test is named after its executable target) and
# the extra targets the tests need besides.
pass() {
  local dir=$1; shift
  local extra=() ctest_args=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do extra+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do ctest_args+=("$1"); shift; done
  [ "${1:-}" = "--" ] && shift
  echo "=== $dir ==="
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${test_flags[@]}" "$@" >/dev/null
  if [ ${#ctest_args[@]} -gt 0 ]; then
    local targets
    targets=$(cd "$dir" && ctest -N "${ctest_args[@]}" | sed -n 's/^ *Test *#[0-9]*: *//p')
    # shellcheck disable=SC2086
    cmake --build "$dir" -j"$jobs" --target "${extra[@]}" $targets
  else
    cmake --build "$dir" -j"$jobs"
  fi
  (cd "$dir" && ctest --output-on-failure -j"$jobs" "${ctest_args[@]}")
}

# The test programs' own code is compiled without optimisation in every pass
# (ZORV_TEST_CXX_FLAGS): the code under test keeps the pass's flags, and the
# large test files compile in about half the time.
test_flags=(-DZORV_TEST_CXX_FLAGS=-O0)

# The sanitizer passes compile at -O1 with line tables only: what the
# sanitizers' reports need, at about a third less compile time than -O2 -g.
san_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")

# Every source formatted as .clang-format says.
scripts/check-format.sh
pass build -- --
# How the program's folders depend on one another, and one target per source.
scripts/check-includes.sh build
if [ $quick -eq 0 ]; then
  pass build-asan -- -- -DZORV_ENABLE_ASAN=ON -DZORV_BUILD_BENCHMARKS=OFF "${san_flags[@]}"
  # The threaded tests run against the simulated controller (zorvsim).
  pass build-tsan zorvsim -- -L threads -- -DZORV_ENABLE_TSAN=ON -DZORV_BUILD_BENCHMARKS=OFF "${san_flags[@]}"
  # Only the fuzz targets and the Qt Core libraries they link are built
  # (the pass builds the executables of the tests labelled "fuzz"; they need
  # no simulated controller).
  if command -v clang >/dev/null && command -v clang++ >/dev/null; then
    pass build-fuzz -- -L fuzz -- -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DZORV_BUILD_FUZZERS=ON -DZORV_BUILD_BENCHMARKS=OFF "${san_flags[@]}"
  else
    echo "=== build-fuzz: clang is not installed; the fuzz targets are skipped ==="
  fi
fi
