#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and runs
# each for a bounded time: `scripts/fuzz.sh [seconds per target]` (60 by default; a target
# listed in `least_seconds` runs at least that long). A target with fuzz/<name>/<name>.dict
# mutates with its words. A crash leaves its input under build/fuzz/findings/<target>/ and
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
# The PDF fuzzer's faults lie in how revisions chain, a few mutations deep: from its seeds it
# took about 2 minutes to re-find one, and often longer.
declare -A least_seconds=([pdf]=300)
bash scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/scripts/ubsan.supp"
status=0
for fuzzer in build/fuzz/fuzzers/*_fuzzer; do
  name=$(basename "$fuzzer" _fuzzer)
  corpus="build/fuzz/corpus/$name"
  findings="build/fuzz/findings/$name"
  mkdir -p "$corpus" "$findings"
  seeds="fuzz/corpus/$name"
  [ -d "$seeds" ] || seeds=""
  words=()
  [ -f "fuzz/$name/$name.dict" ] && words=(-dict="fuzz/$name/$name.dict")
  time=$seconds
  [ "${least_seconds[$name]:-0}" -gt "$time" ] && time=${least_seconds[$name]}
  echo "== $name: ${time}s"
  if ! "$fuzzer" -max_total_time="$time" -max_len=1100000 -timeout=20 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$findings/" "${words[@]}" "$corpus" $seeds \
      2>"build/fuzz/$name.log"; then
    echo "!! $name found a failure; see build/fuzz/$name.log and $findings/"
    tail -40 "build/fuzz/$name.log"
    status=1
  else
    grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "build/fuzz/$name.log" | tail -2 || true
  fi
done
exit $status
