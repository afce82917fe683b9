#!/usr/bin/env bash
# Builds the installers as a deployer does and tests them as a user installs them: the build
# refuses the development certificate unless asked for, and says so when it was; the test
# installers (with the development certificate) then go through msi_test.sh under Wine. The
# Debian package is built and installed in fresh Debian roots by build_depends_test.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/package/test-dist
rm -rf "$out"
mkdir -p "$out"
fail() { echo "packages_test: $*" >&2; exit 1; }

# The development certificate is refused in either form, and so is a build that names none.
openssl x509 -inform DER -in tests/keys/challenge-dev-cert.der -out "$out/dev-cert.pem"
for arguments in "" "--challenge-cert tests/keys/challenge-dev-cert.der" \
                 "--challenge-cert $out/dev-cert.pem"; do
  # shellcheck disable=SC2086
  if bash scripts/package.sh msi $arguments --out "$out/refused" 2>"$out/refused.log"; then
    fail "package.sh msi $arguments was not refused"
  fi
  grep -q "development\|name the signing service" "$out/refused.log" ||
    fail "package.sh msi $arguments said: $(cat "$out/refused.log")"
done
echo "packages_test: the development certificate is refused unless asked for"

# A service's own certificate makes a package that does not say "development".
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$out/service-key.pem" -subj /CN=Service \
  -days 30 -out "$out/service-cert.pem" 2>/dev/null
# With the add-on ids a deployer names, which the Chromium family's manifest allows.
ids=(aaaabbbbccccddddeeeeffffgggghhhh iiiijjjjkkkkllllmmmmnnnnoooopppp)
bash scripts/package.sh msi --challenge-cert "$out/service-cert.pem" --out "$out/service" \
  --addon-id "${ids[0]}" --addon-id "${ids[1]}"
msiextract -C "$out/service/files" "$out"/service/*-x64.msi >/dev/null
manifest=$(find "$out/service/files" -name org.torvelhost.host.chrome.json)
grep -qxF "  \"allowed_origins\": [\"chrome-extension://${ids[0]}/\", \"chrome-extension://${ids[1]}/\"]" \
  "$manifest" || fail "the installer's Chromium manifest does not allow the ids named: $(cat "$manifest")"
product_name() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductName\t//p'; }
[ "$(product_name "$out"/service/*-x64.msi)" = torvelhost ] || fail "the service's installer is not plain torvelhost"
ls "$out"/service/*devcert* >/dev/null 2>&1 && fail "the service's installers are named devcert"

bash scripts/package.sh msi --development-cert --out "$out"
x64=$(ls "$out"/torvelhost-*-devcert-x64.msi)
x86=$(ls "$out"/torvelhost-*-devcert-x86.msi)
[ "$(product_name "$x64")" = "torvelhost (development certificate)" ] ||
  fail "the test installer is named $(product_name "$x64")"
version=$(basename "$x64" | sed 's/^torvelhost-\([0-9.]*\)-.*/\1/')
# One more in the fourth number, which Windows Installer alone would not count as newer.
higher=${version%.*}.$((${version##*.} + 1))
bash scripts/package.sh msi --development-cert --version "$higher" --out "$out/higher"
bash tests/packaging/msi_test.sh "$x64" "$out/higher/torvelhost-$higher-devcert-x64.msi" "$x86"

echo "packages_test: passed"
