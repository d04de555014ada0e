#!/usr/bin/env bash
# Puts the tool chain that build-toolchain.sh made in WORK into the
# installation tree: the compiler and the GNU tools in Bin/, the unit
# containers in Libs/.
#
#   install-toolchain.sh WORK TREE PACKER SYSTEMUNITS
#
# PACKER is the velmora-data tool; SYSTEMUNITS the resource text naming the
# run-time units, one a line. Libs/System.ecl holds those units and every
# controller unit of devices.txt (records "ppuFile" and "oFile" in the unit's
# section); Libs/SysCfg.ecl holds the SysCfg unit of each device in its four
# variants (records "<VARIANT>_ppuFile" and "<VARIANT>_oFile" in the device's
# section). The containers are packed again only when what goes into them
# changed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
work=$1
tree=$2
packer=$3
systemunits=$4
cur=$work/current
prefix=arm-none-eabi-

die() { echo "fpc: $*" >&2; exit 1; }

[ -f "$cur/done" ] || die "no tool chain in $work (build-toolchain.sh makes it)"
bin=$tree/Bin
libs=$tree/Libs
mkdir -p "$bin" "$libs"

# Copies a file unless the target already has the same bytes.
install_file() { # install_file FROM TO
  if ! cmp -s "$1" "$2"; then
    cp "$1" "$2.tmp"
    mv -f "$2.tmp" "$2"
  fi
}

install_file "$cur/bin/ppcrossarm" "$bin/ppcrossarm"

# The GNU tools under the names the IDE checks for.
link_tool() { # link_tool NAME PROGRAM
  local target
  target=$(command -v "$2") || die "'$2' is missing (scripts/setup installs the packages)"
  [ "$(readlink "$bin/$1" 2>/dev/null)" = "$target" ] || ln -sfn "$target" "$bin/$1"
}
for tool in as ar ld objcopy objdump strip; do
  link_tool "$tool" "$prefix$tool"
done
link_tool gdb gdb-multiarch
link_tool openocd openocd

# The containers.
variants="RELEASE_ANSI RELEASE_SHORT DEBUG_ANSI DEBUG_SHORT"
stamp=$work/containers.stamp
units=$(tr -d '\r' < "$systemunits" | grep -v -E '^\s*$')
devices=$(grep -v -E '^\s*(#|$)' "$here/devices.txt")
packkey=$( {
  readlink "$cur"
  echo "$units"
  echo "$devices"
  sha256sum < "$packer"
} | sha256sum | cut -c1-16)
if [ -f "$stamp" ] && [ -f "$libs/System.ecl" ] && [ -f "$libs/SysCfg.ecl" ] &&
   [ "$(cat "$stamp")" = "$packkey $(cat "$libs/System.ecl" "$libs/SysCfg.ecl" | sha256sum | cut -c1-16)" ]; then
  exit 0
fi

manifests=$work/manifests
mkdir -p "$manifests"
{
  controllers=$(echo "$devices" | awk '{print $2}' | sort -u)
  for unit in $units $controllers; do
    [ -f "$cur/units/$unit.ppu" ] || die "SYSTEMUNITS or devices.txt names $unit, which the run-time build did not make"
    printf '%s\tppuFile\t%s\n' "$unit" "$cur/units/$unit.ppu"
    if [ -f "$cur/units/$unit.o" ]; then
      printf '%s\toFile\t%s\n' "$unit" "$cur/units/$unit.o"
    fi
  done
} > "$manifests/System.txt"
echo "$devices" | while read -r device unit family _; do
  for variant in $variants; do
    dir=$cur/syscfg/$family-$unit/$variant
    [ -f "$dir/SysCfg.ppu" ] || die "no SysCfg unit for $device ($dir)"
    printf '%s\t%s_ppuFile\t%s\n' "$device" "$variant" "$dir/SysCfg.ppu"
    if [ -f "$dir/SysCfg.o" ]; then
      printf '%s\t%s_oFile\t%s\n' "$device" "$variant" "$dir/SysCfg.o"
    fi
  done
done > "$manifests/SysCfg.txt"

for container in System SysCfg; do
  rm -f "$libs/$container.ecl.tmp"
  "$packer" pack "$libs/$container.ecl.tmp" "$manifests/$container.txt"
  mv -f "$libs/$container.ecl.tmp" "$libs/$container.ecl"
done
echo "$packkey $(cat "$libs/System.ecl" "$libs/SysCfg.ecl" | sha256sum | cut -c1-16)" > "$stamp"
echo "fpc: packed Libs/System.ecl and Libs/SysCfg.ecl"
