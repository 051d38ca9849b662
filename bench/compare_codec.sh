#!/usr/bin/env bash
# Our stroke coder against libFLAC in one process on the same samples (see
# codec_vs_flac.cpp): encode and decode speed as ratios (FLAC's time / ours),
# coded sizes side by side, our extra memory per sample. Every run is timed in
# CPU seconds of the thread that runs it, the contenders alternate, and each
# figure carries the spread of its runs. Ends with one line per material and
# direction, the median ratio of the alternating runs with their spread:
#   codec-vs-flac encode 48k24, equal work: 1.63x (1.52-1.71) (as shipped ...)
# The process is pinned to one processor (CODEC_VS_FLAC_CPU, default the
# last), so that it is not moved between caches in the middle of a run.
# CODEC_VS_FLAC_RUNS (default 5) and CODEC_VS_FLAC_SECONDS (default "10 60 240")
# shorten a run.
set -euo pipefail
build=${1:?usage: compare_codec.sh BUILD_DIR}
tool="$build/bench/codec_vs_flac"
if [ ! -x "$tool" ]; then
  echo "compare_codec.sh: $tool not built (Release build with -DVESK_BENCH=ON and libflac-dev)" >&2
  exit 1
fi
cpu=${CODEC_VS_FLAC_CPU:-$(($(nproc) - 1))}
pin=()
command -v taskset >/dev/null && pin=(taskset -c "$cpu")
# shellcheck disable=SC2086
exec "${pin[@]}" "$tool" "${CODEC_VS_FLAC_RUNS:-5}" ${CODEC_VS_FLAC_SECONDS:-10 60 240}
