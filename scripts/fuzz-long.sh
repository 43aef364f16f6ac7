#!/usr/bin/env bash
# A fuzzing campaign: every libFuzzer target (clang, ASan + UBSan) for
# MINUTES minutes each, as many targets at a time as there are cores
# (JOBS=N to choose), each from its seed corpus in fuzz/ with
# -rss_limit_mb=2048. Prints every target's execution count; a target that
# stops with a finding keeps its log and crash input in build-fuzz/findings/.
# Usage: scripts/fuzz-long.sh MINUTES      e.g. JOBS=4 scripts/fuzz-long.sh 30
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 1 ] || ! [[ $1 =~ ^[0-9]+$ ]] || [ "$1" -lt 1 ]; then
    echo "usage: scripts/fuzz-long.sh MINUTES   (JOBS=N: targets at a time, default: the cores)" >&2
    exit 2
fi
minutes=$1
jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[0-9]+$ ]] || [ "$jobs" -lt 1 ]; then
    echo "fuzz-long: JOBS must be a positive number" >&2
    exit 2
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_FUZZ=ON > /dev/null
cmake --build build-fuzz -j"$jobs" > /dev/null
root=$(pwd)
findings="$root/build-fuzz/findings"
mkdir -p "$findings"
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# One target: its own scratch folder (new inputs go there; the seeds in the
# tree are only read), one line of result in $results/NAME.
run_target() {
    local target=$1 name scratch dict=() corpus=()
    name=$(basename "$target")
    scratch=$(mktemp -d)
    mkdir "$scratch/corpus"
    corpus=("$scratch/corpus")
    [ -d "fuzz/${name%_fuzz}_corpus" ] && corpus+=("$root/fuzz/${name%_fuzz}_corpus")
    [ -f "fuzz/$name.dict" ] && dict=("-dict=$root/fuzz/$name.dict")
    local status=0
    (cd "$scratch" && "$root/$target" -max_total_time=$((minutes * 60)) -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 "${dict[@]}" "${corpus[@]}" > "$scratch/log" 2>&1) || status=$?
    local execs
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$scratch/log" | grep -o '[0-9]*$' | tail -n1)
    [ -n "$execs" ] || execs=$(grep -o '#[0-9]*' "$scratch/log" | tail -n1 | tr -d '#')
    if [ "$status" -eq 0 ]; then
        echo "$name: ${execs:-0} execs, clean" > "$results/$name"
    else
        mkdir -p "$findings/$name"
        cp "$scratch/log" "$findings/$name/log"
        cp "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$scratch"/oom-* "$findings/$name/" 2>/dev/null || true
        echo "$name: ${execs:-0} execs, FINDING (status $status, see build-fuzz/findings/$name)" > "$results/$name"
    fi
    rm -rf "$scratch"
}

targets=(build-fuzz/*_fuzz)
echo "fuzz-long: ${#targets[@]} targets, $minutes min each, $jobs at a time"
running=0
for target in "${targets[@]}"; do
    run_target "$target" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
done
wait || true

failed=0
for target in "${targets[@]}"; do
    name=$(basename "$target")
    line=$(cat "$results/$name" 2>/dev/null || echo "$name: no result")
    echo "$line"
    case $line in *clean) ;; *) failed=$((failed + 1)) ;; esac
done
echo "fuzz-long: $((${#targets[@]} - failed)) clean, $failed with findings"
[ "$failed" -eq 0 ]
