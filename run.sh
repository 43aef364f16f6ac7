#!/usr/bin/env bash
# Installs what is missing, builds everything and opens the demo issue.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$(nproc)"
if [ -d build/issue ]; then cd build/issue; fi
exec "$OLDPWD/build/orvane" 2>/dev/null || exec ../orvane
