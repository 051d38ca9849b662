#!/usr/bin/env bash
# The bench mode's configure stops on a name linked that is no target and no
# library, and names each such link once; the links that are targets or
# libraries it leaves alone. The targets are tests/modes/link_probe.cmake's.
#
#   link_items.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
root=$1
dir=$2
rm -rf "$dir"
output=$("$root/scripts/configure-mode.sh" bench "$dir" "-DCMAKE_PROJECT_INCLUDE=$root/tests/modes/link_probe.cmake" 2>&1)
status=$?
failed=0
if [ "$status" -eq 0 ]; then
  echo "The configure passed with links to names that are no target and no library."
  failed=1
fi
# Each probe link: how many times the configure's error names it.
while read -r line; do
  link=${line% *}
  expected=${line##* }
  count=$(grep -c -x "  *${link}" <<<"$output")
  if [ "$count" -ne "$expected" ]; then
    echo "\"$link\" named $count time(s), expected $expected."
    failed=1
  fi
done <<'CASES'
vesk_probe_bench links vesk_test_support 1
vesk_probe_bench links m 0
vesk_probe_bench links vesk_instrument_sim 0
vesk_probe_bench links vesk_probe_library 0
vesk_probe_library links vesk_no_such_library 1
CASES
if ((failed)); then
  echo "--- configure output:"
  echo "$output"
fi
exit "$failed"
