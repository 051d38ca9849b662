#!/usr/bin/env bash
# Project load in a fresh process (project_load_once): for each size (zones of
# 16 strokes) the file is written once and loaded by new processes, one load
# each; prints the median wall-clock and processor milliseconds of
# PROJECT_LOAD_RUNS (default 9) loads and the growth from each size to the
# next. With a second build folder (an older build of the same tool) its loads
# alternate with ours on the same files, and the ratios old / new follow.
# Ends with lines of the form
#   project-load 88x16: 12.3 ms (cpu 11.9 ms)
#   project-load growth 176->352: 2.05x
set -euo pipefail
build=${1:?usage: project_load.sh BUILD_DIR [OLD_BUILD_DIR]}
old=${2:-}
tool="$build/bench/project_load_once"
for t in "$tool" ${old:+"$old/bench/project_load_once"}; do
  if [ ! -x "$t" ]; then
    echo "project_load.sh: $t not built (Release build with -DVESK_BENCH=ON)" >&2
    exit 1
  fi
done
runs=${PROJECT_LOAD_RUNS:-9}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
sizes=(22 88 176 352)
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
declare -A wall cpu oldWall oldCpu
for zones in "${sizes[@]}"; do
  file="$folder/load$zones.vsmpproj"
  "$tool" write "$file" "$zones"
  ours=()
  theirs=()
  for ((i = 0; i < runs; ++i)); do
    ours+=("$("$tool" load "$file")")
    [ -n "$old" ] && theirs+=("$("$old/bench/project_load_once" load "$file")")
  done
  wall[$zones]=$(printf '%s\n' "${ours[@]}" | cut -d' ' -f1 | median)
  cpu[$zones]=$(printf '%s\n' "${ours[@]}" | cut -d' ' -f2 | median)
  if [ -n "$old" ]; then
    oldWall[$zones]=$(printf '%s\n' "${theirs[@]}" | cut -d' ' -f1 | median)
    oldCpu[$zones]=$(printf '%s\n' "${theirs[@]}" | cut -d' ' -f2 | median)
  fi
  echo "zones $zones ($(stat -c %s "$file") bytes), wall ms: $(printf '%s\n' "${ours[@]}" | cut -d' ' -f1 | tr '\n' ' ')"
done
for zones in "${sizes[@]}"; do
  if [ -n "$old" ]; then
    awk -v z="$zones" -v w="${wall[$zones]}" -v c="${cpu[$zones]}" -v ow="${oldWall[$zones]}" -v oc="${oldCpu[$zones]}" \
      'BEGIN {printf "project-load %dx16 old: %s ms (cpu %s ms), ratio old/new %.2fx (cpu %.2fx)\n", z, ow, oc, ow / w, oc / c}'
  fi
  echo "project-load ${zones}x16: ${wall[$zones]} ms (cpu ${cpu[$zones]} ms)"
done
for ((i = 1; i < ${#sizes[@]}; ++i)); do
  a=${sizes[i-1]}
  b=${sizes[i]}
  awk -v a="$a" -v b="$b" -v ta="${wall[$a]}" -v tb="${wall[$b]}" -v ca="${cpu[$a]}" -v cb="${cpu[$b]}" \
    'BEGIN {printf "project-load growth %d->%d: %.2fx (cpu %.2fx)\n", a, b, tb / ta, cb / ca}'
done
