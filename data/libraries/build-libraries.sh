#!/usr/bin/env bash
# Compiles the Pascal unit of every library in this folder and packs it into
# its unit container Libs/<ID>.ecl: one section per device the index lists
# for the library, holding the eight records RELEASE_ANSI_ppuFile ...
# DEBUG_SHORT_oFile, and the section HEADER with the record Version (the
# Version of the library description, a 4-byte integer).
#
# A library with simulator scripts (<ID>.sim.txt: component texts of
# TSimObject, '#' lines are comments) also gets Libs/<ID>.sim: one section
# per listed device, one entry per object (named as the object), whose value
# is the object's lines as a comma text (every item in double quotes).
#
#   build-libraries.sh SOURCES WORK LIBS PACKER FPCWORK DEVICES
#
# FPCWORK is the tool-chain build's folder (its current/ holds the cross
# compiler and the run-time units); DEVICES the device list of the tool chain
# (device, controller unit, ...): each device's unit is compiled for its
# controller. A container is made again only when its inputs changed.
set -euo pipefail
sources=$1
work=$2
libs=$3
packer=$4
fpcwork=$5
devices=$6
prefix=arm-none-eabi-

die() { echo "libraries: $*" >&2; exit 1; }

ppc=$fpcwork/current/bin/ppcrossarm
units=$fpcwork/current/units
[ -x "$ppc" ] || die "no cross compiler in $fpcwork (the tool-chain build makes it)"
mkdir -p "$work" "$libs"

le32() { # le32 VALUE FILE
  local v=$(( $1 & 0xFFFFFFFF ))
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((v & 255)) $(((v >> 8) & 255)) $(((v >> 16) & 255)) $(((v >> 24) & 255)))" > "$2"
}

for dir in "$sources"/*/; do
  id=$(basename "$dir")
  description=$dir/$id.lib.txt
  [ -f "$description" ] || continue
  # The unit's file is named as the unit (and the library), so the object
  # file its .ppu names is the one the build unpacks beside it.
  unit=$dir/$id.pas
  [ -f "$unit" ] || die "$id has no Pascal unit $id.pas"
  version=$(sed -n "s/^  Version = '\([0-9]*\)'.*/\1/p" "$description" | head -n 1)
  [ -n "$version" ] || die "$description: no numeric Version"
  targets=$(awk -v id="$id" '$1 !~ /^#/ && $1 != "LIBRARY_TYPE" && $2 == id { print $1 }' "$sources/libinfos.txt")
  [ -n "$targets" ] || die "the index lists no device for $id"

  scripts=$dir/$id.sim.txt
  [ -f "$scripts" ] || scripts=

  key=$( {
    sha256sum "$ppc" "$unit" "$description" "$sources/libinfos.txt" "$devices" "$0" "$packer" $scripts
    ls -l "$units" | sha256sum
  } | sha256sum | cut -c1-16)
  out=$work/$id
  if [ -f "$out/key" ] && [ "$(cat "$out/key")" = "$key" ] && [ -f "$libs/$id.ecl" ] &&
     [ "$(cat "$out/ecl.sum")" = "$(sha256sum < "$libs/$id.ecl")" ] &&
     { [ -z "$scripts" ] || { [ -f "$libs/$id.sim" ] && [ "$(cat "$out/sim.sum")" = "$(sha256sum < "$libs/$id.sim")" ]; }; }; then
    continue
  fi
  rm -rf "$out"
  mkdir -p "$out"
  manifest=$out/manifest.txt
  : > "$manifest"
  for device in $targets; do
    controller=$(awk -v d="$device" '$1 == d { print $2 }' "$devices")
    [ -n "$controller" ] || die "$device (index of $id) is not a device of the tool chain"
    for variant in RELEASE_ANSI RELEASE_SHORT DEBUG_ANSI DEBUG_SHORT; do
      case $variant in
        RELEASE_*) opts=(-O2) ;;
        DEBUG_*) opts=(-O- -gw2) ;;
      esac
      case $variant in
        *_ANSI) opts+=(-Sh) ;;
      esac
      build=$out/$controller/$variant
      if [ ! -d "$build" ]; then
        mkdir -p "$build"
        # Compiled in the unit's own folder under its bare name: the debug
        # information names the source "$id.pas", which a session finds in
        # Libs/ of whatever folder the installation is in (gdb searches its
        # source path, the installation's Libs/ first, by that name).
        if ! (cd "$dir" && "$ppc" -n -Tembedded -Parm -Cparmv7m "-XP$prefix" "-Fu$units" -vew "-Wp$device" \
              "${opts[@]}" "-FU$build" "$id.pas") > "$build/log.txt" 2>&1; then
          cat "$build/log.txt" >&2
          die "$id did not compile for $device ($variant)"
        fi
      fi
      printf '%s\t%s_ppuFile\t%s\n' "$device" "$variant" "$build/$id.ppu" >> "$manifest"
      printf '%s\t%s_oFile\t%s\n' "$device" "$variant" "$build/$id.o" >> "$manifest"
    done
  done
  le32 "$version" "$out/version.int"
  printf 'HEADER\tVersion\t%s\n' "$out/version.int" >> "$manifest"
  rm -f "$libs/$id.ecl.tmp"
  "$packer" pack "$libs/$id.ecl.tmp" "$manifest"
  mv -f "$libs/$id.ecl.tmp" "$libs/$id.ecl"
  sha256sum < "$libs/$id.ecl" > "$out/ecl.sum"

  if [ -n "$scripts" ]; then
    sim=$out/sim
    mkdir -p "$sim"
    # One file per object: its component text, and the comma text of its lines.
    awk -v dir="$sim" '
      { sub(/\r$/, "") }
      /^[ \t]*#/ || /^[ \t]*$/ { next }
      /^object / {
        if (file != "") close(file)
        name = $2; sub(/:.*/, "", name)
        if (name == "" || seen[name]++) { print "libraries: object name \"" name "\" missing or repeated" > "/dev/stderr"; exit 1 }
        file = dir "/" name ".txt"; n++
        printf "" > file
      }
      file == "" { print "libraries: text before the first object" > "/dev/stderr"; exit 1 }
      { print > file }
      END { if (n == 0) { print "libraries: no object" > "/dev/stderr"; exit 1 } }
    ' "$scripts" || die "$scripts is not a list of objects"
    : > "$out/sim-manifest.txt"
    for text in "$sim"/*.txt; do
      case $text in *.comma.txt) continue ;; esac
      "$packer" check-component "$text" || die "$scripts: a script does not read"
      name=$(basename "$text" .txt)
      awk 'BEGIN { ORS = "" } { gsub(/"/, "\"\""); if (NR > 1) print ","; print "\"" $0 "\"" }' "$text" > "$sim/$name.comma.txt"
      for device in $targets; do
        printf '%s\t%s\t%s\n' "$device" "$name" "$sim/$name.comma.txt" >> "$out/sim-manifest.txt"
      done
    done
    rm -f "$libs/$id.sim.tmp"
    "$packer" pack "$libs/$id.sim.tmp" "$out/sim-manifest.txt"
    mv -f "$libs/$id.sim.tmp" "$libs/$id.sim"
    sha256sum < "$libs/$id.sim" > "$out/sim.sum"
    echo "libraries: packed Libs/$id.sim"
  else
    rm -f "$libs/$id.sim"
  fi
  echo "$key" > "$out/key"
  echo "libraries: packed Libs/$id.ecl"
done
