#!/usr/bin/env bash
# The README's ./run as a newcomer meets it on a desktop: the real script, run from the source
# tree, on Xvfb with a window manager and a tray host. A number is typed into 编辑框1 and 按钮1
# clicked with xdotool; 标签3's text is read the way a screen reader reads it (the accessibility
# bus). Then ./run is ended each way a user ends it, and nothing it started may be left running.
#   run-window-test.sh <source root> <screenshot tool> <output folder>
set -euo pipefail
root=$1
screenshot_tool=$2
output=$3/e2e-screenshots
name=front-door
source "$root/app/tests/e2e/desktop.sh"
source "$(dirname "$0")/processes.sh"
trap 'kill_tagged_processes; cleanup' EXIT

readonly number=13800138000
readonly expected_line="查询成功 中国移动；手机号归属地：北京北京！ 余额：246.67"
readonly read_controls=$(dirname "$0")/read-controls.py

# ./run gives the program a private runtime folder when the desktop gives none.
unset XDG_RUNTIME_DIR
# A private session bus for the accessibility bus only (no tray watcher on it: the tray stays the
# X11 one tint2 hosts).
dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >"$work/dbus.log" 2>&1 &
pids+=($!)
wait_until "the session bus is up" test -s "$work/bus"
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# start_run: ./run in the background; sets run_pid and main (the window).
start_run() {
  : >"$work/service.log"
  # As a terminal runs a job: in a process group of its own (Ctrl+C reaches the whole group) and
  # with SIGINT not ignored (a script's background commands start with it ignored).
  KELVARO_FRONT_DOOR_TAG=$tag env --default-signal=INT setsid "$root/run" --service-log "$work/service.log" \
    >"$work/stdout" 2>"$work/stderr" </dev/null &
  run_pid=$!
  wait_until "MainWindow is shown" sh -c 'xdotool search --onlyvisible --name "^Kelvaro" | grep -q .'
  main=$(xdotool search --onlyvisible --name "^Kelvaro" | head -n 1)
}

# wait_for_run: waits for ./run to end and sets status to its exit status.
wait_for_run() {
  wait_until "./run ends" has_ended "$run_pid"
  status=0
  wait "$run_pid" || status=$?
}

# The process of the window program among ./run's.
program_pid() {
  local pid
  for pid in $(tagged_processes); do
    [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = kelvaro ] && echo "$pid"
  done
  return 0
}

label3_is() {
  "$read_controls" "$(program_pid)" | awk -F '\t' -v want="$1" \
    '$1 == "label" && $2 ~ /^24,64,/ && $3 == want {found = 1} END {exit !found}'
}

# --- a query through the window, then the close box ------------------------------------------
start_run
grep -qE "^GET http://[^ ]*/web/[0-9a-f]{32} HTTP/1.1" "$work/service.log" ||
  fail "no priming request reached the demo service: $(cat "$work/service.log")"
grep -q "^run: demo lookup service on 127\.0\.0\.1:[0-9]* " "$work/stderr" ||
  fail "./run did not say where the demo service is: $(cat "$work/stderr")"
grep -q "type a mobile number and press 查询" "$work/stderr" || fail "no hint: $(cat "$work/stderr")"
pass "./run started the demo service and the window; it said: $(tr '\n' ' ' <"$work/stderr")"

xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
read -r cx cy _ _ <<<"$(client_geometry "$main")"
xdotool mousemove --sync "$((cx + 140))" "$((cy + 32))" click 1  # 编辑框1
xdotool type --delay 30 "$number"
xdotool mousemove --sync "$((cx + 269))" "$((cy + 32))" click 1  # 按钮1
wait_until "the ubInfo request reaches the demo service" \
  grep -q "^GET [^ ]*/web/phone/ubInfo?type=3&number=$number&" "$work/service.log"
wait_until "标签3 shows \"$expected_line\"" label3_is "$expected_line"
pass "标签3 reads \"$expected_line\""

xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
xdotool key --clearmodifiers alt+F4
wait_for_run
[ "$status" -eq 0 ] || fail "closing the window: ./run status $status; $(cat "$work/stderr")"
assert_nothing_left
# What the program and the service print (after the build's own output) must be nothing but
# ./run's own lines.
unexpected=$(sed -n '/^run: demo lookup service/,$p' "$work/stderr" | grep -v '^run: ' || true)
[ -z "$unexpected" ] || fail "warnings on the terminal: $unexpected"
pass "the close box ends ./run with status 0, nothing left running, no warnings on the terminal"

# --- SIGTERM on ./run ---------------------------------------------------------------------------
start_run
kill -TERM "$run_pid"
wait_for_run
[ "$status" -eq 143 ] || fail "SIGTERM: ./run status $status"
assert_nothing_left
wait_until "the window is gone" sh -c '! xdotool search --name "^Kelvaro" | grep -q .'
pass "SIGTERM on ./run ends the program and the service (status $status)"

# --- Ctrl+C: SIGINT to ./run and everything in its process group --------------------------------
start_run
kill -INT -- "-$run_pid"
wait_for_run
[ "$status" -eq 130 ] || fail "SIGINT: ./run status $status"
assert_nothing_left
pass "SIGINT on ./run ends the program and the service (status $status)"

# --- the program crashing -----------------------------------------------------------------------
start_run
program=$(program_pid)
[ -n "$program" ] || fail "no kelvaro process among ./run's"
kill -SEGV "$program"
wait_for_run
[ "$status" -eq 139 ] || fail "a crashed program: ./run status $status"
assert_nothing_left
grep -q "ended by signal 11" "$work/stderr" || fail "the crash was not reported: $(cat "$work/stderr")"
pass "a crashing program: ./run passes its status through ($status) and stops the service"
