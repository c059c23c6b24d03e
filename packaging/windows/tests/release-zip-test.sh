#!/usr/bin/env bash
# The Windows release zip as a user gets it: unpacked into an empty folder outside the build, it
# holds the two programs and the README (CR LF line ends) in one folder and nothing else, the
# programs need no DLL beside them, and kelvaro-query.exe run from there under Wine answers from
# the demo lookup service (run natively, reached through http_proxy), then reports a failed
# request with status 1 once the service is gone.
#   release-zip-test.sh <kelvaro-windows-x86_64.zip> <demo service> <wine-run> <Wine prefix>
set -euo pipefail
zip=$1
service=$2
wine_run=$3
export KELVARO_WINEPREFIX=$4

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

mkdir "$work/unpacked"
unzip -q "$zip" -d "$work/unpacked" || fail "unzip could not unpack $zip"
folder=$work/unpacked/kelvaro-windows-x86_64
listing=$(cd "$work/unpacked" && find . -mindepth 1 | sort)
expected=$'./kelvaro-windows-x86_64\n./kelvaro-windows-x86_64/README.txt\n./kelvaro-windows-x86_64/kelvaro-query.exe\n./kelvaro-windows-x86_64/kelvaro.exe'
[ "$listing" = "$expected" ] || fail "the zip holds: $listing"
echo "ok: one folder with kelvaro.exe, kelvaro-query.exe and README.txt"

readme=$folder/README.txt
[ -s "$readme" ] || fail "README.txt is empty"
lines=$(wc -l <"$readme")
crlf=$(grep -c $'\r$' "$readme" || true)
[ "$lines" -eq "$crlf" ] || fail "README.txt: $crlf of $lines lines end in CR LF"
grep -q "kelvaro-query.exe" "$readme" || fail "README.txt does not describe kelvaro-query.exe"
echo "ok: README.txt, $lines lines, each ending in CR LF"

"$(dirname "$0")/../check-system-imports.sh" "$folder/kelvaro.exe" "$folder/kelvaro-query.exe" ||
  fail "a program needs a DLL beside it"

source "$(dirname "$0")/../../../tests/support/demo-service.sh"
start_demo_service "$service" || fail "no demo service"
export http_proxy=http://127.0.0.1:$port no_proxy= NO_PROXY=
cd "$folder"
status=0
out=$("$wine_run" ./kelvaro-query.exe 13800138000 | tr -d '\r') || status=$?
[ "$status" -eq 0 ] || fail "status $status, output: $out"
[ "$out" = "查询成功 中国移动；手机号归属地：北京北京！ 余额：246.67" ] || fail "answer: $out"
echo "ok: kelvaro-query.exe from the unpacked folder answers: $out"

kill "$service_pid"
wait "$service_pid" || true
service_pid=
status=0
out=$("$wine_run" ./kelvaro-query.exe 13800138000 2>/dev/null | tr -d '\r') || status=$?
[ "$status" -eq 1 ] || fail "with the service gone: status $status, output: $out"
echo "ok: with the service gone it ends with status 1"
