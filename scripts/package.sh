#!/usr/bin/env bash
# Builds the packages into dist/:
#   deb  the Debian package (debhelper, packaging/debian/), from a clean copy of the source tree,
#        checked with lintian: dist/torvelhost_VERSION_ARCH.deb
#   msi  the Windows installers (wixl, packaging/windows/) of the 32-bit shipping build and the
#        64-bit one: dist/torvelhost-VERSION-x86.msi and dist/torvelhost-VERSION-x64.msi
#
#   scripts/package.sh deb|msi --challenge-cert FILE [--addon-id ID]... [--addon-key KEY]
#                              [--version VERSION] [--out FOLDER]
#   scripts/package.sh deb|msi --development-cert [--addon-id ID]... [--addon-key KEY]
#                              [--version VERSION] [--out FOLDER]
#
# The challenge certificate (DER or PEM) is the deployer's: the one of the signing service whose
# key answers the host's challenges. The development certificate, whose private key is in this
# repository, is refused unless asked for with --development-cert; the package then says so in
# its version (1.2.3.4~devcert for Debian, 1.2.3.4-devcert in the installers' file names) and its
# description. VERSION (four numbers) replaces the project's version for the package alone;
# FOLDER replaces dist/. Each --addon-id names a Chromium-family add-on id (as a browser's store
# gave it) allowed to start the host; without one, the id of the unpacked add-on built from this
# source ("unpacked" names it beside others).
#
# --addon-key KEY (deb only) packs the Chromium add-on with the deployer's private key (PKCS#8
# PEM; the key decides the add-on's id, so keep it and use it for every release) and lays it out
# for Chromium's external-extensions folder; its id joins the allowed ones. Packing needs
# Chromium (scripts/packages/browser.txt).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

dev_cert=$root/tests/keys/challenge-dev-cert.der
kind=${1:-}
[ $# -gt 0 ] && shift
cert=""
development=0
out=dist
addon_ids=()
addon_key=""
version=$(sed -n 's/^project(torvelhost VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
while [ $# -gt 0 ]; do
  case "$1" in
    --challenge-cert) cert=${2:?--challenge-cert needs a file}; shift ;;
    --development-cert) development=1 ;;
    --version) version=${2:?--version needs a version}; shift ;;
    --out) out=${2:?--out needs a folder}; shift ;;
    --addon-id) addon_ids+=("${2:?--addon-id needs an id}"); shift ;;
    --addon-key) addon_key=${2:?--addon-key needs a key file}; shift ;;
    *) echo "package: unknown option $1 (see the top of $0)" >&2; exit 2 ;;
  esac
  shift
done
case "$kind" in
  deb|msi) ;;
  *) echo "usage: $0 deb|msi --challenge-cert FILE | --development-cert [--version VERSION]" >&2
     exit 2 ;;
esac
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
  { echo "package: version $version is not four numbers" >&2; exit 2; }

# The certificate in DER, whichever form the file holds.
der_of() {
  openssl x509 -inform DER -in "$1" -outform DER 2>/dev/null ||
    openssl x509 -inform PEM -in "$1" -outform DER 2>/dev/null
}
if [ "$development" = 1 ]; then
  [ -z "$cert" ] || { echo "package: --challenge-cert and --development-cert exclude each other" >&2; exit 2; }
  cert=$dev_cert
  echo "package: building with the DEVELOPMENT challenge certificate (its key is public)" >&2
else
  if [ -z "$cert" ]; then
    echo "package: name the signing service's certificate with --challenge-cert FILE" \
      "(--development-cert builds a test package)" >&2
    exit 2
  fi
  der_of "$cert" >/dev/null || { echo "package: $cert holds no certificate" >&2; exit 2; }
  if cmp -s <(der_of "$cert") <(der_of "$dev_cert"); then
    echo "package: $cert is the development certificate, whose private key is public;" \
      "use --development-cert to build a test package with it" >&2
    exit 2
  fi
