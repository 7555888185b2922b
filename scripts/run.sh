#!/usr/bin/env bash
# Builds LORIVEX when needed and starts it in its program folder.
#   scripts/run.sh [program folder]     (default ~/LORIVEX)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/setup.sh" run

folder=${1:-"$HOME/LORIVEX"}
if [ ! -d "$folder" ]; then
  mkdir -p "$folder/RefFile"
  for doc in "$root"/docs/*.txt; do
    [ -e "$doc" ] && cp "$doc" "$folder/"
  done
  echo "LORIVEX: made the program folder $folder"
fi
cd "$folder"
exec "$LORIVEX_BUILD/src/lorivex"
