#!/usr/bin/env bash
# The bench mode's configure stops on a name linked that is no target and no
# library, and on a library of this machine that the bench mode's set-up does
# not install, and names each such link once, with the mode; the links that
# are targets or libraries the mode installs it leaves alone. The targets are
# tests/modes/link_probe.cmake's.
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
  echo "The configure passed with links to names that are no target, no library or not installed by the mode."
  failed=1
fi
# Each probe link: how many times the configure's error names it as no
# target and no library, and how many times as a library that the bench
# mode does not install (with the file and its package in brackets).
while read -r target links item unknown uninstalled; do
  link="$target $links $item"
  count=$(grep -c -x "  *${link}" <<<"$output")
  if [ "$count" -ne "$unknown" ]; then
    echo "\"$link\" named $count time(s) as no target and no library, expected $unknown."
    failed=1
  fi
  count=$(grep -c -x "  *${link}, which the bench mode does not install (.*)" <<<"$output")
  if [ "$count" -ne "$uninstalled" ]; then
    echo "\"$link\" named $count time(s) as not installed by the bench mode, expected $uninstalled."
    failed=1
  fi
done <<'CASES'
vesk_probe_bench links vesk_test_support 1 0
vesk_probe_bench links m 0 0
vesk_probe_bench links benchmark 0 0
vesk_probe_bench links gtest 0 1
vesk_probe_bench links vesk_instrument_sim 0 0
vesk_probe_bench links vesk_probe_library 0 0
vesk_probe_library links vesk_no_such_library 1 0
CASES
if ((failed)); then
  echo "--- configure output:"
  echo "$output"
fi
exit "$failed"
