#!/usr/bin/env bash
# Every #include "folder/..." of the engine names its own folder or one
# below it in this order, so no lower unit reaches up into the controller or
# start-up. Two headers are shared upwards on purpose: app/misc.h (the fatal
# stop, the log, allocation) serves every folder, and app/main.h (the engine
# settings, the presentation and the pointer) is what the controller draws
# through. Prints each include that breaks the order; exit 1 when there is one.
set -euo pipefail
root=${1:-$(dirname "$0")/../..}
cd "$root"
order=(app shell ui articles text music platform gfx fsys)

rank() {
    local i
    for i in "${!order[@]}"; do
        [ "${order[$i]}" = "$1" ] && { echo "$i"; return; }
    done
    echo -1
}

bad=0
for folder in "${order[@]}"; do
    own=$(rank "$folder")
    for file in "$folder"/*.h "$folder"/*.cpp; do
        [ -e "$file" ] || continue
        while IFS= read -r line; do
            number=${line%%:*}
            target=$(sed -E 's/^[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/' <<<"$line")
            below=${target%%/*}
            [ "$below" = "$target" ] && continue       # a header beside it, or a system one
            other=$(rank "$below")
            [ "$other" -lt 0 ] && continue             # not an engine folder
            [ "$other" -ge "$own" ] && continue
            [ "$target" = "app/misc.h" ] && continue
            [ "$target" = "app/main.h" ] && [ "$folder" = "shell" ] && continue
            echo "$file:$number: includes $target, above $folder/"
            bad=1
        done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$file" || true)
    done
done
exit "$bad"
