#!/bin/sh
# A stand-in for Bin/fpcvexa in the build tests. It records how it was run
# and what the build had unpacked, then behaves as the files beside it say:
#   stub-output.txt  printed to standard output as it is
#   stub-hex.txt     copied as <program>.hex into the -FE folder (else the
#                    program's folder)
#   stub-sleep       seconds to wait before printing (its process id is in
#                    stub-pid.txt meanwhile)
#   stub-exit        its exit code (0 without the file)
#   stub-signal      the signal it ends itself by, at the very end
# Like the real compiler it writes <program>.bin beside the HEX file.
# The units the build unpacked are in the folder of the first -Fu option.
bin=$(cd "$(dirname "$0")" && pwd)
libs=
for a in "$@"; do
  case $a in -Fu*) libs=${a#-Fu}; break ;; esac
done
printf '%s\n' "$libs" > "$bin/stub-unitdir.txt"
printf '%s\n' "$@" > "$bin/stub-args.txt"
pwd > "$bin/stub-cwd.txt"
(cd "$libs" && ls -1 | LC_ALL=C sort) > "$bin/stub-libs.txt"
: > "$bin/stub-units.txt"
for f in "$libs"/*.ppu "$libs"/*.o; do
  [ -f "$f" ] && printf '%s=%s\n' "$(basename "$f")" "$(cat "$f")" >> "$bin/stub-units.txt"
done
out=
for a in "$@"; do
  case $a in -FE*) out=${a#-FE} ;; esac
  program=$a
done
[ -f "SysInit.tps" ] && cp SysInit.tps "$bin/stub-sysinit.txt"
if [ -f "$bin/stub-sleep" ]; then
  seconds=$(cat "$bin/stub-sleep")
  echo $$ > "$bin/stub-pid.txt"
  sleep "$seconds"
fi
[ -f "$bin/stub-output.txt" ] && cat "$bin/stub-output.txt"
if [ -f "$bin/stub-hex.txt" ]; then
  [ -n "$out" ] || out=$(dirname "$program")
  cp "$bin/stub-hex.txt" "$out/$(basename "$program" .tps).hex"
  printf 'binary image' > "$out/$(basename "$program" .tps).bin"
fi
[ -f "$bin/stub-signal" ] && kill -"$(cat "$bin/stub-signal")" $$
[ -f "$bin/stub-exit" ] && exit "$(cat "$bin/stub-exit")"
exit 0
