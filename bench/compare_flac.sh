#!/usr/bin/env bash
# Whole-process comparison: sets our stroke coder (32-bit profile of the newest
# generation, 14-bit working resolution), timed in memory, beside the flac tool
# timed as a whole process with its file I/O (which favours us; compare_codec.sh
# is the fair in-process race), on the same generated samples: flac with fixed
# predictors only (-l 0) and at its strongest setting (-8). The WAV files hold
# exactly the samples our coder keeps, so both sides code the same information
# losslessly. Speeds are times real time (audio seconds per second of work),
# sizes in bits per sample.
set -euo pipefail
build=${1:?usage: compare_flac.sh BUILD_DIR}
tool="$build/bench/codec_compare"
seconds=${CODEC_COMPARE_SECONDS:-20}
if [ ! -x "$tool" ]; then
  echo "compare_flac.sh: $tool not built" >&2
  exit 1
fi
if ! command -v flac >/dev/null; then
  echo "compare_flac.sh: flac not installed (apt-get install flac)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tool" "$work" "$seconds" >"$work/ours.txt"

now() { date +%s%N; }
# Runs a command repeatedly for at least 0.3 s; prints nanoseconds per run.
time_runs() {
  local start end runs=0
  start=$(now)
  while :; do
    "$@" >/dev/null 2>&1
    runs=$((runs + 1))
    end=$(now)
    [ $((end - start)) -ge 300000000 ] && break
  done
  echo $(((end - start) / runs))
}

echo "whole process: ours in memory, the flac tool with its file I/O"
printf '%-8s | %-26s | %-26s | %-26s\n' "" "ours (14-bit blocks)" "flac -l 0" "flac -8"
printf '%-8s | %8s %8s %8s | %8s %8s %8s | %8s %8s %8s\n' signal enc-xRT dec-xRT bits/smp \
  enc-xRT dec-xRT bits/smp enc-xRT dec-xRT bits/smp
while read -r name enc dec bits; do
  if [ "$enc" = error ]; then
    printf '%-8s | coder error %s\n' "$name" "$dec"
    continue
  fi
  wav="$work/$name.wav"
  samples=$((($(stat -c %s "$wav") - 44) / 2))
  audio_ns=$((samples * 1000000000 / (35002 * 2)))   # audio length in nanoseconds
  row=$(printf '%-8s | %8s %8s %8s' "$name" "$enc" "$dec" "$bits")
  for mode in "-l 0" "-8"; do
    # shellcheck disable=SC2086
    enc_ns=$(time_runs flac -s -f $mode -o "$work/out.flac" "$wav")
    size=$(stat -c %s "$work/out.flac")
    dec_ns=$(time_runs flac -s -f -d -o "$work/out.wav" "$work/out.flac")
    row+=$(awk -v a="$audio_ns" -v e="$enc_ns" -v d="$dec_ns" -v s="$size" -v n="$samples" \
      'BEGIN { printf " | %8.1f %8.1f %8.3f", a / e, a / d, 8 * s / n }')
  done
  echo "$row"
done <"$work/ours.txt"
