#!/usr/bin/env bash
# Packs Libs/Registers.ecl of the installation tree: the DeviceRegisters unit
# of every device whose definition is in the tree's McuDefs/, generated from
# that definition (velmora-data register-unit) and compiled with the cross
# compiler that build-toolchain.sh made in WORK, in the release and the debug
# variant (records "RELEASE_ppuFile", "DEBUG_ppuFile" and "DEBUG_oFile" in the
# device's section; a unit without code has no release object file). The
# container is made again only when the compiler, the definitions or the
# generator changed.
#
#   build-registers.sh WORK TREE PACKER
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
work=$1
tree=$2
packer=$3
cur=$work/current
prefix=arm-none-eabi-

die() { echo "fpc: $*" >&2; exit 1; }

[ -f "$cur/done" ] || die "no tool chain in $work (build-toolchain.sh makes it)"
container=$tree/Libs/Registers.ecl
stamp=$work/registers.stamp
key=$( {
  readlink "$cur"
  sha256sum < "$packer"
  sha256sum < "$here/build-registers.sh"
  for def in "$tree"/McuDefs/*.def; do
    echo "$(basename "$def") $(sha256sum < "$def")"
  done
} | sha256sum | cut -c1-16)
if [ -f "$stamp" ] && [ -f "$container" ] &&
   [ "$(cat "$stamp")" = "$key $(sha256sum < "$container" | cut -c1-16)" ]; then
  exit 0
fi

out=$work/registers
rm -rf "$out"
mkdir -p "$out"
build_device() { # build_device DEVICE: the unit's source and its two variants
  local device=$1 dir=$out/$1 variant opts
  mkdir -p "$dir"
  "$packer" register-unit "$tree/McuDefs/$device.def" "$device" "$dir/DeviceRegisters.pas" || return 1
  for variant in RELEASE DEBUG; do
    case $variant in
      RELEASE) opts=(-O2) ;;
      DEBUG) opts=(-O- -gw2) ;;
    esac
    mkdir -p "$dir/$variant"
    if ! "$cur/bin/ppcrossarm" -n -Tembedded -Parm -Cparmv7m "-XP$prefix" "-Fu$cur/units" "-FU$dir/$variant" \
         "-Wp$device" "${opts[@]}" -vew "$dir/DeviceRegisters.pas" > "$dir/$variant.log" 2>&1; then
      cat "$dir/$variant.log" >&2
      echo "fpc: the DeviceRegisters unit of $device does not compile ($dir)" >&2
      return 1
    fi
  done
}
export -f build_device
export out tree packer cur prefix
devices=$(cd "$tree/McuDefs" && ls -1 *.def | sed 's/\.def$//' | LC_ALL=C sort)
[ -n "$devices" ] || die "no device definitions in $tree/McuDefs"
echo "$devices" | xargs -P 8 -I{} bash -c 'build_device "$1"' _ {} || die "a DeviceRegisters unit did not build"

manifest=$out/Registers.txt
for device in $devices; do
  for variant in RELEASE DEBUG; do
    dir=$out/$device/$variant
    [ -f "$dir/DeviceRegisters.ppu" ] || die "no DeviceRegisters unit for $device ($dir)"
    printf '%s\t%s_ppuFile\t%s\n' "$device" "$variant" "$dir/DeviceRegisters.ppu"
    if [ -f "$dir/DeviceRegisters.o" ]; then
      printf '%s\t%s_oFile\t%s\n' "$device" "$variant" "$dir/DeviceRegisters.o"
    fi
  done
done > "$manifest"
rm -f "$container.tmp"
"$packer" pack "$container.tmp" "$manifest"
mv -f "$container.tmp" "$container"
echo "$key $(sha256sum < "$container" | cut -c1-16)" > "$stamp"
echo "fpc: packed Libs/Registers.ecl ($(echo "$devices" | wc -l) devices)"
