#!/usr/bin/env bash
# Fetches Debian's lua5.1 source package into .deps/lua5.1 (once; later runs reuse it).
# A private deb-src list is used, so the system's apt configuration stays untouched.
# The mirror is the one the system's own apt sources use for Debian.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
dest="$top/.deps/lua5.1"
if ls "$dest"/lua5.1_*.orig.tar.gz >/dev/null 2>&1; then
  echo "fetch-lua-source: present in $dest"
  exit 0
fi

# The Debian mirror and suite the system installs from.
mirror=""
suite=""
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  uri=$(awk '/^URIs:/ {print $2; exit}' "$f")
  suites=$(awk '/^Suites:/ {print $2; exit}' "$f")
  case "$uri" in */debian) mirror=$uri; suite=$suites; break ;; esac
done
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
  read -r mirror suite < <(awk '$1 == "deb" && $2 ~ /\/debian\/?$/ {print $2, $3; exit}' /etc/apt/sources.list || true)
fi
if [ -z "$mirror" ]; then
  echo "fetch-lua-source: no Debian mirror found in the apt sources" >&2
  exit 1
fi
suite=${suite:-bookworm}

apt_dir="$top/.deps/apt"
mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$dest"
cat > "$apt_dir/sources/debian-src.sources" <<SRC
Types: deb-src
URIs: $mirror
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC

apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources"
          -o "Dir::State::Lists=$apt_dir/lists" -o Debug::NoLocking=1)
apt-get "${apt_opts[@]}" update -q
(cd "$dest" && apt-get "${apt_opts[@]}" source --download-only lua5.1)
ls "$dest"
