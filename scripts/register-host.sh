#!/usr/bin/env bash
# Registers torvelhost as the native-messaging host "org.torvelhost.host" with Firefox and the
# Chromium family (Chromium, Google Chrome, Microsoft Edge, Brave, Vivaldi, Opera), for the
# current user (default) or for every user (--system), or removes the registration
# (--uninstall). Packages take their manifests from --manifest, which prints the one for the
# named browser family, naming the --host path as given, and the folders from --list; neither
# changes anything.
#
#   scripts/register-host.sh [--system] [--uninstall] [--host /absolute/path/to/torvelhost]
#                            [--addon-id ID]... [--root FOLDER]
#   scripts/register-host.sh --manifest firefox|chromium --host PATH [--addon-id ID]...
#   scripts/register-host.sh [--system] --list
#
# Without --host the host built in this checkout (build/default/torvelhost) is registered, or else
# the torvelhost found on PATH. For every user, --host is required, and the host and each folder
# above it must be owned by root and writable by nobody else: every user's browser will run it.
# --addon-id names a Chromium-family add-on allowed to start the host (repeat it for an add-on
# published under several ids); "unpacked", and no --addon-id at all, stand for the id of the
# unpacked add-on built from this source.
# --root writes the system folders under FOLDER instead of /, as a package's staging does.
# --list prints, one a line, "BROWSER FAMILY FOLDER" for each folder written.
set -euo pipefail

NAME=org.torvelhost.host
GECKO_ID=brellin@torvelhost.org
DEFAULT_CHROMIUM_ID=gbacindpodggjkhjaedepchpkinaeoek
DESCRIPTION="torvelhost: local signing service for the Brellin signing add-on"

# Where each browser reads the manifests: browser, family, the folder for one user ("~" is the
# home folder, "@" the XDG configuration folder, ~/.config by default), the folder for every
# user ("-": none of its own; such a browser reads another's, as the README says).
FOLDERS=(
  "firefox  firefox  ~/.mozilla/native-messaging-hosts  /usr/lib/mozilla/native-messaging-hosts"
  "chromium chromium @/chromium/NativeMessagingHosts      /etc/chromium/native-messaging-hosts"
  "chrome   chromium @/google-chrome/NativeMessagingHosts /etc/opt/chrome/native-messaging-hosts"
  "edge     chromium @/microsoft-edge/NativeMessagingHosts /etc/opt/edge/native-messaging-hosts"
  "brave    chromium @/BraveSoftware/Brave-Browser/NativeMessagingHosts -"
  "vivaldi  chromium @/vivaldi/NativeMessagingHosts       /etc/opt/vivaldi/native-messaging-hosts"
  "opera    chromium @/opera/NativeMessagingHosts         -"
)

scope=user
action=install
host=""
family=""
root=""
chromium_ids=()
while [ $# -gt 0 ]; do
  case "$1" in
    --system) scope=system ;;
    --uninstall) action=uninstall ;;
    --list) action=list ;;
    --host) host=${2:?--host needs a path}; shift ;;
    --host=*) host=${1#--host=} ;;
    --addon-id) chromium_ids+=("${2:?--addon-id needs an id}"); shift ;;
    --root) root=${2:?--root needs a folder}; shift ;;
    --manifest) action=print; family=${2:?--manifest needs firefox or chromium}; shift ;;
    -h|--help) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
[ ${#chromium_ids[@]} -gt 0 ] || chromium_ids=(unpacked)
chromium_ids=("${chromium_ids[@]/#unpacked/$DEFAULT_CHROMIUM_ID}")
# A Chromium add-on id is 32 letters from a to p.
for id in "${chromium_ids[@]}"; do
  [[ $id =~ ^[a-p]{32}$ ]] || { echo "not a Chromium add-on id: $id (32 letters a-p)" >&2; exit 2; }
done

# JSON string escaping for the one value that comes from outside, the path.
json_string() {
  printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g'
}

# manifest_text PATH FAMILY: the manifest naming PATH for Firefox or the Chromium family.
manifest_text() {
  local allowed id origins=""
  case "$2" in
    firefox) allowed="\"allowed_extensions\": [\"$GECKO_ID\"]" ;;
    chromium)
      for id in "${chromium_ids[@]}"; do
        origins+="${origins:+, }\"chrome-extension://$id/\""
      done
      allowed="\"allowed_origins\": [$origins]" ;;
    *) echo "unknown browser family: $2 (firefox or chromium)" >&2; return 2 ;;
  esac
  cat <<JSON
{
  "name": "$NAME",
  "description": "$DESCRIPTION",
  "path": "$(json_string "$1")",
  "type": "stdio",
  $allowed
}
JSON
}

if [ "$action" = print ]; then
  manifest_text "${host:?--manifest needs --host}" "$family"
  exit
fi

# The folders of this scope, as "BROWSER FAMILY FOLDER" lines.
folders() {
  local browser fam user system config
  if [ "$scope" = user ]; then
    : "${HOME:?HOME is not set}"
    config=${XDG_CONFIG_HOME:-$HOME/.config}
  fi
  for row in "${FOLDERS[@]}"; do
    read -r browser fam user system <<<"$row"
    if [ "$scope" = system ]; then
      [ "$system" = - ] || echo "$browser $fam $root$system"
    else
      user=${user/#\~/$HOME}
      echo "$browser $fam ${user/#@/$config}"
    fi
  done
}

if [ "$action" = list ]; then
  folders
  exit
fi

if [ "$action" = uninstall ]; then
  while read -r _ _ dir; do
    if [ -e "$dir/$NAME.json" ]; then
      rm -f "$dir/$NAME.json"
      echo "removed $dir/$NAME.json"
    fi
  done < <(folders)
  exit 0
fi

if [ "$scope" = system ] && [ -z "$host" ]; then
  echo "--system needs --host naming the installed torvelhost" >&2
  exit 2
fi
if [ -z "$host" ]; then
  built="$(cd "$(dirname "$0")/.." && pwd)/build/default/torvelhost"
  if [ -x "$built" ]; then
    host=$built
  else
    host=$(command -v torvelhost || true)
  fi
fi
if [ -z "$host" ] || [ ! -x "$host" ]; then
  echo "torvelhost not found: build it first or name it with --host" >&2
  exit 1
fi
host=$(realpath "$host")

if [ "$scope" = system ]; then
  path=$host
  while :; do
    read -r owner mode < <(stat -c '%u %a' "$path")
    if [ "$owner" != 0 ] || (( 8#$mode & 8#022 )); then
      echo "refusing $host for every user: $path can be changed by someone other than root" >&2
      exit 1
    fi
    [ "$path" = / ] && break
    path=$(dirname "$path")
  done
fi

while read -r _ fam dir; do
  mkdir -p "$dir"
  manifest_text "$host" "$fam" >"$dir/$NAME.json.tmp"
  chmod 644 "$dir/$NAME.json.tmp"
  mv "$dir/$NAME.json.tmp" "$dir/$NAME.json"
  echo "wrote $dir/$NAME.json"
done < <(folders)
