#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Skips what is already installed; uses sudo when not root.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git
  libsdl1.2-dev libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev libopenmpt-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xdotool x11-utils imagemagick libjpeg-turbo-progs fonts-dejavu-core
  libgif-dev openmpt123 sox gzip
)
# Units may list further packages in scripts/packages.d/*.txt (one a line).
for list in "$(dirname "$0")"/packages.d/*.txt; do
  [ -f "$list" ] || continue
  while read -r p; do [ -n "$p" ] && [ "${p#\#}" = "$p" ] && packages+=("$p"); done < "$list"
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
