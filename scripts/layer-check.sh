#!/usr/bin/env bash
# Fails when the folders of src/ include one another in a cycle, or when
# platform includes anything of the program. A folder A that includes a
# header of folder B is an edge A -> B; platform/db and platform/ui count as
# platform.
set -euo pipefail
src="${1:-$(cd "$(dirname "$0")/.." && pwd)/src}"
cd "$src"

edges=$(grep -rHoE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"/]+/' --include='*.h' --include='*.cpp' . |
    sed -E 's|^\./([^/:]+)/[^:]*:.*"([^"/]+)/$|\1 \2|; t; d' |
    awk '$1 != $2' | sort -u)

status=0
while read -r from to; do
    [ -n "$from" ] || continue
    if [ "$from" = platform ] && [ "$to" != platform ]; then
        echo "platform includes $to" >&2
        status=1
    fi
done <<<"$edges"

# Depth-first search over the folder graph; a grey node met again closes a
# cycle, printed from where it starts.
awk -v status="$status" '
    { out[$1] = out[$1] " " $2; nodes[$1]; nodes[$2] }
    function visit(n,    i, list, count, k, cycle) {
        colour[n] = 1; path[++depth] = n
        count = split(out[n], list, " ")
        for (i = 1; i <= count; i++) {
            if (colour[list[i]] == 1) {
                for (k = depth; k >= 1 && path[k] != list[i]; k--) ;
                cycle = ""
                for (; k <= depth; k++) cycle = cycle path[k] " -> "
                print "include cycle: " cycle list[i] > "/dev/stderr"
                found = 1
            } else if (colour[list[i]] == 0) visit(list[i])
        }
        colour[n] = 2; depth--
    }
    END {
        for (n in nodes) if (colour[n] == 0) visit(n)
        exit (found || status) ? 1 : 0
    }' <<<"$edges"
