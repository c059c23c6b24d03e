#!/usr/bin/env bash
# One tray icon at a time on a desktop with both kinds of notification area: tint2's X11 one
# (XEmbed) and a D-Bus panel (StatusNotifierWatcher) that comes and goes. The icon is in tint2
# while no D-Bus panel is there, leaves it once a D-Bus panel that appeared later has taken the
# item, and comes back when that panel quits.
#   tray-switch-e2e.sh <kelvaro> <fake panel> <screenshot tool> <output folder>
set -euo pipefail
kelvaro=$1
fake_panel=$2
screenshot_tool=$3
output=$4
name=tray-switch

for tool in dbus-daemon Xvfb openbox tint2 xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/install-deps installs it)"
    exit 77
  fi
done
source "$(dirname "$0")/../../app/tests/e2e/desktop.sh"

dbus-daemon --session --nofork --print-address=1 >"$work/bus" 2>"$work/bus.log" &
pids+=($!)
wait_until "the private session bus is up" test -s "$work/bus"
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus")

# tint2 reports each icon it embeds ("add_icon: <window>, pid <pid>") and removes.
icons_added() { grep -c "add_icon: .*pid $program," "$work/tint2.log" || true; }
last_icon() { sed -n "s/.*add_icon: \([0-9][0-9]*\) .*pid $program,.*/\1/p" "$work/tint2.log" | tail -n 1; }
icon_removed() { grep -q "remove_icon: $1 " "$work/tint2.log"; }
icon_count_is() { [ "$(icons_added)" -eq "$1" ]; }

http_proxy=http://127.0.0.1:9 no_proxy= NO_PROXY= "$kelvaro" >"$work/program.log" 2>&1 &
program=$!
pids+=($program)
wait_until "the icon is in tint2's notification area" icon_count_is 1
first=$(last_icon)
pass "no D-Bus panel: the icon is in the X11 notification area"

"$fake_panel" >"$work/panel.out" 2>"$work/panel.log" &
panel=$!
pids+=($panel)
wait_until "the item registers with the D-Bus panel" \
  grep -q "^registered org.kde.StatusNotifierItem-$program-" "$work/panel.out"
wait_until "the icon leaves tint2" icon_removed "$first"
sleep 0.5
icon_count_is 1 || fail "the icon came back to tint2 while the D-Bus panel is there"
pass "D-Bus panel appeared: the item registered with it, the X11 icon left"

kill "$panel"
wait "$panel" 2>/dev/null || true
wait_until "the icon returns to tint2" icon_count_is 2
pass "D-Bus panel quit: the icon is back in the X11 notification area"

main=$(xdotool search --onlyvisible --name "Orvelle" | head -n 1)
[ -n "$main" ] || fail "the window is not visible"
xdotool windowactivate --sync "$main" >/dev/null 2>&1 || true
xdotool key --clearmodifiers alt+F4
wait_until "the program ends" has_ended "$program"
status=0
wait "$program" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"
pass "closed with status 0"
