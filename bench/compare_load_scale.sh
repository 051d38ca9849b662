#!/usr/bin/env bash
# Project load against project size: files of 1,000 and 10,000 enabled zones
# of 16 strokes each (the zones go round the keyboard, so several share a
# key, as a file may hold them) are each loaded by fresh processes
# (project_load_once, the median of PROJECT_LOAD_RUNS loads, default 3).
# Linear loading shows a ratio of about 10. Ends with lines of the form
#   load-scale 1000x16: 140.0 ms (cpu 139.5 ms)
#   load-scale ratio 10000/1000: 9.8x (cpu 9.8x)
set -euo pipefail
build=${1:?usage: compare_load_scale.sh BUILD_DIR}
tool="$build/bench/project_load_once"
if [ ! -x "$tool" ]; then
  echo "compare_load_scale.sh: $tool not built (Release build with -DVESK_BENCH=ON)" >&2
  exit 1
fi
runs=${PROJECT_LOAD_RUNS:-3}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
declare -A wall cpu
for zones in 1000 10000; do
  file="$folder/scale$zones.vsmpproj"
  "$tool" write "$file" "$zones" keyboard
  loads=()
  for ((i = 0; i < runs; ++i)); do
    loads+=("$("$tool" load "$file")")
  done
  rm -f "$file"
  wall[$zones]=$(printf '%s\n' "${loads[@]}" | cut -d' ' -f1 | median)
  cpu[$zones]=$(printf '%s\n' "${loads[@]}" | cut -d' ' -f2 | median)
  echo "load-scale ${zones}x16: ${wall[$zones]} ms (cpu ${cpu[$zones]} ms)"
done
awk -v a="${wall[1000]}" -v b="${wall[10000]}" -v ca="${cpu[1000]}" -v cb="${cpu[10000]}" \
  'BEGIN {printf "load-scale ratio 10000/1000: %.2fx (cpu %.2fx)\n", b / a, cb / ca}'
