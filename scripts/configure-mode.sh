#!/usr/bin/env bash
# Configures the build folder of one mode of setup.sh with that mode's CMake
# options: setup.sh and measure-build.sh configure with it, and so does the
# test build's check of the other modes (tests/modes), so that a change that
# stops a mode's configure fails the tests. Installs nothing, builds nothing.
#
#   scripts/configure-mode.sh run|test|tsan|bench|fuzz BUILD_DIR [CMAKE_OPTION]...
#
# Options after the folder come after the mode's own (e.g. --fresh, -DX=Y).
set -euo pipefail

mode=${1:-}
dir=${2:-}
if [ -z "$dir" ]; then
  echo "usage: $0 run|test|tsan|bench|fuzz BUILD_DIR [CMAKE_OPTION]..." >&2
  exit 2
fi
shift 2
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

case "$mode" in
  run) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_TESTS=OFF) ;;
  test)
    # clang compiles the sanitized build in about half the time g++ takes,
    # and without optimisation in half the time again; the tests run about
    # a third slower than at -O1, most of their time is the sanitizers'.
    # The benchmarks and fuzz targets are built too (never run), so that a
    # change that breaks the bench or fuzz mode breaks this build.
    options=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O0"
             -DVESK_SANITIZE=ON -DVESK_TESTS=ON -DVESK_CHECK_MODES=ON)
    ;;
  tsan) options=(-DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" -DVESK_TSAN=ON -DVESK_TESTS=ON) ;;
  bench) options=(-DCMAKE_BUILD_TYPE=Release -DVESK_TESTS=OFF -DVESK_BENCH=ON) ;;
  fuzz) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_TESTS=OFF -DVESK_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++) ;;
  *)
    echo "usage: $0 run|test|tsan|bench|fuzz BUILD_DIR [CMAKE_OPTION]..." >&2
    exit 2
    ;;
esac

# The mode itself: the libraries a target links must be ones that the mode's
# set-up installs (cmake/VeskBuild.cmake checks them against setup.sh).
exec cmake -S "$root" -B "$dir" -G Ninja "${options[@]}" "-DVESK_SETUP_MODE=$mode" "$@"
