#!/usr/bin/env bash
# Builds LORIVEX when needed and starts it in its program folder, through
# the launcher that the package installs.
#   scripts/run.sh [program folder] [knowledge base]   (as the launcher takes them)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/setup.sh" run

LORIVEX_PROGRAM="$LORIVEX_BUILD/src/lorivex" LORIVEX_DOCS="$root/docs" \
  exec "$root/packaging/lorivex" "$@"
