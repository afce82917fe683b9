#!/usr/bin/env bash
# Builds the Windows executable with MinGW-w64, the 32-bit shipping build and the 64-bit one,
# and tests it under Wine with the process tests of the default build (build that first). The
# 32-bit build is tested where 32-bit Wine runs; where it does not (no wine32, or a kernel that
# runs no 32-bit programs) the 64-bit build stands in.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in wine wineserver x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "windows-test: $tool is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done
for preset in windows windows-x64; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
done
if [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1; then
  tested=windows
else
  tested=windows-x64
fi
echo "windows-test: testing the $tested build under Wine"
bash tests/windows/wine_test.sh "build/$tested" build/default
