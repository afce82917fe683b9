#!/usr/bin/env bash
# Registers torvelhost as the native-messaging host "org.torvelhost.host" with Firefox, Chromium
# and Google Chrome, for the current user (default) or for every user (--system), or removes the
# registration (--uninstall). Packages take their manifests from --manifest, which prints the
# one for the named browser family, naming the --host path as given, and changes nothing.
#
#   scripts/register-host.sh [--system] [--uninstall] [--host /absolute/path/to/torvelhost]
#   scripts/register-host.sh --manifest firefox|chromium --host PATH
#
# Without --host the host built in this checkout (build/default/torvelhost) is registered, or else
# the torvelhost found on PATH. For every user, --host is required, and the host and each folder
# above it must be owned by root and writable by nobody else: every user's browser will run it.
set -euo pipefail

NAME=org.torvelhost.host
GECKO_ID=brellin@torvelhost.org
CHROMIUM_ID=gbacindpodggjkhjaedepchpkinaeoek
DESCRIPTION="torvelhost: local signing service for the Brellin signing add-on"

scope=user
action=install
host=""
family=""
while [ $# -gt 0 ]; do
  case "$1" in
    --system) scope=system ;;
    --uninstall) action=uninstall ;;
    --host) host=${2:?--host needs a path}; shift ;;
    --host=*) host=${1#--host=} ;;
    --manifest) action=print; family=${2:?--manifest needs firefox or chromium}; shift ;;
    -h|--help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "unknown option: $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

# JSON string escaping for the one value that comes from outside, the path.
json_string() {
  printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g'
}

# manifest_text PATH FAMILY: the manifest naming PATH for Firefox or the Chromium family.
manifest_text() {
  local allowed
  case "$2" in
    firefox) allowed="\"allowed_extensions\": [\"$GECKO_ID\"]" ;;
    chromium) allowed="\"allowed_origins\": [\"chrome-extension://$CHROMIUM_ID/\"]" ;;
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

if [ "$scope" = system ]; then
  firefox_dirs=(/usr/lib/mozilla/native-messaging-hosts)
  chrome_dirs=(/etc/chromium/native-messaging-hosts /etc/opt/chrome/native-messaging-hosts)
else
  : "${HOME:?HOME is not set}"
  config=${XDG_CONFIG_HOME:-$HOME/.config}
  firefox_dirs=("$HOME/.mozilla/native-messaging-hosts")
  chrome_dirs=("$config/chromium/NativeMessagingHosts" "$config/google-chrome/NativeMessagingHosts")
fi

if [ "$action" = uninstall ]; then
  for dir in "${firefox_dirs[@]}" "${chrome_dirs[@]}"; do
    if [ -e "$dir/$NAME.json" ]; then
      rm -f "$dir/$NAME.json"
      echo "removed $dir/$NAME.json"
    fi
  done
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

write_manifest() {
  local dir=$1 family=$2
  mkdir -p "$dir"
  manifest_text "$host" "$family" > "$dir/$NAME.json.tmp"
  chmod 644 "$dir/$NAME.json.tmp"
  mv "$dir/$NAME.json.tmp" "$dir/$NAME.json"
  echo "wrote $dir/$NAME.json"
}

for dir in "${firefox_dirs[@]}"; do
  write_manifest "$dir" firefox
done
for dir in "${chrome_dirs[@]}"; do
  write_manifest "$dir" chromium
done
