#!/usr/bin/env bash
# The encode and decode runs over a whole library (352 strokes, about 165 MB)
# on 1, 2, 4 and 8 threads, beside libFLAC at equal work (see
# library_runs.cpp, which also says what still differs): wall seconds with
# the speed-up against one thread and the goal of 0.7 x threads, CPU seconds
# with their growth over one thread's; then each run phase by phase (CPU of
# the GUI thread and of the workers, disk waits) with its serial share
# (GUI-thread CPU / all CPU) and the speed-up its critical path allows,
# figures that a busy machine hardly spoils.
#
# The work folder is made under TMPDIR (default /tmp). The encode ends with
# the file synced to the disk, so the disk bounds it: beside the encode
# figures the script prints how long writing the library's bytes alone and
# syncing them take in that folder. TMPDIR=/dev/shm puts the folder on tmpfs
# (memory), where the sync costs nothing and the CPU work is measured.
# LIBRARY_CPUS (e.g. "0-7") pins the runs to those processors with taskset.
#
# LIBRARY_ROUNDS (default 5), LIBRARY_STROKES (352) and LIBRARY_SECONDS
# (6.7 s per stroke) change the size; LIBRARY_THREADS (e.g. "1,8") the thread
# counts; LIBRARY_FLAC=0 leaves libFLAC out; LIBRARY_TRACE=1 prints every run.
set -euo pipefail
build=${1:?usage: [TMPDIR=folder] compare_library.sh BUILD_DIR}
tool="$build/bench/library_runs"
if [ ! -x "$tool" ]; then
  echo "compare_library.sh: $tool not built (Release build with -DVESK_BENCH=ON and libflac-dev)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "work folder $work on $(stat -f -c %T "$work") ($(df -P "$work" | awk 'NR == 2 {print $1}'))"
pin=()
[ -n "${LIBRARY_CPUS:-}" ] && pin=(taskset -c "$LIBRARY_CPUS")
"${pin[@]}" "$tool" "$work" "${LIBRARY_ROUNDS:-5}" "${LIBRARY_STROKES:-352}" "${LIBRARY_SECONDS:-6.7}"
