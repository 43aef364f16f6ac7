#!/usr/bin/env bash
# Installs what is missing, builds what it runs (the reader, magtool and the
# demo issue: the tests, benchmarks and tools that nothing here runs are left
# for `cmake --build build` or ./test.sh) and opens the demo issue.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$(nproc)" --target orvane magtool demo_issue
# The reader opens data.rs in its working directory: the demo issue's folder.
cd build/issue
exec ../orvane "$@"
