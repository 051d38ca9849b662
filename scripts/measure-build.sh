#!/usr/bin/env bash
# Measures a clean test build as a newcomer gets it: copies the sources to a
# temporary folder, then configures, builds and runs the tests exactly as
# "setup.sh test" does, with an empty private compiler cache, on N cores.
# Prints the time of each phase, the summed compiler and linker time from
# Ninja's log, and the slowest translation units.
#
# On a busy machine the wall times grow with the load; the CPU time of each
# phase and the summed compile time vary less.
#
#   scripts/measure-build.sh [-j N] [-c CPUS] [-r REV] [-D OPTION]... [-k] [-n]
#     -j N    cores (default 2); the run is pinned to the last N cores with taskset
#     -c CPUS pin to these cores instead (taskset list, e.g. 4,5)
#     -r REV  measure a committed revision instead of the working tree
#     -D OPT  an extra CMake option after setup.sh's, e.g. -D CMAKE_CXX_COMPILER=g++
#     -k      keep the temporary folder (its path is printed)
#     -n      build only, skip the tests
set -euo pipefail

cores=2
rev=""
keep=0
run_tests=1
cpus=""
extra=()
while getopts "j:c:r:D:kn" opt; do
  case "$opt" in
    D) extra+=("-D$OPTARG") ;;
    j) cores=$OPTARG ;;
    c) cpus=$OPTARG ;;
    r) rev=$OPTARG ;;
    k) keep=1 ;;
    n) run_tests=0 ;;
    *) sed -n '2,19p' "$0" >&2; exit 2 ;;
  esac
done

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vesk-measure.XXXXXX")
if ((keep)); then
  echo "Working folder: $tmp"
else
  trap 'rm -rf "$tmp"' EXIT
fi

# Sources: a committed revision, or the working tree's tracked and new files.
mkdir -p "$tmp/src"
if [ -n "$rev" ]; then
  git -C "$root" archive "$rev" | tar -x -C "$tmp/src"
else
  (cd "$root" && git ls-files -z -co --exclude-standard | xargs -0 tar -c --no-recursion) | tar -x -C "$tmp/src"
fi

export CCACHE_DIR="$tmp/ccache"   # empty and private: every unit is compiled
mkdir -p "$CCACHE_DIR"

pin=()
total=$(nproc)
if [ -n "$cpus" ]; then
  pin=(taskset -c "$cpus")
elif command -v taskset >/dev/null && ((cores < total)); then
  pin=(taskset -c "$((total - cores))-$((total - 1))")
fi

now() { date +%s.%N; }
phase() {  # name, command...
  local name=$1; shift
  local t0 t1
  t0=$(now)
  if ! /usr/bin/time -f "%U %S" -o "$tmp/$name.cpu" "${pin[@]}" "$@" >"$tmp/$name.log" 2>&1; then
    echo "$name failed; last lines of $tmp/$name.log:" >&2
    tail -n 30 "$tmp/$name.log" >&2
    keep=1; trap - EXIT
    exit 1
  fi
  t1=$(now)
  local user sys
  read -r user sys <"$tmp/$name.cpu"
  printf '%-10s %7.1f s   (CPU %.0f s)\n' "$name" "$(echo "$t1 - $t0" | bc)" "$(echo "$user + $sys" | bc)"
}

build="$tmp/src/build/test"
echo "Clean test build on $cores core(s)${pin:+ (${pin[*]})}, empty compiler cache"
# The same options as "setup.sh test".
phase configure "$tmp/src/scripts/configure-mode.sh" test "$build" "${extra[@]}"
phase build cmake --build "$build" -j "$cores"
if ((run_tests)); then
  phase test bash -c "cd '$build' && xvfb-run -a -s '-screen 0 1280x1024x24' ctest -j $cores"
fi

# Ninja's log: start and end in ms, per output. Objects are compile steps,
# the rest (libraries, executables, precompiled headers) are grouped apart.
awk -v top=15 '
  NR > 1 {
    d = ($2 - $1) / 1000; out = $4
    if (out ~ /\.gch$/ || out ~ /\.pch$/) { pch += d; npch++ }
    else if (out ~ /\.o$/) { cc += d; ncc++; print d "\t" out > "/dev/stderr" }
    else { other += d; nother++ }
  }
  END {
    printf "steps      %d compile (%.0f s), %d precompiled header (%.0f s), %d link/archive/other (%.0f s)\n", ncc, cc, npch, pch, nother, other
    printf "summed     %.0f s of compiler and linker time\n", cc + pch + other
  }' "$build/.ninja_log" 2>"$tmp/units"
echo "Slowest translation units (s):"
sort -rn "$tmp/units" | head -n 15 | awk -F'\t' '{ sub(/.*CMakeFiles\//, "", $2); printf "  %6.1f  %s\n", $1, $2 }'
