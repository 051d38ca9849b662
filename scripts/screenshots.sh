#!/usr/bin/env bash
# Pictures of the whole program for review: builds the program and the demo
# project maker, starts the real program under a virtual display (Xvfb) in a
# scratch home with a small demo project made from generated tones, and lets
# the program's screenshot tour write one PNG per window into OUTDIR: the
# main window (at its default and its smallest size, and maximised on a
# 1920 x 1080 display), every page of the view
# and every dialog of the tour's table (src/main/screenshot_tour.cpp); then
# the librarian views and the instrument's windows over simulated instruments
# (the partition control and its lists, organize mode, files in every state
# and in queue mode, programs with their links, the usage widgets, the rename
# dialog, the "Sample Memory Full" and "Browse Samples" dialog and the device
# chooser) and the librarian features' dialogs (bank download, substitute and
# relink, backup contents, bundle download, the "Sample Conversion Required"
# question, a conversion under way, the simple file list of a file's links).
# Needs what "./scripts/setup.sh test" installs (Xvfb among it).
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: [VESK_JOBS=n] $0 OUTDIR" >&2
  exit 2
fi
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${VESK_JOBS:-$(nproc 2>/dev/null || echo 2)}
out=$(mkdir -p "$1" && cd "$1" && pwd)
build="$root/build/release"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESK_TESTS=OFF \
  -DVESK_SCREENS=ON >/dev/null
cmake --build "$build" --target vesk-sample-editor vesk-demo-project vesk-screen-capture \
  vesk-librarian-screens vesk-feature-screens -j "$jobs"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config" "$home/Documents"
project=$("$build/tests/support/screens/vesk-demo-project" "$home/Documents/Demo Pad")

rm -f "$out"/*.png
# The program's tour names each window; the capturer pictures it from outside
# the program. The program's messages (the sound system's among them) go to a
# log that is shown only when the tour fails.
log="$home/program.log"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" GSETTINGS_BACKEND=memory
export VESK_SCREENSHOTS="$out"
status=0
# The display is as large as a common desktop's, so that the window is also
# pictured as it is maximised there.
timeout 300 xvfb-run -a -s "-screen 0 1920x1080x24" sh -c \
  '"$1" "$2" 2>"$3" | "$4" "$5"' sh \
  "$build/src/main/vesk-sample-editor" "$project" "$log" \
  "$build/tests/support/screens/vesk-screen-capture" "$out" || status=$?
# The librarian views and the instrument's windows, with simulated instruments
# behind them.
timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/tests/support/librarian_screens/vesk-librarian-screens" "$out" 2>>"$log" || status=$?
# The librarian features' dialogs, over a simulated instrument too.
timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/tests/support/feature_screens/vesk-feature-screens" "$out" 2>>"$log" || status=$?
grep -E "^no (window|picture)" "$log" >&2 || true
count=$(find "$out" -maxdepth 1 -name '*.png' | wc -l)
echo "$count pictures in $out"
if [ "$status" -ne 0 ] || [ "$count" -eq 0 ]; then
  cat "$log" >&2
  exit 1
fi
