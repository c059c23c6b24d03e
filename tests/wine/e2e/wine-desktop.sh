# The desktop of the Windows end-to-end tests, sourced by each test script: a work folder cleaned
# up on exit, failure and wait helpers, Xvfb with openbox, the prefix kept for these runs
# (build-windows/wine-prefix-desktop, in the Chinese locale) with a Wine server attached to this
# display, and `drive`, which runs the driver program in that prefix.
#
# The sourcing script sets beforehand: kelvaro (the program), driver and wine_run.
readonly limit=${KELVARO_E2E_LIMIT:-60}  # seconds allowed for any one condition (Wine starts slowly)

dir=$(cd "$(dirname "$kelvaro")" && pwd)
while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
export KELVARO_WINEPREFIX=$dir/wine-prefix-desktop
source "$(dirname "${BASH_SOURCE[0]}")/../../../cmake/windows/wine-desktop-locale"
mkdir -p "$KELVARO_WINEPREFIX"

work=$(mktemp -d)
pids=()
cleanup() {
  WINEPREFIX=$KELVARO_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/kelvaro.log" ] && { echo "the program's output:" >&2; grep -v "^ELF\|^[[:space:]]*0000" "$work/kelvaro.log" | head -40 >&2; }
  [ -f "$work/service.log" ] && { echo "the service's log:" >&2; head -20 "$work/service.log" >&2; }
  [ -s "$work/openbox.log" ] && { echo "openbox's output:" >&2; tail -n 5 "$work/openbox.log" >&2; }
  [ -s "$work/xvfb.log" ] && { echo "Xvfb's output:" >&2; tail -n 5 "$work/xvfb.log" >&2; }
  exit 1
}
pass() { echo "ok (${SECONDS}s): $*"; }
poll_interval=0.1
source "$(dirname "${BASH_SOURCE[0]}")/../../support/waiting.sh"
drive() { "$wine_run" "$driver" "$@"; }

# The display, and a Wine server that attaches to it (none left from an earlier run).
source "$(dirname "${BASH_SOURCE[0]}")/../../support/x-display.sh"
start_x_display "$work/xvfb.log" || fail "Xvfb did not start"
export KELVARO_WINE_DISPLAY=$DISPLAY
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_until "openbox manages the screen" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'
WINEPREFIX=$KELVARO_WINEPREFIX wineserver -k >/dev/null 2>&1 || true
# Wine's session (its server and services) is up before the program starts: the driver's first
# run starts it, and finds no window.
! drive find || fail "a window of an earlier run is still there"

