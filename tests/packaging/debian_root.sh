# A fresh minimal Debian root, as a new machine has it, for the package and fresh-root tests and
# the demo's timing; sourced. Needs root (debootstrap, chroot, mounts). The release is
# $TORVELHOST_DEBIAN_RELEASE (a codename: bookworm, trixie), by default this machine's.
#
#   debian_root_cache              makes the root with debootstrap once and keeps it as a
#                                  tarball in build/debian-root/; prints the tarball's path
#   debian_root_make FOLDER        lays a fresh root into FOLDER from that tarball
#   debian_root_run FOLDER CMD...  runs CMD inside it, with /proc and /dev/pts mounted in a
#                                  mount namespace of its own, so nothing stays mounted when it
#                                  ends
#   debian_root_clone FOLDER       clones the checkout's committed HEAD into
#                                  FOLDER/root/torvelhost, as CI and a new user clone it
#   debian_root_remove FOLDER      removes it, never crossing into another file system
#   debian_root_start NAME         for a script of its own: sets $work, a temp folder removed
#                                  when the script exits, and $root, a fresh root in it;
#                                  `in_root CMD...` runs CMD there; a failing line of the
#                                  script is reported under NAME

debian_root_source=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
debian_root_release=${TORVELHOST_DEBIAN_RELEASE:-$(. /etc/os-release && echo "$VERSION_CODENAME")}

# The Debian mirror this machine's apt fetches a release from.
debian_root_mirror() {
  local codename=$1
  {
    cat /etc/apt/sources.list.d/*.sources 2>/dev/null
    echo
  } | awk -v suite="$codename" '
      /^[[:space:]]*$/ { if (uri != "" && hit) { print uri; exit } uri = ""; hit = 0; next }
      /^URIs:/ { uri = $2 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite) hit = 1 }
      END { if (uri != "" && hit) print uri }' | head -n 1
  if [ -f /etc/apt/sources.list ]; then
    awk -v suite="$codename" '$1 == "deb" {
        for (i = 2; i < NF; i++) if ($i !~ /^\[/ && $(i + 1) == suite) { print $i; exit } }' \
      /etc/apt/sources.list
  fi
}

debian_root_cache() {
  local codename=$debian_root_release cache mirror staging
  cache=$debian_root_source/build/debian-root/$codename-minbase.tar
  if [ ! -f "$cache" ]; then
    # Another release comes from the mirror of this machine's own: one archive holds them all.
    mirror=$({
      debian_root_mirror "$codename"
      debian_root_mirror "$(. /etc/os-release && echo "$VERSION_CODENAME")"
    } | head -n 1)
    [ -n "$mirror" ] || { echo "debian-root: no Debian mirror in the apt sources" >&2; return 1; }
    mkdir -p "$(dirname "$cache")"
    staging=$(mktemp -d "$(dirname "$cache")/staging-XXXXXX")
    echo "debian-root: debootstrap --variant=minbase $codename (kept in $cache)" >&2
    debootstrap --variant=minbase "$codename" "$staging" "$mirror" >"$staging.log" 2>&1 ||
      { tail -n 20 "$staging.log" >&2; debian_root_remove "$staging"; return 1; }
    tar -C "$staging" -cf "$cache.part" .
    mv "$cache.part" "$cache"
    debian_root_remove "$staging"
    rm -f "$staging.log"
  fi
  echo "$cache"
}

debian_root_make() {
  local folder=$1 cache
  cache=$(debian_root_cache)
  mkdir -p "$folder"
  tar -C "$folder" -xf "$cache"
  # The root folder is open to all, as on a machine (debootstrap's own came from mktemp).
  chmod 755 "$folder"
  cp /etc/resolv.conf "$folder/etc/resolv.conf"
}

debian_root_run() {
  local folder=$1
  shift
  unshare --mount --propagation private -- /bin/sh -c \
    'mount -t proc proc "$1/proc" && mount --bind /dev/pts "$1/dev/pts" &&
     root=$1 && shift && exec chroot "$root" "$@"' \
    sh "$folder" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

debian_root_clone() {
  git clone -q --depth 1 "file://$debian_root_source" "$1/root/torvelhost"
}

debian_root_remove() {
  rm -rf --one-file-system "$1"
}

debian_root_start() {
  local name=$1
  work=$(mktemp -d "/tmp/$name-$debian_root_release-XXXXXX")
  # The folder is known now, so the traps take its name as it stands.
  # shellcheck disable=SC2064
  trap "debian_root_remove '$work'" EXIT
  # shellcheck disable=SC2064
  trap "echo \"$name ($debian_root_release): failed at line \$LINENO\" >&2" ERR
  root=$work/root
  debian_root_make "$root"
}

in_root() {
  debian_root_run "$root" "$@"
}
