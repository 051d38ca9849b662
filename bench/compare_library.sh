#!/usr/bin/env bash
# The encode and decode runs over a whole library (352 strokes, about 165 MB)
# on 1, 2, 4 and 8 threads, beside libFLAC at equal work (see
# library_runs.cpp): seconds, speed-up against one thread and the goal of
# 0.7 x threads. LIBRARY_ROUNDS (default 5), LIBRARY_STROKES (352) and
# LIBRARY_SECONDS (6.7 s per stroke) change the size.
set -euo pipefail
build=${1:?usage: compare_library.sh BUILD_DIR}
tool="$build/bench/library_runs"
if [ ! -x "$tool" ]; then
  echo "compare_library.sh: $tool not built (Release build with -DVESK_BENCH=ON and libflac-dev)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" "$work" "${LIBRARY_ROUNDS:-5}" "${LIBRARY_STROKES:-352}" "${LIBRARY_SECONDS:-6.7}"
