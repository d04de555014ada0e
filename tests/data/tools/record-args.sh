#!/bin/sh
# Stand-in external tool: writes each argument after the first on a line of
# its own into the file named by the first, then renames it into place.
out="$1"
shift
for a in "$@"; do printf '[%s]\n' "$a"; done > "$out.part"
mv "$out.part" "$out"
