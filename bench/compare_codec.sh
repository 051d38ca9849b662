#!/usr/bin/env bash
# Our stroke coder against libFLAC in one process on the same samples (see
# codec_vs_flac.cpp): encode and decode speed as ratios (FLAC's time / ours),
# coded sizes side by side, our extra heap per sample. Ends with one line per
# material and direction, the median ratio of the alternating runs:
#   codec-vs-flac encode 48k24: 1.63x
# CODEC_VS_FLAC_RUNS (default 5) and CODEC_VS_FLAC_SECONDS (default "10 60 240")
# shorten a run.
set -euo pipefail
build=${1:?usage: compare_codec.sh BUILD_DIR}
tool="$build/bench/codec_vs_flac"
if [ ! -x "$tool" ]; then
  echo "compare_codec.sh: $tool not built (Release build with -DVESK_BENCH=ON and libflac-dev)" >&2
  exit 1
fi
# shellcheck disable=SC2086
exec "$tool" "${CODEC_VS_FLAC_RUNS:-5}" ${CODEC_VS_FLAC_SECONDS:-10 60 240}
