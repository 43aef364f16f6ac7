#!/usr/bin/env bash
# The test gate.
#   ./test.sh          the full gate: installs what is missing, builds, and runs
#                      every test once in a normal build and once under
#                      AddressSanitizer + UndefinedBehaviorSanitizer, checks that
#                      both builds name their tests alike, then a seeded run of
#                      every fuzz target.
#   ./test.sh --quick  the edit-test loop: the normal build and its tests
#                      without the labels window, browser and slow.
set -euo pipefail
cd "$(dirname "$0")"
quick=0
case "${1:-}" in
  "") ;;
  --quick) quick=1 ;;
  *) echo "usage: ./test.sh [--quick]" >&2; exit 2 ;;
esac
start=$SECONDS
./scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j"$jobs"
if [ $quick -eq 1 ]; then
  (cd build && ctest --output-on-failure -j"$jobs" --timeout 900 -LE 'window|browser|slow')
  echo "test.sh --quick: $((SECONDS - start)) s"
  exit 0
fi
# Window and browser cases time key presses, paints and pictures: fewer of them
# at once, so a loaded machine does not make a held key look held too long.
window_jobs=$(( jobs < 4 ? jobs : 4 ))
(cd build && ctest --output-on-failure -j"$jobs" --timeout 900 -LE "window|browser")
(cd build && ctest --output-on-failure -j"$window_jobs" --timeout 900 -L "window|browser")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON > /dev/null
cmake --build build-asan -j"$jobs"
sanitized_ctest() {
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS=suppressions="$PWD/../tests/lsan.supp" \
    ctest --output-on-failure --timeout 1800 "$@")
}
sanitized_ctest -j"$jobs" -LE "window|browser"
sanitized_ctest -j"$window_jobs" -L "window|browser"
./scripts/same-test-names.sh build build-asan

./scripts/fuzz-smoke.sh
echo "test.sh: $((SECONDS - start)) s"
