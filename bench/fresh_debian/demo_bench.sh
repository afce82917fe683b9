#!/usr/bin/env bash
# Times the main job as a new user meets it: `bash scripts/demo.sh` in a fresh minimal Debian
# root (tests/packaging/debian_root.sh), where it installs its packages, builds the product and
# runs the session. Prints the time of the package installation, of the rest (build and
# session) and the whole. Needs root. Not run by the tests.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tests/packaging/debian_root.sh
. "$source_dir/tests/packaging/debian_root.sh"

work=$(mktemp -d /tmp/demo-bench-XXXXXX)
trap 'debian_root_remove "$work"' EXIT
root=$work/root
debian_root_make "$root"
mkdir -p "$root/root/source"
tar -C "$source_dir" --exclude=./build --exclude=./dist --exclude=./.git \
  --exclude=./extension/node_modules -cf - . | tar -C "$root/root/source" -xf -

start=$(date +%s)
debian_root_run "$root" bash /root/source/scripts/install-deps.sh product demo >"$work/log" 2>&1 ||
  { cat "$work/log" >&2; exit 1; }
installed=$(date +%s)
debian_root_run "$root" bash /root/source/scripts/demo.sh >"$work/log" 2>&1 ||
  { cat "$work/log" >&2; exit 1; }
finished=$(date +%s)
tail -n 1 "$work/log"
grep -q "Verified OK" "$work/log" || { echo "demo_bench: the session did not verify" >&2; exit 1; }
printf 'demo.sh on a fresh Debian root (%s cores, load %s at the end):\n' "$(nproc)" \
  "$(cut -d' ' -f1 /proc/loadavg)"
printf '  packages  %4d s\n  build and session %4d s\n  whole     %4d s\n' \
  $((installed - start)) $((finished - installed)) $((finished - start))
