#!/usr/bin/env bash
# Runs a command under an X server of its own (a free display number is
# chosen by Xvfb), with DISPLAY set; the server is ended afterwards.
set -u
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
server=$!
for _ in $(seq 200); do [ -s "$dir/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$dir/display")"
"$@"
status=$?
kill "$server" 2>/dev/null; wait "$server" 2>/dev/null
rm -rf "$dir"
exit $status
