#!/usr/bin/env bash
# kelvaro.exe as built: GUI subsystem (no console window), the icon (AppIcon's one image), the
# group icon and the version resources, and no DLL needed beside it: it imports only the system's
# own libraries, the compiler's runtime being linked in.
#   check-program.sh <kelvaro.exe> <version> <AppIcon.ico>
set -euo pipefail
program=$1
version=$2
icon=$3
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
headers=$(x86_64-w64-mingw32-objdump -p "$program")

grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$headers" || fail "not a GUI-subsystem program"
echo "ok: GUI subsystem"

# The resource types at the top level of the resource directory: 3 icon, 14 group icon, 16 version.
types=$(sed -n '/The .rsrc Resource Directory section/,/Resources start/p' <<<"$headers" |
  sed -n 's/^[0-9a-f]\{3\}   Entry: ID: 0x\([0-9a-f]*\),.*/\1/p')
for type in 000003 00000e 000010; do
  grep -qx "$type" <<<"$types" || fail "resource type 0x$type missing (have: $types)"
done
echo "ok: icon, group icon and version resources"

# The one icon image is AppIcon's: the leaf under the icon type has the image's byte size.
image_size=$(od -An -tu4 -j14 -N4 "$icon" | tr -d ' ')
icon_leaf=$(sed -n '/The .rsrc Resource Directory section/,/Resources start/p' <<<"$headers" |
  awk '/^[0-9a-f]+   Entry: ID: 0x000003,/ {inside=1; next}
       /^[0-9a-f]+   Entry:/ {inside=0}
       inside && /Leaf:/ {sub(/.*Size: 0x/, ""); sub(/,.*/, ""); print; exit}')
[ -n "$icon_leaf" ] || fail "no icon image in the resources"
[ "$((16#$icon_leaf))" -eq "$image_size" ] ||
  fail "icon image of $((16#$icon_leaf)) bytes, AppIcon's is $image_size"
echo "ok: the icon is AppIcon's image ($image_size bytes)"

wide=$(strings -el "$program")
grep -qx "$version" <<<"$wide" || fail "version $version not in the version resource"
grep -qx "kelvaro.exe" <<<"$wide" || fail "original file name not in the version resource"
echo "ok: version $version"

"$(dirname "$0")/../check-system-imports.sh" "$program" || fail "needs a DLL beside it"
