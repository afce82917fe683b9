#!/usr/bin/env bash
# Builds the Windows executable with MinGW-w64 and tests it under Wine with the process tests of
# the default build (build it first). The 32-bit shipping build is tested where 32-bit Wine
# runs; where it does not (no wine32, or a kernel that runs no 32-bit programs) the 64-bit
# build stands in. Skipped when Wine or MinGW-w64 is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in wine wineserver x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "windows-test: $tool is not installed: skipped"
    exit 0
  fi
done
if [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1; then
  preset=windows
else
  preset=windows-x64
fi
echo "windows-test: preset $preset"
cmake --preset "$preset"
cmake --build --preset "$preset"
bash tests/windows/wine_test.sh "build/$preset" build/default
