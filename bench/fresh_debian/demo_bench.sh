#!/usr/bin/env bash
# Times the main job as a new user meets it: `bash scripts/demo.sh` in a clean clone of the
# checkout's committed HEAD in a fresh minimal Debian root (tests/packaging/debian_root.sh),
# where it installs its packages, builds the product and runs the session. Prints the wall-clock
# and processor time of the package installation, of the rest (build and session) and of the
# whole: on a busy machine the processor time tells what the wall clock would be on an idle one.
# Needs root. tests/packaging/fresh_demo_test.sh runs the same job, as one, in the tests.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=tests/packaging/debian_root.sh
. "$source_dir/tests/packaging/debian_root.sh"

debian_root_start demo_bench
debian_root_clone "$root"

# phase NAME COMMAND...: runs COMMAND inside the root and keeps its wall-clock and processor
# seconds (user and system, of every process it started).
phase() {
  local name=$1 before after
  shift
  before=$(awk '{ print $14 + $15 + $16 + $17 }' /proc/$$/stat)
  local start_ns=$(date +%s%N)
  in_root "$@" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
  wall[$name]=$((($(date +%s%N) - start_ns) / 1000000000))
  after=$(awk '{ print $14 + $15 + $16 + $17 }' /proc/$$/stat)
  cpu[$name]=$(((after - before) / $(getconf CLK_TCK)))
}
declare -A wall cpu
phase packages bash /root/torvelhost/scripts/install-deps.sh product demo
phase rest bash /root/torvelhost/scripts/demo.sh
tail -n 1 "$work/log"
grep -q "Verified OK" "$work/log" || { echo "demo_bench: the session did not verify" >&2; exit 1; }
printf 'demo.sh on a fresh Debian root (%s cores, load %s at the end), seconds:\n' "$(nproc)" \
  "$(cut -d' ' -f1 /proc/loadavg)"
printf '  %-18s %6s %6s\n' "" wall processor
printf '  %-18s %6d %6d\n' packages "${wall[packages]}" "${cpu[packages]}" \
  "build and session" "${wall[rest]}" "${cpu[rest]}" \
  whole $((wall[packages] + wall[rest])) $((cpu[packages] + cpu[rest]))
