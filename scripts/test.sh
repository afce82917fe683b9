#!/usr/bin/env bash
# Builds everything and runs every test: the fuzzers for a bounded time, then the default
# build's tests, then the whole suite again under the sanitizers, the Windows build under Wine,
# and the packages as a user installs them.
set -euo pipefail
# The host loads components only from files and folders that nobody but their owner may change,
# so the build must not make them writable by the group.
umask 022
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The add-on's lint tool, from the npm registry into extension/node_modules.
(cd extension && npm ci --no-audit --no-fund --loglevel=error)
bash scripts/fuzz.sh "${TORVELHOST_FUZZ_SECONDS:-60}"
for preset in default asan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j2
done
# The Windows build, tested under Wine with the default build's process tests.
bash scripts/windows-test.sh
# The packages, made as a deployer makes them and installed as a user installs them: the .deb
# into a fresh Debian root (made with debootstrap, which needs root), the installers under Wine.
if [ "$(id -u)" -eq 0 ]; then
  bash tests/packaging/packages_test.sh
else
  echo "test: the package tests need root: sudo bash tests/packaging/packages_test.sh" >&2
fi
