#!/usr/bin/env bash
# The main job as a new user meets it: a clean clone of the checkout's committed HEAD (as CI
# clones it) in a fresh minimal Debian root (tests/packaging/debian_root.sh: the release is
# $TORVELHOST_DEBIAN_RELEASE, by default this machine's), where `bash scripts/demo.sh`, run as
# the README says, installs its packages, builds the product and must end its session with
# "Verified OK", its build without a compiler's warning. A library the product's build asks for
# that the `product` list does not install, or a tool of the session that the `demo` list does
# not, fails it. Prints its time, wall clock and processor (bench/fresh_debian/demo_bench.sh
# parts it into the packages and the rest). Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/packaging/debian_root.sh
. "$here/debian_root.sh"

start=$(date +%s)
debian_root_start fresh_demo_test
debian_root_clone "$root"
echo "fresh_demo_test: bash scripts/demo.sh in a fresh Debian $debian_root_release root, from a clone of" \
  "$(git -C "$root/root/torvelhost" log -1 --format='%h %s')"
in_root sh -c 'cd /root/torvelhost && bash scripts/demo.sh' >"$work/demo.log" 2>&1 ||
  { tail -n 40 "$work/demo.log" >&2; echo "fresh_demo_test: demo.sh failed" >&2; exit 1; }
tail -n 1 "$work/demo.log"
grep -q "Verified OK" "$work/demo.log" ||
  { tail -n 40 "$work/demo.log" >&2; echo "fresh_demo_test: the session did not verify" >&2; exit 1; }
# The product's build does not stop at a compiler's warning, so that a user's does not; the test
# does, so that a deprecation in the release's newer libraries is seen here first.
if grep -E '^[^ :]+:[0-9]+:[0-9]+: warning:' "$work/demo.log" >&2; then
  echo "fresh_demo_test: the product's build warned" >&2
  exit 1
fi
# The processor seconds of every process the run waited for (user and system).
cpu=$(awk -v tick="$(getconf CLK_TCK)" '{ print int(($14 + $15 + $16 + $17) / tick) }' /proc/$$/stat)
echo "fresh_demo_test: passed in $(($(date +%s) - start)) s ($cpu s of processor time)"
