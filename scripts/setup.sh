#!/usr/bin/env bash
# Sets up a Debian 12 machine for this project and then builds and starts the
# program ("run"), runs every test under AddressSanitizer and
# UndefinedBehaviorSanitizer ("test"), runs the tests labelled "threaded" under
# ThreadSanitizer ("tsan"), runs the benchmarks ("bench") or builds the fuzz
# targets ("fuzz"); "udev" installs the rule that lets the desktop user reach
# the instrument. "packages MODE" prints the packages that MODE installs, one a
# line, and installs nothing: the build's check of link items reads them.
# Safe to run again: only missing packages are installed (one line per group),
# builds are incremental. VESK_JOBS sets the number of parallel jobs for the
# build and the tests (default: every core).
set -euo pipefail

mode=${1:-run}
list_packages=0
if [ "$mode" = packages ]; then
  list_packages=1
  mode=${2:-}
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${VESK_JOBS:-$(nproc 2>/dev/null || echo 2)}

case "$mode" in
  run|test|tsan|bench|fuzz|udev) ;;
  *)
    echo "usage: [VESK_JOBS=n] $0 run|test|tsan|bench|fuzz|udev" >&2
    echo "       $0 packages run|test|tsan|bench|fuzz|udev" >&2
    exit 2
    ;;
esac

# Package groups, "name: packages". PortAudio, FFTW and libusb are the
# program's sound, analysis and instrument-link libraries.
groups=("build tools: cmake ninja-build g++ pkg-config ccache mold"
        "wxWidgets: libwxgtk3.2-dev"
        "sound, analysis and USB libraries: portaudio19-dev libfftw3-dev libusb-1.0-0-dev")
# The libraries the benchmarks compare against: the bench mode runs the
# comparisons, the test build builds them (its configure stops without them).
references="libflac-dev libsoxr-dev libsamplerate0-dev libaubio-dev libsndfile1-dev zlib1g-dev"
case "$mode" in
  test) groups+=("test tools: googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth clang libclang-rt-14-dev llvm exfatprogs exfat-fuse ntfs-3g dosfstools fusefat openbox"
                 "benchmark reference libraries: $references") ;;
  tsan) groups+=("test tools: googletest libgtest-dev libgmock-dev xvfb xauth") ;;
  bench) groups+=("benchmark tools: libbenchmark-dev flac sox aubio-tools $references xvfb xauth") ;;
  fuzz)  groups+=("fuzzing tools: clang libclang-rt-14-dev") ;;
  udev)  groups=() ;;  # only writes a rule: nothing to build
esac

if ((list_packages)); then
  for group in "${groups[@]}"; do
    printf '%s\n' ${group#*:}
  done
  exit 0
fi

installed() {  # package
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

updated=0
for group in "${groups[@]}"; do
  name=${group%%:*}
  missing=()
  for p in ${group#*:}; do
    installed "$p" || missing+=("$p")
  done
  ((${#missing[@]})) || continue
  echo "Installing $name: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  log=$(mktemp)
  if ! { ((updated)) || $sudo apt-get update -qq; } >"$log" 2>&1 ||
     ! DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
         "${missing[@]}" >>"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
  updated=1
done

configure() {  # mode, build-dir: the mode's CMake options are in configure-mode.sh
  "$root/scripts/configure-mode.sh" "$1" "$2" >/dev/null
}

case "$mode" in
  run)
    configure run "$root/build/release"
    cmake --build "$root/build/release" --target vesk-sample-editor -j "$jobs"
    exec "$root/build/release/src/main/vesk-sample-editor" "${@:2}"
    ;;
  test)
    # scripts/measure-build.sh configures the same way. The build also
    # builds every benchmark (with its reference library) and fuzz target
    # (not run), and the tests "modes.*" configure the other modes: a
    # change that breaks a mode fails here. The runtime symbolises stack
    # traces with llvm-symbolizer.
    configure test "$root/build/test"
    cmake --build "$root/build/test" -j "$jobs"
    # Every test runs under a virtual display; only those labelled "gui" need it.
    cd "$root/build/test"
    exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$jobs"
    ;;
  tsan)
    configure tsan "$root/build/tsan"
    cmake --build "$root/build/tsan" --target vesk_threaded_tests -j "$jobs"
    cd "$root/build/tsan"
    # ThreadSanitizer needs the narrow address-space layout of a process
    # started without randomisation.
    exec setarch "$(uname -m)" -R ctest -L '^threaded$' --output-on-failure -j "$jobs"
    ;;
  bench)
    configure bench "$root/build/bench"
    cmake --build "$root/build/bench" -j "$jobs"
    exec "$root/bench/run.sh" "$root/build/bench"
    ;;
  fuzz)
    configure fuzz "$root/build/fuzz"
    cmake --build "$root/build/fuzz" -j "$jobs"
    echo "Fuzz targets are in $root/build/fuzz/fuzz/ (run one with a corpus folder and -max_total_time=60)."
    ;;
  udev)
    # A udev rule that gives the desktop user access to the instruments: the
    # vendor id comes from the argument, else the program's settings, else its default.
    vid=${2:-}
    if [ -z "$vid" ]; then
      home=$HOME
      [ -n "${SUDO_USER:-}" ] && home=$(getent passwd "$SUDO_USER" | cut -d: -f6)
      for f in "$home/Vesk Sample Editor.conf" "$home/.config/Vesk Sample Editor.conf"; do
        [ -f "$f" ] && vid=$(sed -n 's/^[[:space:]]*VendorId[[:space:]]*=[[:space:]]*//p' "$f" | head -n1)
        [ -n "$vid" ] && break
      done
    fi
    vid=${vid:-0x3A7C}
    vid=${vid#0x}; vid=${vid#0X}
    if ! [[ $vid =~ ^[0-9A-Fa-f]{1,4}$ ]]; then
      echo "Not a USB vendor id: $vid" >&2
      exit 2
    fi
    vid=$(printf '%04x' "$((16#$vid))")
    as_root=""
    [ "$(id -u)" -eq 0 ] || as_root="sudo"
    sed "s/@VENDOR_ID@/$vid/" "$root/scripts/udev/60-vesk-instrument.rules.in" |
      $as_root tee /etc/udev/rules.d/60-vesk-instrument.rules >/dev/null
    if command -v udevadm >/dev/null; then
      $as_root udevadm control --reload-rules || true
      $as_root udevadm trigger --subsystem-match=usb --attr-match=idVendor="$vid" || true
    fi
    echo "Installed /etc/udev/rules.d/60-vesk-instrument.rules for vendor id $vid; replug the instrument."
    ;;
esac
