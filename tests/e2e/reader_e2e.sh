#!/usr/bin/env bash
# Starts the reader in a copy of the demo issue, clicks START, reads, follows
# a link, goes back, opens help, switches panels, searches, exports and quits;
# then checks the exit status, the music written and the files left behind.
# Usage (under tests/xvfb-run.sh): reader_e2e.sh BUILD_DIR
set -u
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'kill "$reader" 2>/dev/null; rm -rf "$work"' EXIT
cp "$build/issue/data.rs" "$build/issue/setup.cfg" "$build/issue/readme.txt" "$work/"
cd "$work"

fail() { echo "e2e: $*"; ls -la "$work"; cat "$work/out.txt" 2>/dev/null; exit 1; }

key() {   # one key: down, a short pause, up
    xdotool keydown "$1"; sleep 0.15; xdotool keyup "$1"
}

# Number of colours in a region W x H + X + Y of the reader window.
colours() {
    import -window "$window" "$work/shot.png" 2>/dev/null || return 1
    /usr/bin/convert "$work/shot.png" -crop "$1" +repage -format %k info:
}

mkdir "$work/runtime"   # where the reader's private folder goes
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio.raw" TMPDIR="$work/runtime" XDG_RUNTIME_DIR= \
    "$build/orvane" >out.txt 2>err.txt &
reader=$!
sleep 1

# The launcher (300 x 280): START at (10, 227), 275 x 25.
launcher=""
for _ in $(seq 50); do
    for w in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        if xdotool getwindowgeometry "$w" 2>/dev/null | grep -q "Geometry: 300x280"; then launcher=$w; fi
    done
    [ -n "$launcher" ] && break
    kill -0 "$reader" 2>/dev/null || fail "the reader ended before its launcher showed"
    sleep 0.1
done
if [ -n "$launcher" ]; then
    xdotool mousemove --window "$launcher" 147 239 click 1
else
    key Return
fi

window=$(xdotool search --sync --onlyvisible --name ' (-|—) Orvane #5$' 2>/dev/null | head -n1)
[ -n "$window" ] || fail "no reader window"
sleep 14   # the begin cover

# The index article: the caption box shows the title; the panel is drawn.
[ "$(colours 412x26+210+12)" -gt 2 ] || fail "the caption area is empty"
[ "$(colours 640x480+0+0)" -gt 32 ] || fail "the panel is not drawn"
xdotool mousemove --window "$window" 630 470   # keep the pointer off the links

step() { key "$1"; sleep "${2:-2.5}"; kill -0 "$reader" 2>/dev/null || fail "the reader ended after $1"; }
step Next                 # page down
step Home
step Tab 0.5              # select the first link
step Return               # follow it
step BackSpace            # back to the index
step F1                   # help
step F2                   # next panel
step F3 0.5               # search for a word
for letter in m a g t o o l; do key "$letter"; sleep 0.1; done
step Return               # the result page
step Tab 0.5
step Return               # open the first result
step F4 1                 # export the article
[ -s fil_0.txt ] || fail "the export left no fil_0.txt"
ls search_0.art >/dev/null 2>&1 || fail "the search wrote no result page"

key Escape; sleep 2.5     # the end cover
key Escape
for _ in $(seq 100); do kill -0 "$reader" 2>/dev/null || break; sleep 0.1; done
kill -0 "$reader" 2>/dev/null && fail "the reader did not end after the second Escape"
wait "$reader"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status"

ls tmp_* >/dev/null 2>&1 && fail "temporary files left: $(ls tmp_*)"
[ -z "$(ls -A runtime)" ] || fail "private folder left: $(ls -A runtime)"
[ -s audio.raw ] || fail "no audio written"
rms=$(sox -t raw -r 44100 -e signed -b 16 -c 2 audio.raw -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}')
awk -v r="$rms" 'BEGIN { exit !(r > 0.001) }' || fail "the audio is silent (RMS $rms)"
echo "e2e: reader ok"
