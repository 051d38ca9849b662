#!/usr/bin/env bash
# Runs every benchmark executable of a Release build folder, then the
# comparison scripts (ours beside a reference tool) that sit next to this file.
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
for exe in "$build"/bench/bench_*; do
  [ -x "$exe" ] || continue
  echo "== $(basename "$exe")"
  # The graph, the view and the keyboard draw into windows: a virtual display when there is none.
  display=()
  case "$(basename "$exe")" in bench_graph | bench_view | bench_keyboard | bench_tab_equalizer | bench_tab_loop | bench_librarian_views | bench_road_window) needs_display=1 ;; *) needs_display=0 ;; esac
  if [ "$needs_display" = 1 ] && [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    display=(xvfb-run -a -s "-screen 0 2048x1024x24")
  fi
  "${display[@]}" "$exe" --benchmark_min_time=0.2
done
for script in "$here"/compare_*.sh; do
  [ -x "$script" ] || continue
  echo "== $(basename "$script")"
  "$script" "$build"
done
