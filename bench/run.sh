#!/usr/bin/env bash
# Runs every benchmark executable of a Release build folder, then the
# comparison scripts (ours beside a reference tool) that sit next to this file.
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
for exe in "$build"/bench/bench_*; do
  [ -x "$exe" ] || continue
  echo "== $(basename "$exe")"
  # Benchmarks of drawn windows (bench_gui_*) need a display: a virtual one
  # when there is none.
  if [[ $(basename "$exe") == bench_gui_* && -z "${DISPLAY:-}" ]]; then
    xvfb-run -a -s "-screen 0 1600x1200x24" "$exe" --benchmark_min_time=0.2
  else
    "$exe" --benchmark_min_time=0.2
  fi
done
for script in "$here"/compare_*.sh; do
  [ -x "$script" ] || continue
  echo "== $(basename "$script")"
  "$script" "$build"
done
