#!/usr/bin/env bash
# The program as a native Wayland client with real input: weston's X11 backend inside Xvfb, with
# its kiosk shell, which centres the fixed-size window, so that its controls are at known places.
# xdotool drives weston's seat. The program starts, answers a query from the demo lookup service
# typed and clicked in, survives its minimize button, and ends with status 0 from its close
# button. A Wayland protocol error would end it with status 1.
#   wayland-e2e.sh <kelvaro> <demo service> <screenshot tool> <output folder>
set -euo pipefail
program=$1
service=$2
screenshot_tool=$3
output=$4

for tool in weston Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/install-deps installs it)"
    exit 77
  fi
done

readonly limit=20
readonly screen_width=1024 screen_height=768 outer_width=338 outer_height=216 caption=30
work=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  mkdir -p "$output"
  "$screenshot_tool" "$output/wayland-e2e-failure.png" 2>/dev/null &&
    echo "screen at the failure: $output/wayland-e2e-failure.png" >&2
  echo "--- program:" >&2
  cat "$work/program.log" >&2 || true
  echo "--- weston:" >&2
  tail -20 "$work/weston.log" >&2 || true
  exit 1
}
source "$(dirname "${BASH_SOURCE[0]}")/../support/waiting.sh"

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"

source "$(dirname "$0")/../support/x-display.sh"
start_x_display "$work/xvfb.log" "${screen_width}x${screen_height}" || fail "Xvfb did not start"

weston --backend=x11-backend.so --shell=kiosk-shell.so --no-config --socket=kelvaro-e2e \
  --width=$screen_width --height=$screen_height --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
wait_until "weston listens" test -S "$XDG_RUNTIME_DIR/kelvaro-e2e"

source "$(dirname "$0")/../support/demo-service.sh"
start_demo_service "$service" || fail "no demo service"
pids+=("$service_pid")

# Wayland only: no X display and no session bus for the program.
env -u DISPLAY WAYLAND_DISPLAY=kelvaro-e2e QT_QPA_PLATFORM=wayland \
  DBUS_SESSION_BUS_ADDRESS=disabled: http_proxy=http://127.0.0.1:$port no_proxy= NO_PROXY= \
  "$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
wait_until "the priming request arrives" grep -q "GET http://lookup.kelvaro.invalid/web/" \
  "$work/service.log"
sleep 1  # the window is shown once the priming request has ended

# The kiosk shell centres the window; places inside it are the client area's plus the caption bar.
left=$(((screen_width - outer_width) / 2))
top=$(((screen_height - outer_height) / 2))
at() { echo "$((left + $1)) $((top + $2))"; }
click() {
  # shellcheck disable=SC2046
  xdotool mousemove $(at "$1" "$2") click 1
}

# Minimize (a kiosk shell keeps the window where it is): the program goes on.
click $((outer_width - 4 - 22 - 4 - 11)) 15
sleep 1
has_ended "$program_pid" && fail "the minimize button ended the program"

# 编辑框1 at 62,16 (160 x 32), 按钮1 at 229,16 (80 x 32), below the caption bar.
click $((62 + 80)) $((caption + 16 + 16))
sleep 0.3
xdotool type --delay 40 13800138000
click $((229 + 40)) $((caption + 16 + 16))
wait_until "the query reaches the service" \
  grep -q "GET http://lookup.kelvaro.invalid/web/phone/ubInfo?.*13800138000" "$work/service.log"
sleep 1
mkdir -p "$output"
"$screenshot_tool" "$output/wayland-answered.png" "$left" "$top" "$outer_width" "$outer_height" ||
  true
has_ended "$program_pid" && fail "the program ended during the query"

# The close button ends the program with status 0. weston's X11 backend now and then drops a
# click that arrives with the pointer's move; the click is given again (closing twice is harmless)
# until the program has ended or the time allowed is out.
deadline=$((SECONDS + limit))
until has_ended "$program_pid"; do
  ((SECONDS < deadline)) || fail "timed out waiting until the program ends after its close button"
  click $((outer_width - 4 - 11)) 15
  for _ in $(seq 1 40); do has_ended "$program_pid" && break; sleep 0.05; done
done
status=0
wait "$program_pid" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
echo "ok (${SECONDS}s): started, answered a query, minimized, closed with status 0 on Wayland"
