#!/usr/bin/env bash
# The README's ./run as a newcomer meets it without a display: the real script, run from the
# source tree, with a user's own proxy settings in the environment that must not divert it.
#   run-headless-test.sh <source root>
set -euo pipefail
root=$1
work=$(mktemp -d)
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
pass() { echo "ok (${SECONDS}s): $*"; }
source "$(dirname "$0")/processes.sh"
trap 'kill_tagged_processes; rm -rf "$work"' EXIT

hostile_proxies=(http_proxy=http://127.0.0.1:1 HTTP_PROXY=http://127.0.0.1:1
  https_proxy=http://127.0.0.1:1 ALL_PROXY=http://127.0.0.1:1 no_proxy='*' NO_PROXY='*')

# One number: the result line from the demo service, status 0, nothing left running.
status=0
run_front_door env -u DISPLAY -u WAYLAND_DISPLAY "${hostile_proxies[@]}" \
  "$root/run" --service-log "$work/service.log" 13800138000 || status=$?
[ "$status" -eq 0 ] || fail "status $status; stderr: $(cat "$work/stderr")"
line=$(cat "$work/stdout")
[[ "$line" =~ ^查询成功\ 中国移动；手机号归属地：北京北京！\ 余额：[0-9]+\.[0-9]{2}$ ]] ||
  fail "result line: $line"
grep -q "^GET http://[^ ]*/web/phone/baseInfo?type=3&number=13800138000 " "$work/service.log" ||
  fail "the demo service logged no baseInfo request: $(cat "$work/service.log")"
grep -q "no display" "$work/stderr" || fail "./run did not say why there is no window"
assert_nothing_left
pass "env -u DISPLAY ./run 13800138000 answers through the demo service: $line"

# Several numbers of every carrier: one line each, in order.
status=0
run_front_door env -u DISPLAY "$root/run" 13912345678 13012345678 18912345678 || status=$?
[ "$status" -eq 0 ] || fail "status $status; stderr: $(cat "$work/stderr")"
mapfile -t lines <"$work/stdout"
[ "${#lines[@]}" -eq 3 ] || fail "expected 3 lines: $(cat "$work/stdout")"
[[ "${lines[0]}" == *中国移动* && "${lines[1]}" == *中国联通* && "${lines[2]}" == *中国电信* ]] ||
  fail "carriers: $(cat "$work/stdout")"
assert_nothing_left
pass "three numbers, three carriers, in order"

# --no-demo leaves the user's proxy settings alone: here a closed port, so the request fails and
# kelvaro-query's status 1 comes through.
status=0
run_front_door env -u DISPLAY http_proxy=http://127.0.0.1:1 no_proxy= NO_PROXY= \
  "$root/run" --no-demo 13800138000 || status=$?
[ "$status" -eq 1 ] || fail "--no-demo: status $status, expected kelvaro-query's 1"
grep -q "could not be reached" "$work/stderr" || fail "--no-demo stderr: $(cat "$work/stderr")"
assert_nothing_left
pass "--no-demo asks the build's own address and passes the failure's status through"

# A demo service that cannot start is reported, with a non-zero status and no query.
status=0
run_front_door env -u DISPLAY "$root/run" --service-log "$work/no/such/folder/log" \
  13800138000 || status=$?
[ "$status" -ne 0 ] || fail "a demo service that cannot start gave status 0"
grep -q "demo lookup service" "$work/stderr" || fail "no reason given: $(cat "$work/stderr")"
[ ! -s "$work/stdout" ] || fail "a result line without a service: $(cat "$work/stdout")"
assert_nothing_left
pass "a demo service that cannot start: status $status, $(grep -A1 "^run: " "$work/stderr" | tr -s " \n" " ")"

# Usage errors.
status=0
run_front_door "$root/run" --no-such-option || status=$?
[ "$status" -eq 2 ] || fail "unknown option: status $status"
pass "an unknown option is a usage error (status 2)"
