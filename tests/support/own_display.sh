#!/usr/bin/env bash
# Runs a test executable on a virtual display server of its own, so that tests
# which press keys, hold modifiers or move the pointer never reach the windows
# of tests running beside them. Xvfb picks a free display number itself. The
# test also gets a data folder of its own: the toolkit writes its list of
# recently used files there, not into the user's.
#   own_display.sh EXECUTABLE [ARGUMENTS...]
set -u
dir=$(mktemp -d) || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/server.log" &
server=$!
child=
cleanup() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$dir"
}
trap '[ -n "$child" ] && kill "$child" 2>/dev/null; cleanup; exit 143' TERM INT
for _ in $(seq 1 400); do
  [ -s "$dir/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$dir/display" ]; then
  echo "own_display.sh: the virtual display server did not start:" >&2
  cat "$dir/server.log" >&2
  cleanup
  exit 1
fi
mkdir -p "$dir/data"
DISPLAY=":$(cat "$dir/display")" XDG_DATA_HOME="$dir/data" "$@" &
child=$!
wait "$child"
rc=$?
cleanup
exit "$rc"
