#!/usr/bin/env bash
# Generates a library of 88 zones (one 4-second stereo 48 kHz stroke each) on
# 1, 2, 4 and all threads, and runs flac -0 over the same strokes as WAV files
# with the same parallelism (one process per file). Then decodes the library
# back on the same thread counts beside flac -d over those .flac files, with
# the same parallelism, and prints the speed ratio.
set -euo pipefail
build=${1:?usage: compare_generate.sh BUILD_DIR}
tool="$build/bench/generate_compare"
if [ ! -x "$tool" ]; then
  echo "compare_generate.sh: $tool not built" >&2
  exit 1
fi
if ! command -v flac >/dev/null; then
  echo "compare_generate.sh: flac not installed (apt-get install flac)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" "$work" "${GENERATE_ZONES:-88}"
