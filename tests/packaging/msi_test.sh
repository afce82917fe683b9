#!/usr/bin/env bash
# Installs the Windows installers under Wine as a user does, per machine with msiexec, in a Wine
# prefix of its own:
#   the x64 one: `msiexec /i … /qn` puts the files into Program Files and the keys of Firefox,
#   Google Chrome, Chromium and Microsoft Edge naming the manifests, whose path names the
#   executable beside them, which answers reqNativeVersion over pipes; the higher version
#   upgrades it, leaving one product; `msiexec /x` leaves no file and no key behind;
#   the x86 one installs into Program Files (x86) and uninstalls the same way (the 64-bit Wine
#   here cannot run its executable).
#
# Usage: msi_test.sh X64.msi HIGHER-VERSION-X64.msi X86.msi
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
x64=$(realpath "$1")
x64_higher=$(realpath "$2")
x86=$(realpath "$3")

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
work=$(mktemp -d /tmp/msi-test-XXXXXX)
export TMPDIR=${TMPDIR:-/tmp}
export WINEPREFIX="$work/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINELOADER="$wine"
unset DISPLAY
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "msi_test: failed at line $LINENO" >&2' ERR
fail() { echo "msi_test: $*" >&2; exit 1; }
win() { "$wine" "$@" </dev/null 2>/dev/null; }

echo "msi_test: preparing a prefix"
mkdir -p "$WINEPREFIX"
win wineboot -i >/dev/null
drive_c=$WINEPREFIX/drive_c

# Text that Wine writes in UTF-16 or in ASCII, as ASCII lines.
text() { tr -d '\0\r' <"$1"; }

# msiexec ACTION PACKAGE: installs (/i) or removes (/x) quietly; its status arrives cut to 8
# bits, so the log's closing line is what says it went well.
msiexec() {
  local log
  log="$work/msiexec-$(date +%s%N).log"
  win msiexec "$1" "$(win winepath -w "$2" | tr -d '\r')" /qn /l*v \
    "$(win winepath -w "$log" | tr -d '\r')" >/dev/null || true
  text "$log" >"$log.txt"
  grep -q "INSTALL\. Return value 1\." "$log.txt" ||
    fail "msiexec $1 $(basename "$2") failed: $(grep -i "error\|return value" "$log.txt" |
      tail -n 5)"
}

# Everything in the prefix a package could leave: the files on drive C and the machine's keys.
snapshot() {
  (cd "$drive_c" && find . | sort) >"$work/$1.files"
  win reg export 'HKLM\Software' "$(win winepath -w "$work/$1.reg" | tr -d '\r')" /y >/dev/null
  text "$work/$1.reg" | grep '^\[' | sort >"$work/$1.keys"
}
# What Windows Installer keeps for itself (its package cache and the empty folders of its
# records, the 32-bit view's folder of installed programs) and Wine adds on its own (the
# network cards it finds) is not the package's.
not_ours='^\./windows/Installer$|\\Installer(\\(Features|Products|UpgradeCodes|UserData(\\S-1-5-18(\\(Components|Products))?)?))?\]$|\\CurrentVersion\\Uninstall\]$|\\NetworkCards\\[0-9]+\]$'
nothing_left() {
  snapshot after
  local extra
  extra=$( (comm -13 "$work/before.files" "$work/after.files"
            comm -13 "$work/before.keys" "$work/after.keys") | grep -Ev "$not_ours" || true)
  [ -z "$extra" ] || fail "$1 left behind:"$'\n'"$extra"
  echo "msi_test: $1 left nothing behind"
}

# value KEY [/reg:32]: the default value of a machine key, empty when there is none.
value() {
  { win reg query "$@" /ve || true; } | tr -d '\r' | sed -n 's/^ *(Default) *REG_SZ *//p'
}
unix_path() { win winepath -u "$1" | tr -d '\r'; }
# The versions of every installed product named torvelhost, one a line.
products() {
  { win reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s || true; } |
    tr -d '\r' |
    awk '/^HKEY_/ { if (ours) print version; ours = 0; version = "" }
         $1 == "DisplayName" && /torvelhost/ { ours = 1 }
         $1 == "DisplayVersion" { version = $3 }
         END { if (ours) print version }'
}

# installed_as FOLDER [/reg:32]: the files in FOLDER, each browser's key naming a manifest in it,
# and each manifest's path naming the executable beside it.
installed_as() {
  local folder=$1 view=${2:-} browser key manifest path
  for file in torvelhost.exe brellin-latest-fx.xpi org.torvelhost.host.json \
              org.torvelhost.host.chrome.json extension/chromium/manifest.json; do
    [ -f "$folder/$file" ] || fail "no $file in $folder"
  done
  for browser in Mozilla 'Google\Chrome' Chromium 'Microsoft\Edge'; do
    key="HKLM\\Software\\$browser\\NativeMessagingHosts\\org.torvelhost.host"
    manifest=$(value "$key" $view)
    [ -n "$manifest" ] || fail "no key $key $view"
    manifest=$(unix_path "$manifest")
    [ "$(dirname "$manifest")" -ef "$folder" ] || fail "$key names $manifest"
    path=$(sed -n 's/^  "path": "\(.*\)",$/\1/p' "$manifest")
    [ "$path" = torvelhost.exe ] || fail "$manifest names $path"
  done
  echo "msi_test: files and keys present in $folder"
}

snapshot before
echo "msi_test: installing $(basename "$x64")"
msiexec /i "$x64"
program_files=$(unix_path 'C:\Program Files')
installed_as "$program_files/torvelhost"

# The installed executable over pipes, as a browser starts it.
cat >"$work/host" <<SCRIPT
#!/bin/sh
"$wine" "$program_files/torvelhost/torvelhost.exe" "\$@" 2>/dev/null
SCRIPT
chmod +x "$work/host"
reply=$(python3 "$source_dir/tools/torvelhost-client" --host "$work/host" \
  '{"reqNativeVersion":{"generation":1}}' | sed -n 's/^< //p')
grep -q '"replNativeVersion":{"generation":1,"version":"' <<<"$reply" ||
  fail "reqNativeVersion answered: $reply"
echo "msi_test: the installed host answered $reply"

echo "msi_test: upgrading to $(basename "$x64_higher")"
msiexec /i "$x64_higher"
installed_as "$program_files/torvelhost"
versions=$(products)
[ "$(wc -l <<<"$versions")" = 1 ] || fail "after the upgrade the products are: $versions"
echo "msi_test: one product left, version $versions"
msiexec /x "$x64_higher"
nothing_left "msiexec /x"

echo "msi_test: installing $(basename "$x86")"
msiexec /i "$x86"
installed_as "$(unix_path 'C:\Program Files (x86)')/torvelhost" /reg:32
msiexec /x "$x86"
nothing_left "msiexec /x of the x86 one"
echo "msi_test: passed"
