#!/usr/bin/env bash
# Installs the npm packages the web edition's browser tests use (package.json
# and package-lock.json beside this script) into the folder given, once.
# Prints that folder's node_modules path; exits 1 when npm cannot be had.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)/web"
into="$1"
if [ -f "$into/node_modules/axe-core/axe.min.js" ] && [ -d "$into/node_modules/lighthouse" ] && cmp -s "$here/package-lock.json" "$into/package-lock.json"; then
  echo "$into/node_modules"
  exit 0
fi
if ! command -v npm >/dev/null; then
  # Debian's nodejs comes without npm; its own package brings it.
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm >/dev/null 2>&1 || true
  fi
  command -v npm >/dev/null || { echo "npm is not installed" >&2; exit 1; }
fi
mkdir -p "$into"
cp "$here/package.json" "$here/package-lock.json" "$into/"
(cd "$into" && npm install --no-audit --no-fund --ignore-scripts --loglevel=error >&2)
# The copy of the lock stays as committed: it tells the next run nothing changed.
cp "$here/package-lock.json" "$into/"
echo "$into/node_modules"
