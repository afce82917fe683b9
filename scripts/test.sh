#!/usr/bin/env bash
# Builds everything and runs every test: the default build, then the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The add-on's lint tool, from the npm registry into extension/node_modules.
(cd extension && npm ci --no-audit --no-fund --loglevel=error)
for preset in default asan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j2
done
