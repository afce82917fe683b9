#!/usr/bin/env bash
# Installs the Debian package as a user does, `apt-get install ./PACKAGE.deb`, into a fresh
# minimal Debian root (tests/packaging/debian_root.sh) and checks it there: the host on PATH and
# the manifests of Firefox and the Chromium family naming it, the components' ownership and
# modes, a whole demo session through the installed host against a SoftHSM2 token,
# `torvelhost /InstallFirefoxAddon` starting Firefox with the package beside the executable;
# Firefox's policies naming the add-on; then that removal, and purge after a new install beside
# an administrator's own Firefox policies (left as they were), leave no file of the package
# behind.
#
# Usage: deb_test.sh PACKAGE.deb   (a package that trusts the development certificate, whose
# key the demo answers the challenge with). Needs root. The root's release is
# $TORVELHOST_DEBIAN_RELEASE's (tests/packaging/debian_root.sh), that of the package's build.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/packaging/debian_root.sh
. "$here/debian_root.sh"
deb=$(realpath "$1")
name=$(basename "$deb")

debian_root_start deb_test

# The package and the source tree the demo session runs from, in a folder of the test's own.
check=/root/check
mkdir -p "$root$check/source"
cp "$deb" "$root$check/"
tar -C "$debian_root_source" --exclude=./build --exclude=./dist --exclude=./.git \
  --exclude=./extension/node_modules -cf - . | tar -C "$root$check/source" -xf -

# Every path of the fresh root, to tell the package's folders from those that were there.
in_root find / -xdev >"$work/before"

echo "deb_test: apt-get install ./$name"
in_root apt-get update -qq
in_root apt-get install -y -qq "$check/$name" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; exit 1; }

cat >"$root$check/installed.sh" <<'CHECKS'
set -euo pipefail
fail() { echo "deb_test: $*" >&2; exit 1; }
program=$(realpath "$(command -v torvelhost)")
[ "$(command -v torvelhost)" = /usr/bin/torvelhost ] || fail "torvelhost is not /usr/bin/torvelhost"
folder=$(dirname "$program")
echo "deb_test: the host is $program"

for manifest in /usr/lib/mozilla/native-messaging-hosts/org.torvelhost.host.json \
                /etc/chromium/native-messaging-hosts/org.torvelhost.host.json \
                /etc/opt/chrome/native-messaging-hosts/org.torvelhost.host.json \
                /etc/opt/edge/native-messaging-hosts/org.torvelhost.host.json \
                /etc/opt/vivaldi/native-messaging-hosts/org.torvelhost.host.json; do
  [ -f "$manifest" ] || fail "no manifest $manifest"
  grep -qxF "  \"path\": \"$program\"," "$manifest" || fail "$manifest does not name $program"
  grep -qxF '  "name": "org.torvelhost.host",' "$manifest" || fail "$manifest names another host"
  case "$manifest" in
    /usr/lib/mozilla/*) allowed='"allowed_extensions": ["brellin@torvelhost.org"]' ;;
    *) allowed='"allowed_origins": ["chrome-extension://gbacindpodggjkhjaedepchpkinaeoek/"]' ;;
  esac
  grep -qxF "  $allowed" "$manifest" || fail "$manifest does not allow the add-on alone"
done

# Root's own, writable by root alone, as the host wants what it loads.
for file in "$folder/components"/*.so "$folder/components" "$folder" "$program"; do
  mode=$(stat -c '%U:%G %a' "$file")
  case "$mode" in
    "root:root 644" | "root:root 755") ;;
    *) fail "$file is $mode" ;;
  esac
done
[ "$(ls "$folder/components"/*.so | wc -l)" -ge 2 ] || fail "the components are missing"
[ -f /usr/share/torvelhost/chromium-extension/manifest.json ] || fail "no Chromium add-on"
# Firefox's policies name the add-on package beside the host.
policies=/etc/firefox/policies/policies.json
grep -qF "\"install_url\": \"file://$folder/brellin-latest-fx.xpi\"" "$policies" ||
  fail "$policies does not name the add-on"

# The whole demo session through the installed host, as its manifest names it.
cd /root/check/source
XDG_DATA_HOME=/root/check/demo-data bash scripts/demo.sh --host "$program" | tee /root/check/demo.log
grep -q "Verified OK" /root/check/demo.log || fail "the demo session did not verify"

# Firefox, as its desktop entry names it, is a stand-in that writes down its arguments.
mkdir -p /root/check/data/applications
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > /root/check/firefox-arguments\n' >/root/check/firefox
chmod +x /root/check/firefox
printf '[Desktop Entry]\nType=Application\nName=Firefox\nExec=/root/check/firefox %%u\n' \
  >/root/check/data/applications/firefox.desktop
XDG_DATA_HOME=/root/check/data XDG_DATA_DIRS=/nonexistent torvelhost /InstallFirefoxAddon
for _ in $(seq 100); do
  [ -s /root/check/firefox-arguments ] && break
  sleep 0.1
done
[ "$(cat /root/check/firefox-arguments 2>/dev/null)" = "$folder/brellin-latest-fx.xpi" ] ||
  fail "Firefox was started with '$(cat /root/check/firefox-arguments 2>/dev/null)'"
[ -f "$folder/brellin-latest-fx.xpi" ] || fail "no add-on package beside the host"
echo "deb_test: /InstallFirefoxAddon started Firefox with $folder/brellin-latest-fx.xpi"
CHECKS
in_root bash "$check/installed.sh"

# nothing_left HOW: no path the package installed is left, but for the folders the fresh root
# had, and no path outside the test's folder and /tmp (where the runs kept their lock files) is
# named after the host.
nothing_left() {
  local left
  left=$(in_root sh -c "find / -xdev -iname '*torvelhost*' -not -path '$check*' -not -path '/tmp/*'" || true)
  # The Firefox policies the package wrote, and their folders (a fresh root has none).
  [ ! -e "$root/etc/firefox" ] || left+=$'\n'/etc/firefox
  left+=$'\n'$(grep -vxFf "$work/before" "$work/files" | grep -vx '/\.' |
    while read -r path; do
      if [ -e "$root$path" ] || [ -L "$root$path" ]; then echo "$path"; fi
    done || true)
  if [ -n "${left//$'\n'/}" ]; then
    echo "deb_test: $1 left behind:$left" >&2
    return 1
  fi
  echo "deb_test: $1 left nothing behind"
}
in_root dpkg-query -L torvelhost >"$work/files"
in_root apt-get remove -y -qq torvelhost >/dev/null
nothing_left "apt-get remove"
# An administrator's Firefox policies are neither changed by the package nor taken away with it.
mkdir -p "$root/etc/firefox/policies"
echo '{"policies": {"DisableTelemetry": true}}' >"$root/etc/firefox/policies/policies.json"
cp "$root/etc/firefox/policies/policies.json" "$work/admin-policies.json"
in_root apt-get install -y -qq "$check/$name" >"$work/install.out" 2>&1
grep -q "is not torvelhost's and is left as it is" "$work/install.out" ||
  { echo "deb_test: the install did not say it left the policies alone" >&2; exit 1; }
in_root apt-get purge -y -qq torvelhost >/dev/null
cmp -s "$root/etc/firefox/policies/policies.json" "$work/admin-policies.json" ||
  { echo "deb_test: the administrator's Firefox policies were changed" >&2; exit 1; }
rm -r "$root/etc/firefox"
nothing_left "apt-get purge"
status=$(in_root dpkg-query -W -f='${db:Status-Status}' torvelhost 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || { echo "deb_test: dpkg says $status" >&2; exit 1; }
echo "deb_test: passed"
