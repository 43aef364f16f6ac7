#!/usr/bin/env bash
# Compares the test names of two build folders (`ctest -N`): a name copied
# for `ctest -R` in one build must select the same test in the other.
# Usage: same-test-names.sh BUILD_A BUILD_B   (exit 1 and a diff when they differ)
set -euo pipefail
names() {
  (cd "$1" && ctest -N) | sed -n 's/^ *Test *#[0-9]*: //p' | sort
}
a=$(names "$1")
b=$(names "$2")
if [ -z "$a" ]; then
  echo "no tests listed in $1"
  exit 1
fi
if [ "$a" != "$b" ]; then
  echo "test names differ between $1 and $2:"
  diff <(echo "$a") <(echo "$b") || true
  exit 1
fi
echo "$(echo "$a" | wc -l) test names, the same in $1 and $2"
