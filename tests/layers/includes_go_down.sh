#!/usr/bin/env bash
# Every #include "folder/..." of the engine names its own folder or one
# below it in the layer order, so no lower unit reaches up into the
# controller or start-up. The order is the one CMakeLists.txt builds the
# folder libraries in (ORVANE_LAYERS), read from there so the two agree.
# Prints each include that breaks the order; exit 1 when there is one.
set -euo pipefail
root=${1:-$(dirname "$0")/../..}
cd "$root"
order=$(sed -n 's/^set(ORVANE_LAYERS \(.*\))$/\1/p' CMakeLists.txt)
[ -n "$order" ] || { echo "no ORVANE_LAYERS in CMakeLists.txt" >&2; exit 1; }
folders=$(printf '%s/ ' $order)
# One grep over every engine file, one awk to rank the includes.
grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[a-z]+/' $(ls -d $folders 2>/dev/null) -r --include='*.h' --include='*.cpp' |
awk -v order="$order" '
    BEGIN { n = split(order, names, " "); for (i = 1; i <= n; i++) rank[names[i]] = i }
    {
        file = $0; sub(/:.*/, "", file)
        rest = substr($0, length(file) + 2); number = rest; sub(/:.*/, "", number)
        target = rest; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
        own = file; sub(/\/.*/, "", own)
        below = target; sub(/\/.*/, "", below)
        if (!(below in rank)) next
        if (rank[below] > rank[own]) { printf "%s:%s: includes %s, above %s/\n", file, number, target, own; bad = 1 }
    }
    END { exit bad }'
