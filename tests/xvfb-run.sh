#!/usr/bin/env bash
# Runs a command under an X server of its own (a free display number is
# chosen by Xvfb), with DISPLAY set; the server is ended afterwards. Two
# servers starting at once may race for one display: the loser is retried.
# -noreset: a server that resets when its last client leaves refuses the
# next one for a moment (the launcher closes its display before the reader
# opens its own). XVFB_SCREEN chooses the screen (default 1024x768x24).
set -u
dir=$(mktemp -d)
server=""
for attempt in 1 2 3 4 5; do
    : > "$dir/display"
    Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset 3>"$dir/display" >/dev/null 2>&1 &
    server=$!
    for _ in $(seq 200); do
        [ -s "$dir/display" ] && break
        kill -0 "$server" 2>/dev/null || break
        sleep 0.05
    done
    if [ -s "$dir/display" ] && kill -0 "$server" 2>/dev/null; then
        break
    fi
    kill "$server" 2>/dev/null; wait "$server" 2>/dev/null
    server=""
    sleep "0.$((RANDOM % 5 + 1))"
done
if [ -z "$server" ]; then
    echo "xvfb-run.sh: no X server could be started" >&2
    rm -rf "$dir"
    exit 1
fi
export DISPLAY=":$(head -n1 "$dir/display")"
"$@"
status=$?
kill "$server" 2>/dev/null; wait "$server" 2>/dev/null
rm -rf "$dir"
exit $status
