#!/usr/bin/env bash
# The Debian package as a user gets it: made by CPack from this build, checked by lintian, unpacked
# into a temporary root (dpkg-deb -x), its files checked where desktops look for them, and its
# kelvaro-query run against the demo lookup service on loopback.
#   package-test.sh <build folder> <demo service>
set -euo pipefail
build=$1
service=$2
id=org.example.Kelvaro

for tool in cpack dpkg-deb lintian file desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/install-deps installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
service_pid=
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# --- the package ---------------------------------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(tail -20 "$work/cpack.log")"
deb=$(ls "$work"/package/*.deb)
echo "package: $(basename "$deb") ($(stat -c %s "$deb") bytes)"

lintian --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
! grep -q "^E: " "$work/lintian.log" || fail "lintian reports errors"

depends=$(dpkg-deb -f "$deb" Depends)
for wanted in "fonts-wqy-microhei |" "qt6-wayland" "qt6-qpa-plugins" "libqt6widgets6" \
  "libqt6dbus6" "libcurl4" "libicu"; do
  [[ "$depends" == *"$wanted"* ]] || fail "Depends lacks $wanted: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"

# --- the files -----------------------------------------------------------------------------------
for file in usr/bin/kelvaro usr/bin/kelvaro-query \
  usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
  usr/share/man/man1/kelvaro.1.gz usr/share/man/man1/kelvaro-query.1.gz \
  usr/share/doc/kelvaro/copyright usr/share/doc/kelvaro/changelog.gz; do
  [ -f "$root/$file" ] || fail "missing $file"
done
[ ! -e "$root/usr/bin/kelvaro-demo-service" ] || fail "the demo service is in the package"
for program in kelvaro kelvaro-query; do
  file "$root/usr/bin/$program" | grep -q ", stripped" || fail "$program is not stripped"
done
for side in 16 22 24 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${side}x${side}/apps/$id.png
  file "$icon" | grep -q "PNG image data, $side x $side," || fail "icon $side: $(file "$icon")"
done
grep -q "MIT License\|Permission is hereby granted" "$root/usr/share/doc/kelvaro/copyright" ||
  fail "the copyright file does not carry the licence"

desktop=$root/usr/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli"
# The entry starts the installed program, names the installed icon, and ties windows of X11
# class $id to itself.
[ "$(sed -n 's/^Exec=//p' "$desktop")" = kelvaro ] || fail "Exec"
[ "$(sed -n 's/^Icon=//p' "$desktop")" = "$id" ] || fail "Icon"
[ "$(sed -n 's/^StartupWMClass=//p' "$desktop")" = "$id" ] || fail "StartupWMClass"
grep -q "^Name\[zh_CN\]=" "$desktop" && grep -q "^Comment\[zh_CN\]=" "$desktop" ||
  fail "no Chinese name or comment"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
  "$root/usr/share/metainfo/$id.metainfo.xml" || fail "the metainfo does not launch the entry"

# --- the installed kelvaro-query against the demo service ----------------------------------------
source "$(dirname "$0")/../support/demo-service.sh"
start_demo_service "$service" || fail "no demo service"

out=$(http_proxy=http://127.0.0.1:$port no_proxy= NO_PROXY= "$root/usr/bin/kelvaro-query" \
  13800138000) || fail "the installed kelvaro-query failed: $out"
[ "$out" = "查询成功 中国移动；手机号归属地：北京北京！ 余额：246.67" ] || fail "answer: $out"
grep -q "lookup.kelvaro.invalid" "$work/service.log" ||
  fail "the demo service saw no request from the installed program"
echo "ok: the installed kelvaro-query answered: $out"
