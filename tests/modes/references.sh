#!/usr/bin/env bash
# The test build builds what the bench mode builds: without a benchmark's
# reference library the test mode's configure stops and says what to install,
# where the bench mode's leaves that benchmark out and says so. zlib stands
# for the reference libraries (CMake is told not to look for it).
#
#   references.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
root=$1
dir=$2
failed=0
# mode, configure's status (0 or 1), what it says.
while IFS='|' read -r mode expected_status said; do
  rm -rf "$dir/$mode"
  output=$("$root/scripts/configure-mode.sh" "$mode" "$dir/$mode" -DCMAKE_DISABLE_FIND_PACKAGE_ZLIB=ON 2>&1)
  status=$(($? != 0))
  # CMake wraps the lines of its errors: compare with the words joined.
  words=$(tr -s ' \n' '  ' <<<"$output")
  if [ "$status" -ne "$expected_status" ] || [[ $words != *"$said"* ]]; then
    echo "The $mode mode's configure without zlib: status $status (expected $expected_status), expected to say: $said"
    echo "--- configure output:"
    echo "$output"
    failed=1
  fi
done <<'CASES'
test|1|zlib not found (zlib1g-dev): the test build builds every benchmark, bench_checksums too; scripts/setup.sh test installs it
bench|0|zlib not found (zlib1g-dev): bench_checksums is not built
CASES
exit "$failed"
