#!/usr/bin/env bash
# The Debian package as Debian's build daemons make it: in a fresh minimal Debian root
# (tests/packaging/debian_root.sh: the release is $TORVELHOST_DEBIAN_RELEASE, by default this
# machine's) only what packaging/debian/control declares is installed
# (`apt-get build-dep`, with build-essential, which every build may assume), and lintian, which
# scripts/package.sh runs on what it made; then a clean clone of the checkout's committed HEAD
# makes the test package there with `scripts/package.sh deb --development-cert`. A library a
# CMakeLists.txt asks for that Build-Depends does not name fails the build. The package then
# goes through tests/packaging/deb_test.sh, as a user installs it, in a fresh root of the same
# release. Needs root.
#
# Usage: build_depends_test.sh [FOLDER]   (keeps the package in FOLDER, by default a temp one)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/packaging/debian_root.sh
. "$here/debian_root.sh"

start=$(date +%s)
debian_root_start build_depends_test
out=$(realpath "${1:-$work/out}")
mkdir -p "$out"
fail() { echo "build_depends_test: $*" >&2; exit 1; }

# logged NAME CMD...: runs CMD inside the root into NAME's log; when it fails, prints the log's
# errors (CMake's "A required package was not found" among them) and its end.
logged() {
  local name=$1
  shift
  in_root "$@" >"$work/$name.log" 2>&1 && return 0
  grep -iE -B1 'error|not found' "$work/$name.log" | head -n 30 >&2 || true
  tail -n 15 "$work/$name.log" >&2
  fail "$name failed"
}

debian_root_clone "$root"
# The clone's control file alone, in a folder as apt-get build-dep reads a source tree.
mkdir -p "$root/root/control/debian"
cp "$root/root/torvelhost/packaging/debian/control" "$root/root/control/debian/"
logged "apt-get update" apt-get update -qq
logged "apt-get build-dep" apt-get build-dep -y -qq --no-install-recommends /root/control
logged "apt-get install lintian" apt-get install -y -qq --no-install-recommends lintian
echo "build_depends_test: Build-Depends installed in $(($(date +%s) - start)) s"

logged "package.sh deb" sh -c \
  'cd /root/torvelhost && bash scripts/package.sh deb --development-cert --out /root/out'
deb=$(ls "$root"/root/out/torvelhost_*~devcert_*.deb)
cp "$deb" "$out/"
deb=$out/$(basename "$deb")
echo "build_depends_test: built $(basename "$deb") in $(($(date +%s) - start)) s"
[[ $(dpkg-deb -f "$deb" Description) == *"development certificate"* ]] ||
  fail "the test package's description does not name the development certificate"
debian_root_remove "$root"

bash "$here/deb_test.sh" "$deb"
echo "build_depends_test: passed in $(($(date +%s) - start)) s"
