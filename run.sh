#!/usr/bin/env bash
# Installs what is missing, builds everything and opens the demo issue.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$(nproc)"
# The reader opens data.rs in its working directory: the demo issue's folder.
cd build/issue
exec ../orvane
