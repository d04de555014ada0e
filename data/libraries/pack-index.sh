#!/usr/bin/env bash
# Packs the library index from its text source.
#
#   pack-index.sh SOURCE WORK OUTPUT PACKER
#
# SOURCE: lines "section name integer" ('#' lines and empty lines skipped).
# Each integer is stored as 4 bytes, little-endian.
set -euo pipefail
source=$1
work=$2
output=$3
packer=$4

die() { echo "libraries: $*" >&2; exit 1; }

mkdir -p "$work/index"
manifest=$work/index/manifest.txt
: > "$manifest"
n=0
while read -r section name value rest; do
  case $section in ''|'#'*) continue ;; esac
  [ -n "$name" ] && [ -z "$rest" ] || die "$source: bad line: $section $name $value $rest"
  [[ $value =~ ^-?[0-9]+$ ]] || die "$source: not an integer: $value"
  file=$work/index/$n.int
  v=$(( value & 0xFFFFFFFF ))
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $(((v >> 8) & 255)) $(((v >> 16) & 255)) $(((v >> 24) & 255)))" > "$file"
  printf '%s\t%s\t%s\n' "$section" "$name" "$file" >> "$manifest"
  n=$((n + 1))
done < "$source"
rm -f "$output.tmp"
"$packer" pack "$output.tmp" "$manifest"
mv -f "$output.tmp" "$output"
