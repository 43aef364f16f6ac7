#!/usr/bin/env bash
# Runs a command under an X server of its own, with DISPLAY set; the server
# is ended afterwards. The display number is reserved first with a lock
# file held for the script's whole life: servers left to choose their own
# number race for the lock files of killed servers, and two of them can end
# up answering one display (a test then talks to another test's window,
# which vanishes under it). A number whose server will not start (a
# stranger's server, a stale lock with a reused pid) is passed over.
# -noreset: a server that resets when its last client leaves refuses the
# next one for a moment (the launcher closes its display before the reader
# opens its own). XVFB_SCREEN chooses the screen (default 1024x768x24).
set -u
dir=$(mktemp -d)
server=""
number=""
first=$((32 + RANDOM % 200))
for offset in $(seq 0 399); do
    n=$((32 + (first - 32 + offset) % 400))
    exec {lock}>"/tmp/orvane-xvfb-$n.lock" || continue
    if ! flock -n "$lock"; then
        exec {lock}>&-
        continue
    fi
    : > "$dir/display"
    Xvfb ":$n" -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset \
        3>"$dir/display" >/dev/null 2>&1 &
    server=$!
    for _ in $(seq 200); do
        [ -s "$dir/display" ] && break
        kill -0 "$server" 2>/dev/null || break
        sleep 0.05
    done
    if [ -s "$dir/display" ] && kill -0 "$server" 2>/dev/null; then
        number=$n
        break
    fi
    kill "$server" 2>/dev/null; wait "$server" 2>/dev/null
    server=""
    exec {lock}>&-
done
if [ -z "$server" ]; then
    echo "xvfb-run.sh: no X server could be started" >&2
    rm -rf "$dir"
    exit 1
fi
export DISPLAY=":$number"
"$@"
status=$?
kill "$server" 2>/dev/null; wait "$server" 2>/dev/null
rm -rf "$dir"
exit $status
