#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each one
# for a fixed, seeded number of inputs, so the run is the same every time.
# Usage: scripts/fuzz-smoke.sh [RUNS]   (longer hunts: run a target by hand
# with -max_total_time=60).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3000}
jobs=$(nproc)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_FUZZ=ON > /dev/null
cmake --build build-fuzz -j"$jobs"
root=$(pwd)
failed=0
passed=0
for target in build-fuzz/*_fuzz; do
    name=$(basename "$target")
    scratch=$(mktemp -d)
    # New inputs go to the scratch folder, the first one named; the seeds
    # in the tree are only read.
    mkdir "$scratch/corpus"
    corpus=("$scratch/corpus")
    [ -d "fuzz/${name%_fuzz}_corpus" ] && corpus+=("$root/fuzz/${name%_fuzz}_corpus")
    dict=()
    [ -f "fuzz/$name.dict" ] && dict=("-dict=$root/fuzz/$name.dict")
    if (cd "$scratch" && "$root/$target" -seed=1 -runs="$runs" -max_len=65536 -rss_limit_mb=4096 \
          "${dict[@]}" "${corpus[@]}" > "$scratch/log" 2>&1); then
        echo "fuzz $name: $(grep -o 'Done [0-9]* runs' "$scratch/log" | tail -n1), clean"
        passed=$((passed + 1))
    else
        echo "fuzz $name: FAILED"; tail -n 40 "$scratch/log"; failed=$((failed + 1))
    fi
    rm -rf "$scratch"
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
