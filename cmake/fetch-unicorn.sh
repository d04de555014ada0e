#!/usr/bin/env bash
# Fetches Unicorn's development package of another Debian suite (with the
# library package it depends on) into DEST, with apt's own client and a
# private configuration: the machine's /etc/apt stays as it is. The archive is
# the one the machine's own apt sources name for its Debian release; only the
# suite differs.
#   fetch-unicorn.sh DEST SUITE
# Leaves DEST/root/usr/{include,lib} and prints the package version; exit
# status 1 with a reason on standard error when anything fails.
set -euo pipefail
dest=$1
suite=$2

fail() { echo "fetch-unicorn: $*" >&2; exit 1; }
command -v apt-get >/dev/null || fail "apt-get is missing"
command -v dpkg-deb >/dev/null || fail "dpkg-deb is missing"

codename=$( (. /etc/os-release && echo "${VERSION_CODENAME:-}") )
[ -n "$codename" ] || fail "no release code name in /etc/os-release"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
[ -f "$keyring" ] || fail "$keyring is missing (package debian-archive-keyring)"

# The address of the archive that serves the machine's own release, from the
# one-line and the deb822 source files.
archive=""
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  archive=$(awk -v c="$codename" '$1 == "deb" {
      i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
      if ($(i + 1) == c) { print $i; exit } }' "$f")
  [ -n "$archive" ] && break
done
if [ -z "$archive" ]; then
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    archive=$(awk -v c="$codename" '
      function flush() { if (deb && uris != "" && (" " suites " ") ~ (" " c " ")) { split(uris, u, " "); print u[1]; found = 1; exit } }
      /^[ \t]*$/ { flush(); deb = 0; uris = ""; suites = ""; next }
      /^Types:/ { deb = ($0 ~ /[ \t]deb([ \t]|$)/) }
      /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
      /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
      END { if (!found) flush() }' "$f")
    [ -n "$archive" ] && break
  done
fi
[ -n "$archive" ] || fail "no apt source names an archive for $codename"

work=$dest/apt
rm -rf "$work" "$dest/root" "$dest/debs"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$dest/debs" "$dest/root"
echo "deb [signed-by=$keyring] $archive $suite main" >"$work/sources.list"
apt=(-o Dir::Etc::sourcelist="$work/sources.list" -o Dir::Etc::sourceparts=-
     -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache"
     -o Acquire::Languages=none -o Acquire::Retries=0 -o Acquire::http::Timeout=30
     -o APT::Sandbox::User=root -q)
apt-get "${apt[@]}" update >"$work/update.log" 2>&1 || fail "apt-get update of $suite failed: $(tail -n 3 "$work/update.log")"
download() {
  (cd "$dest/debs" && apt-get "${apt[@]}" download "$@") >>"$work/download.log" 2>&1 \
    || fail "apt-get download $* failed: $(tail -n 3 "$work/download.log")"
}
download libunicorn-dev
dev=$(ls "$dest"/debs/libunicorn-dev_*.deb)
# The library package it depends on (its name changes between releases).
library=$(dpkg-deb -f "$dev" Depends | tr ',' '\n' | sed -n 's/^ *\(libunicorn[^ ]*\).*/\1/p' | head -n 1)
[ -n "$library" ] || fail "libunicorn-dev names no library package"
download "$library"
for deb in "$dest"/debs/*.deb; do
  dpkg-deb -x "$deb" "$dest/root"
done
dpkg-deb -f "$dev" Version
