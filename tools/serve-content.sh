#!/bin/sh
# Serves packed album bundles on this machine for a deployer's check:
#   tools/serve-content.sh [FOLDER] [PORT]
# FOLDER defaults to build/content-server (packed first when missing), PORT to 8000.
# Only 127.0.0.1 listens: the game speaks plain http to loopback hosts only,
# and a real deployment puts the same files behind an https server.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-"$root/build/content-server"}
port=${2:-8000}
if [ ! -f "$dir/collection.json" ]; then
    python3 "$root/tools/content/pack-bundles.py" --out "$dir"
fi
echo "Serving $dir at http://127.0.0.1:$port/collection.json"
exec python3 -m http.server --bind 127.0.0.1 --directory "$dir" "$port"
