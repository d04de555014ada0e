#!/usr/bin/env bash
# Builds the ARM cross compiler from Debian's Free Pascal sources with our
# patch, its run-time units for ARMv7-M (with our controller units), the
# stock compiler for comparisons, and the SysCfg units of every device family.
# The results are kept under WORK/cache/<key>, where the key is a hash of every
# input, and WORK/current points at the entry in use: a second run with the
# same inputs only checks the key.
#
#   build-toolchain.sh WORK
#
# Prints what it builds; on a failure shows the end of the failing step's log.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
work=$1
fpcsrc=${VELMORA_FPCSRC:-/usr/share/fpcsrc/3.2.2}
msgfile=${VELMORA_FPC_MSG:-$(ls /usr/lib/*/fpc/3.2.2/msg/errore.msg 2>/dev/null | head -n 1)}
prefix=arm-none-eabi-

die() { echo "fpc: $*" >&2; exit 1; }

for tool in fpc fpcmake make patch ${prefix}as ${prefix}ld ${prefix}objcopy sha256sum; do
  command -v "$tool" >/dev/null || die "'$tool' is missing (scripts/setup installs the packages)"
done
[ -d "$fpcsrc/compiler" ] && [ -d "$fpcsrc/rtl" ] || die "no Free Pascal sources in $fpcsrc (package fpc-source-3.2.2)"
[ -n "$msgfile" ] && [ -f "$msgfile" ] || die "no compiler message file errore.msg (package fp-compiler)"

versions() {
  dpkg-query -W -f='${Package} ${Version}\n' fpc-source-3.2.2 fp-compiler-3.2.2 binutils-arm-none-eabi 2>/dev/null ||
    echo "fpc-source $(fpc -iV)"
}

# The key: our sources, this script and the versions of what we build from.
key=$( {
  versions
  cd "$here"
  find velmora-fpc.patch build-toolchain.sh devices.txt rtl units syscfg -type f | LC_ALL=C sort | xargs sha256sum
} | sha256sum | cut -c1-16)

cache=$work/cache/$key
if [ -f "$cache/done" ]; then
  ln -sfn "cache/$key" "$work/current"
  echo "fpc: tool chain up to date ($key)"
  exit 0
fi

start=$(date +%s%N)
rm -rf "$cache"
mkdir -p "$cache/logs"
logs=$cache/logs
versions > "$cache/versions.txt"
echo "fpc: building the ARM cross compiler from $(grep fpc-source "$cache/versions.txt") ($key)"

# Reproducible compiler binaries: the version string carries the build date.
SOURCE_DATE_EPOCH=$(stat -c %Y "$fpcsrc/compiler/version.pas")
export SOURCE_DATE_EPOCH

run() { # run LOGNAME COMMAND...: runs a step, showing its log when it fails
  local log=$logs/$1.log; shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    die "step failed: $* (log: $log)"
  fi
}

# A source tree with the four things Debian's package leaves out.
prepare_tree() { # prepare_tree DIR
  local dir=$1
  mkdir -p "$dir"
  cp -r "$fpcsrc/compiler" "$fpcsrc/rtl" "$dir/"
  chmod -R u+w "$dir"
  mkdir -p "$dir/compiler/msg"
  cp "$msgfile" "$dir/compiler/msg/errore.msg"
  printf 'CPUNAMES=arm math set\nCPUINCNAMES=$(addsuffix .inc,$(CPUNAMES))\n' > "$dir/rtl/arm/makefile.cpu"
  cat > "$dir/rtl/embedded/system.cfg" <<'EOF'
-Sf-
-SfTEXTIO
-SfFILEIO
-SfHEAP
-SfEXITCODE
#ifdef CPUARM
-SfSOFTFPU
-SfCLASSES
-SfEXCEPTIONS
-SfANSISTRINGS
-SfRTTI
-SfWIDESTRINGS
-SfDYNARRAYS
-SfTHREADING
-SfVARIANTS
-SfOBJECTS
-SfCOMMANDARGS
-SfRANDOM
-SfRESOURCES
#endif CPUARM
EOF
}

build_compiler() { # build_compiler TREE EXENAME
  (cd "$1/compiler" && fpcmake -Tall -w)
  make -C "$1/compiler" compiler PPC_TARGET=arm EXENAME="$2" OPT="-O2 -Xs"
}

src=$cache/src
stocksrc=$cache/stock-src
prepare_tree "$src"
if ! patch -d "$src" -p1 --batch --forward --no-backup-if-mismatch -r - \
      < "$here/velmora-fpc.patch" > "$logs/patch.log" 2>&1; then
  cat "$logs/patch.log" >&2
  die "velmora-fpc.patch does not apply to $(grep fpc-source "$cache/versions.txt")"
fi
cp "$here"/rtl/*.pp "$src/rtl/embedded/arm/"

# The patched and the stock compiler build side by side.
prepare_tree "$stocksrc"
run compiler build_compiler "$src" ppcrossarm &
pid_patched=$!
run stock-compiler build_compiler "$stocksrc" ppcrossarm &
pid_stock=$!
wait $pid_patched || die "the patched compiler did not build"
wait $pid_stock || die "the stock compiler did not build"

mkdir -p "$cache/bin" "$cache/stock"
cp "$src/compiler/ppcrossarm" "$cache/bin/ppcrossarm"
cp "$stocksrc/compiler/ppcrossarm" "$cache/stock/ppcrossarm"
ppc=$cache/bin/ppcrossarm

# Run-time units for ARMv7-M.
(cd "$src/rtl/embedded" && fpcmake -Tall -w) > "$logs/fpcmake-rtl.log" 2>&1
run rtl make -C "$src/rtl/embedded" -j "$(nproc)" all CPU_TARGET=arm OS_TARGET=embedded \
  SUBARCH=armv7m FPC="$ppc" BINUTILSPREFIX=$prefix
mkdir -p "$cache/units"
cp "$src"/rtl/units/arm-embedded/*.ppu "$src"/rtl/units/arm-embedded/*.o "$cache/units/"

# Our own run-time units (GlobalTypes, used by every new program) beside them.
for unit in "$here"/units/*.pas; do
  run "unit-$(basename "$unit" .pas)" "$ppc" -n -Tembedded -Parm -Cparmv7m "-XP$prefix" -O2 \
    "-Fu$cache/units" "-FU$cache/units" -vew "$unit"
done

# SysCfg: one unit per family, built against the controller unit of the family
# variant, in the four variants the build chooses from.
common=(-n -Tembedded -Parm -Cparmv7m "-XP$prefix" "-Fu$cache/units" -vew)
syscfg_jobs=$cache/syscfg-jobs.txt
: > "$syscfg_jobs"
grep -v -E '^\s*(#|$)' "$here/devices.txt" | while read -r device unit family defines; do
  group=$family-$unit
  [ -f "$here/syscfg/$family/SysCfg.pas" ] || die "no SysCfg unit for family $family"
  grep -q "^$group " "$syscfg_jobs" 2>/dev/null && continue
  echo "$group $device $family ${defines:-}" >> "$syscfg_jobs"
done
build_syscfg() { # build_syscfg GROUP DEVICE FAMILY [DEFINE]
  local group=$1 device=$2 family=$3 define=${4:-} variant opts out
  for variant in RELEASE_ANSI RELEASE_SHORT DEBUG_ANSI DEBUG_SHORT; do
    case $variant in
      RELEASE_*) opts=(-O2) ;;
      DEBUG_*) opts=(-O- -gw2) ;;
    esac
    case $variant in
      *_ANSI) opts+=(-Sh) ;;
    esac
    [ -n "$define" ] && opts+=("-d$define")
    out=$cache/syscfg/$group/$variant
    mkdir -p "$out"
    "$ppc" "${common[@]}" "-Wp$device" "${opts[@]}" "-FU$out" \
      "$here/syscfg/$family/SysCfg.pas" || return 1
  done
}
while read -r group device family define; do
  run "syscfg-$group" build_syscfg "$group" "$device" "$family" "$define" &
done < "$syscfg_jobs"
wait_all=0
for job in $(jobs -p); do wait "$job" || wait_all=1; done
[ $wait_all -eq 0 ] || die "a SysCfg unit did not build"

rm -rf "$src" "$stocksrc"
# Keep only the entry in use.
for old in "$work"/cache/*; do
  [ "$old" = "$cache" ] || rm -rf "$old"
done
touch "$cache/done"
ln -sfn "cache/$key" "$work/current"
elapsed=$(( ($(date +%s%N) - start) / 100000000 ))
echo "fpc: tool chain built in $((elapsed / 10)).$((elapsed % 10)) s"
