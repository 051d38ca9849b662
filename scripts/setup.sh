#!/usr/bin/env bash
# Sets up a Debian 12 machine for this project and then builds and starts the
# program ("run"), runs every test ("test"), runs the threaded tests under
# ThreadSanitizer ("tsan"), or runs the benchmarks ("bench").
# Safe to run again: only missing packages are installed, builds are incremental.
set -euo pipefail

mode=${1:-run}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

packages=(cmake ninja-build g++ pkg-config ccache
          libwxgtk3.2-dev portaudio19-dev libfftw3-dev libusb-1.0-0-dev
          googletest libgtest-dev libgmock-dev libbenchmark-dev
          xvfb xauth)
case "$mode" in
  bench) packages+=(flac sox libsndfile1-dev libsoxr-dev libsamplerate0-dev aubio-tools) ;;
  fuzz)  packages+=(clang libclang-rt-14-dev) ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

configure() {  # build-dir, cmake options...
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
}

case "$mode" in
  run)
    configure "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_TESTS=OFF
    cmake --build "$root/build/release" --target vesk-sample-editor -j "$jobs"
    exec "$root/build/release/src/main/vesk-sample-editor" "${@:2}"
    ;;
  test)
    configure "$root/build/test" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
      -DVESK_SANITIZE=ON -DVESK_TESTS=ON
    cmake --build "$root/build/test" -j "$jobs"
    # Every test runs under a virtual display; only those labelled "gui" need it.
    cd "$root/build/test"
    exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$jobs"
    ;;
  bench)
    configure "$root/build/bench" -DCMAKE_BUILD_TYPE=Release -DVESK_TESTS=OFF -DVESK_BENCH=ON
    cmake --build "$root/build/bench" -j "$jobs"
    exec "$root/bench/run.sh" "$root/build/bench"
    ;;
  tsan)
    # The tests that exercise threads, under ThreadSanitizer.
    configure "$root/build/tsan" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
      -DVESK_TSAN=ON -DVESK_TESTS=ON
    cmake --build "$root/build/tsan" -j "$jobs"
    cd "$root/build/tsan"
    exec ctest -L '^threaded$' --output-on-failure -j "$jobs"
    ;;
  fuzz)
    configure "$root/build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_TESTS=OFF -DVESK_FUZZ=ON \
      -DCMAKE_CXX_COMPILER=clang++
    cmake --build "$root/build/fuzz" -j "$jobs"
    echo "Fuzz targets are in $root/build/fuzz/fuzz/ (run one with a corpus folder and -max_total_time=60)."
    ;;
  *)
    echo "usage: $0 run|test|tsan|bench|fuzz" >&2
    exit 2
    ;;
esac