fi
cert=$(realpath "$cert")
if [ -n "$addon_key" ]; then
  [ "$kind" = deb ] || { echo "package: --addon-key is for the Debian package" >&2; exit 2; }
  addon_key=$(realpath "$addon_key")
  crx_id=$(scripts/addon-files.sh id "$addon_key") ||
    { echo "package: $addon_key holds no private key" >&2; exit 2; }
  [ ${#addon_ids[@]} -gt 0 ] || addon_ids=(unpacked)
  addon_ids+=("$crx_id")
fi
# Checked here, before a build, the way the manifests are written.
register_ids=()
for id in "${addon_ids[@]}"; do register_ids+=(--addon-id "$id"); done
scripts/register-host.sh --manifest chromium --host /check "${register_ids[@]}" >/dev/null

mkdir -p "$out" build/package
out=$(realpath "$out")
nice_build() { nice -n 10 "$@"; }

build_deb() {
  local deb_version=$version synopsis_note="" arch stage source deb
  if [ "$development" = 1 ]; then
    deb_version=$version~devcert
    synopsis_note=" (development certificate)"
  fi
  arch=$(dpkg-architecture -qDEB_HOST_ARCH)
  stage=$root/build/package/deb
  source=$stage/torvelhost-$deb_version
  rm -rf "$stage"
  mkdir -p "$source"
  tar -C "$root" --exclude=./build --exclude=./dist --exclude=./.git \
    --exclude=./extension/node_modules -cf - . | tar -C "$source" -xf -
  cp -r packaging/debian "$source/debian"
  {
    echo "torvelhost ($deb_version) unstable; urgency=medium"
    echo
    echo "  * Built from the source tree by scripts/package.sh."
    echo
    echo " -- torvelhost developers <maintainers@torvelhost.org>  $(date -R)"
  } >"$source/debian/changelog"
  if [ "$development" = 1 ]; then
    sed -i "s/^\(Description: .*\)$/\1$synopsis_note/" "$source/debian/control"
    cat >>"$source/debian/control" <<'TEXT'
 .
 This build trusts the development challenge certificate, whose private key
 is published with the source: any program can pass its challenge. For
 testing only.
TEXT
  fi
  (cd "$source" && TORVELHOST_CHALLENGE_CERT=$cert TORVELHOST_ADDON_IDS="${addon_ids[*]}" \
    TORVELHOST_ADDON_KEY=$addon_key nice_build \
    dpkg-buildpackage -b --no-sign -J"$(nproc)")
  deb=$stage/torvelhost_${deb_version}_$arch.deb
  lintian --fail-on error "$deb"
  cp "$deb" "$out/"
  echo "package: $out/$(basename "$deb")"
}

build_msi() {
  local file_version=$version product="torvelhost" description arch preset win64 build staging msi
  description="Browser native-messaging host for local digital signatures"
  if [ "$development" = 1 ]; then
    file_version=$version-devcert
    product="torvelhost (development certificate)"
    description="$description. Trusts the development challenge certificate, whose private key is public: for testing only."
  fi
  for arch in x86 x64; do
    case $arch in
      x86) preset=windows win64=no ;;
      x64) preset=windows-x64 win64=yes ;;
    esac
    # wixl reads its sources relative to the working folder only.
    build=build/package/$preset
    # The preset's warnings-as-errors is for CI: the deployer's build must not stop at a warning.
    cmake --preset "$preset" -B "$build" --compile-no-warning-as-error \
      -DTORVELHOST_CHALLENGE_CERT="$cert" -DTORVELHOST_BUILD_TESTS=OFF >/dev/null
    nice_build cmake --build "$build"
    staging=$build/staging
    rm -rf "$staging"
    mkdir -p "$staging"
    # Windows reads a manifest's path relative to the manifest itself, which lies beside it.
    scripts/register-host.sh --manifest firefox --host torvelhost.exe \
      >"$staging/org.torvelhost.host.json"
    scripts/register-host.sh --manifest chromium --host torvelhost.exe "${register_ids[@]}" \
      >"$staging/org.torvelhost.host.chrome.json"
    find "$build/extension/chromium" -type f | sort |
      wixl-heat -p "$build/extension/chromium/" --directory-ref ChromiumAddonDir \
        --component-group ChromiumAddon --var var.ChromiumAddon \
        $([ $win64 = yes ] && echo --win64) >"$staging/chromium.wxs"
    msi=$out/torvelhost-$file_version-$arch.msi
    wixl -a "$arch" -o "$msi" -D Win64="$win64" -D Version="$version" -D ProductName="$product" \
      -D Description="$description" -D BuildDir="$build" -D ManifestDir="$staging" \
      -D ChromiumAddon="$build/extension/chromium" \
      packaging/windows/torvelhost.wxs "$staging/chromium.wxs"
    # Windows Installer compares the first three numbers of a version only: the upgrade is made
    # to include its own, so that a build that counts up in the fourth replaces the one before
    # (wixl has no switch for it).
    msiinfo export "$msi" Upgrade |
      sed 's/^\(.*\t\)1\(\t\tWIX_UPGRADE_DETECTED\r\)$/\1513\2/' >"$staging/Upgrade.idt"
    grep -q $'\t513\t\tWIX_UPGRADE_DETECTED' "$staging/Upgrade.idt" ||
      { echo "package: wixl's upgrade table is not as expected" >&2; exit 1; }
    msibuild "$msi" -i "$staging/Upgrade.idt"
    echo "package: $msi"
  done
}

"build_$kind"
