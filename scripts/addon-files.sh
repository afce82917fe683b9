#!/usr/bin/env bash
# Makes what a package needs so that the browsers install the add-on on their own:
#
#   scripts/addon-files.sh pack KEY ADDON_FOLDER OUT.crx
#       packs the unpacked Chromium add-on with the private key KEY (PKCS#8 PEM) using
#       Chromium's own packer, and prints the add-on's id, which the key decides
#   scripts/addon-files.sh id KEY
#       prints the id of the add-on packed with KEY
#   scripts/addon-files.sh chromium-external CRX VERSION
#       prints the file Chromium reads from its external-extensions folder (/usr/share/chromium/
#       extensions/ID.json) to install the packed add-on at CRX
#   scripts/addon-files.sh firefox-policies XPI
#       prints the Firefox enterprise policies (policies.json) that install the add-on at XPI
#
# Only a packed add-on is accepted from the external-extensions folder; Chromium installs it
# without asking the user. Firefox installs the add-on through the policy only when it is signed,
# or when signatures are not required (Firefox ESR with xpinstall.signatures.required false).
set -euo pipefail

GECKO_ID=brellin@torvelhost.org
CHROMIUM=${CHROMIUM:-/usr/lib/chromium/chromium}

# JSON string escaping for a path.
json_string() {
  printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g'
}

# A Chromium add-on id: the first 16 bytes of the SHA-256 of the public key, in letters a-p.
addon_id() {
  openssl pkey -in "$1" -pubout -outform DER | sha256sum | cut -c1-32 | tr 0-9a-f a-p
}

case "${1:-}" in
  pack)
    key=$(realpath "${2:?pack needs a key}")
    addon=${3:?pack needs the add-on folder}
    out=${4:?pack needs the output file}
    stage=$(mktemp -d)
    trap 'rm -rf "$stage"' EXIT
    # The unpacked build pins its development id with a public key in its manifest; the packed
    # add-on's id is its signing key's, so that line goes.
    cp -r "$addon" "$stage/addon"
    sed -i '/^  "key": /d' "$stage/addon/manifest.json"
    # Chromium packs without a window; its sandbox cannot start as root and is not needed here.
    "$CHROMIUM" --headless=new --no-sandbox --disable-gpu --user-data-dir="$stage/profile" \
      --pack-extension="$stage/addon" --pack-extension-key="$key" >"$stage/log" 2>&1 || true
    [ -s "$stage/addon.crx" ] || { cat "$stage/log" >&2; echo "addon-files: packing failed" >&2; exit 1; }
    install -m 644 "$stage/addon.crx" "$out"
    addon_id "$key"
    ;;
  id)
    addon_id "${2:?id needs a key}"
    ;;
  chromium-external)
    cat <<JSON
{
  "external_crx": "$(json_string "${2:?chromium-external needs the crx path}")",
  "external_version": "$(json_string "${3:?chromium-external needs the version}")"
}
JSON
    ;;
  firefox-policies)
    cat <<JSON
{
  "policies": {
    "ExtensionSettings": {
      "$GECKO_ID": {
        "installation_mode": "normal_installed",
        "install_url": "file://$(json_string "${2:?firefox-policies needs the XPI path}")"
      }
    }
  }
}
JSON
    ;;
  *)
    sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//' >&2
    exit 2
    ;;
esac
