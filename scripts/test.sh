#!/usr/bin/env bash
# Builds everything and runs every test: the fuzzers for a bounded time, then the default
# build's tests, then the whole suite again under the sanitizers, the Windows build under Wine,
# the packages as a user installs them, and the main job and the Debian package from fresh
# Debian roots. Ends with a table of each stage's time and a closing line of how many stages
# passed; a failing stage fails the run. The logs of the stages that run alongside the others
# are kept in build/test-logs/.
set -euo pipefail
# The host loads components only from files and folders that nobody but their owner may change,
# so the build must not make them writable by the group.
umask 022
cd "$(dirname "$0")/.."
logs=build/test-logs
mkdir -p "$logs"
# One line per finished stage: name, seconds, passed or failed.
times=$logs/stages.tsv
: >"$times"
run_start=$(date +%s)

# timed NAME COMMAND...: runs COMMAND as a stage of its own and keeps its time and outcome.
timed() {
  local name=$1 start status=0
  shift
  echo "test: == $name"
  start=$(date +%s)
  "$@" || status=$?
  printf '%s\t%d\t%s\n' "$name" $(($(date +%s) - start)) \
    "$([ "$status" = 0 ] && echo passed || echo failed)" >>"$times"
  return "$status"
}

# The fresh-root stages, for each Debian release tested, wait mostly on Debian's registry while
# the builds here use the processors, so each release's run alongside the fuzzers and the
# default build, into their logs, and are waited for before the first test suite, which is then
# alone on the machine. Their failure fails the run at its end, after the test suites.
fresh_releases=("12 bookworm" "13 trixie")
alongside=()
alongside_failed=0
alongside_logs=()
for release in "${fresh_releases[@]}"; do
  for log in debian-root fresh-demo build-depends; do alongside_logs+=("$log-${release#* }"); done
done
# fresh_roots VERSION CODENAME: the Debian root of that release, the main job and the package
# in fresh roots of it.
fresh_roots() {
  local version=$1 status=0
  export TORVELHOST_DEBIAN_RELEASE=$2
  trap - EXIT
  timed "fresh root: Debian $version minbase" bash -c \
    '. tests/packaging/debian_root.sh && debian_root_cache' \
    >"$logs/debian-root-$2.log" 2>&1 || exit 1
  timed "fresh root $version: demo.sh" bash tests/packaging/fresh_demo_test.sh \
    >"$logs/fresh-demo-$2.log" 2>&1 || status=1
  timed "fresh root $version: .deb from Build-Depends" bash tests/packaging/build_depends_test.sh \
    >"$logs/build-depends-$2.log" 2>&1 || status=1
  exit "$status"
}
join_alongside() {
  [ ${#alongside[@]} -gt 0 ] || return 0
  local status=0 log pid
  echo "test: waiting for the fresh-root stages (logs in $logs/)"
  for pid in "${alongside[@]}"; do
    wait "$pid" || status=1
  done
  alongside=()
  for log in "${alongside_logs[@]}"; do
    [ -f "$logs/$log.log" ] && tail -n 3 "$logs/$log.log"
  done
  if [ "$status" != 0 ]; then
    for log in "${alongside_logs[@]}"; do
      [ -f "$logs/$log.log" ] && { echo "test: --- $logs/$log.log"; tail -n 30 "$logs/$log.log"; }
    done
  fi
  return "$status"
}

report() {
  local status=$? passed failed
  trap - EXIT
  join_alongside || alongside_failed=1
  [ "$alongside_failed" = 0 ] || [ "$status" != 0 ] || status=1
  passed=$(grep -c $'\tpassed$' "$times" || true)
  failed=$(grep -c $'\tfailed$' "$times" || true)
  echo
  echo "test: stage times (minutes:seconds)"
  awk -F'\t' '{ printf "  %-44s %3d:%02d  %s\n", $1, $2 / 60, $2 % 60, $3 }' "$times"
  total=$(($(date +%s) - run_start))
  printf '  %-44s %3d:%02d\n' "whole run" $((total / 60)) $((total % 60))
  if [ "$failed" = 0 ] && [ "$status" != 0 ]; then
    echo "test: $passed stages passed, and the run failed outside them (status $status)"
  else
    echo "test: $passed stages passed, $failed failed$(awk -F'\t' '$3 == "failed" { printf "%s %s", (n++ ? "," : ":"), $1 }' "$times")"
  fi
  exit "$status"
}
trap report EXIT

# The add-on's lint tool comes from the npm registry into extension/node_modules.
timed install sh -c 'bash scripts/install-deps.sh &&
  cd extension && npm ci --no-audit --no-fund --loglevel=error'
if [ "$(id -u)" -eq 0 ]; then
  for release in "${fresh_releases[@]}"; do
    # shellcheck disable=SC2086
    fresh_roots $release &
    alongside+=($!)
  done
else
  echo "test: the fresh-root tests need root: sudo bash scripts/test.sh" >&2
fi
timed fuzzers bash scripts/fuzz.sh "${TORVELHOST_FUZZ_SECONDS:-60}"
for preset in default asan; do
  timed "$preset: build" sh -c 'cmake --preset "$1" && cmake --build --preset "$1"' sh "$preset"
  join_alongside || alongside_failed=1
  timed "$preset: tests" ctest --preset "$preset" -j2
done
# The Windows build, tested under Wine with the default build's process tests.
timed "windows: build and tests" bash scripts/windows-test.sh
# The installers, made as a deployer makes them and installed under Wine as a user installs them.
timed "packages: installers" bash tests/packaging/packages_test.sh
