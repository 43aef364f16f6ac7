#!/usr/bin/env bash
# Fails when a test name or a listed case parameter is a byte dump
# ("16-byte object <D7-A2 ...>"): such a case record needs a PrintTo and its
# suite a name generator. Usage: no_byte_dumps.sh BUILD_DIR
set -euo pipefail
build=$1
status=0
for program in "$build"/test_*; do
  [ -x "$program" ] || continue
  dumps=$("$program" --gtest_list_tests | grep -E -e '-byte object <' || true)
  if [ -n "$dumps" ]; then
    echo "$(basename "$program"): cases listed as byte dumps:"
    echo "$dumps"
    status=1
  fi
done
names=$(cd "$build" && ctest -N | grep -E '^ *Test +#' || true)
if [ -z "$names" ]; then
  echo "ctest -N lists no tests in $build"
  exit 1
fi
odd=$(echo "$names" | grep -E -e '-byte object|GetParam|TypeParam' || true)
if [ -n "$odd" ]; then
  echo "ctest names with printed values:"
  echo "$odd"
  status=1
fi
exit $status
