#!/usr/bin/env bash
# Builds the host and runs it in console line mode: type one JSON request per line.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
echo 'Type requests, one per line, e.g. {"reqNativeVersion":{"generation":1}} (Ctrl-D ends).' >&2
exec ./build/default/torvelhost
