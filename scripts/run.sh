#!/usr/bin/env bash
# Installs what is needed, builds the game alone (no tests, benchmarks or
# tools), and starts it: in a window when a display is there, headless
# otherwise (it then says where its pictures went).
#   scripts/run.sh [game options...]   (see: build/tivolanti --help)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mkdir -p "$here/build"
log="$here/build/setup.log"
echo "Installing what is missing and building (log: $log) ..."
"$here/scripts/setup.sh" "$here/build" --target tivolanti -DTIVOLANTI_BUILD_TESTS=OFF > "$log" 2>&1 || { cat "$log"; exit 1; }
exec "$here/build/tivolanti" --content-dir "$here/content" "$@"
