#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages/*.txt (one a line, # comments), each
# area of the project naming its own; with list names as arguments (for example `product demo`)
# only those lists. Safe to run again: only packages that are neither installed nor provided by
# an installed package (as a nodejs from elsewhere provides npm) are installed.
set -euo pipefail
cd "$(dirname "$0")"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
lists=()
if [ $# -eq 0 ]; then
  lists=(packages/*.txt)
else
  for name in "$@"; do
    [ -f "packages/$name.txt" ] || { echo "install-deps: no list packages/$name.txt" >&2; exit 2; }
    lists+=("packages/$name.txt")
  done
fi
mapfile -t packages < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "${lists[@]}" | sort -u)
# Every name an installed package has or provides, one a line.
present=$(dpkg-query -W -f='${db:Status-Status} ${Package} ${Provides}\n' |
  awk '$1 == "installed" { for (i = 2; i <= NF; i++) print $i }' |
  sed -e 's/[(,].*//' -e '/^[[:space:]]*$/d' | sort -u)
missing=()
for p in "${packages[@]}"; do
  grep -qxF "$p" <<<"$present" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
