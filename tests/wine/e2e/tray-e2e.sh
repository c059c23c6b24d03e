#!/usr/bin/env bash
# End-to-end test of kelvaro.exe's tray icon under Wine on Xvfb with openbox and a tint2 panel
# whose notification area hosts the icon: a left click, a double click and a right click hide the
# window, the menu opens right-aligned at the cursor, its "显示" shows the window again, and
# "关闭" ends the program with status 0 and the icon gone. The window's visibility is read with
# the platform's own calls (the driver program).
#   tray-e2e.sh <kelvaro.exe> <kelvaro-window-driver.exe> <wine-run> <tint2rc>
set -euo pipefail
kelvaro=$1
driver=$2
wine_run=$3
tint2rc=$4
source "$(dirname "$0")/wine-desktop.sh"

tint2 -c "$tint2rc" >"$work/tint2.log" 2>&1 &
pids+=($!)
wait_until "the tint2 notification area is up" grep -q "systray started" "$work/tint2.log"

# No service is needed: the priming request fails at once and the window shows all the same.
http_proxy=http://127.0.0.1:9 no_proxy= NO_PROXY= "$wine_run" "$kelvaro" >"$work/kelvaro.log" 2>&1 &
program=$!
pids+=("$program")
wait_until "MainWindow is shown" drive find

# The icon: the window tint2's notification area embeds.
tray_icon() {
  local panel
  for panel in $(xdotool search --classname '^tint2$'); do
    xwininfo -children -id "$panel" | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'
  done | head -n 1
}
icon_present() { [ -n "$(tray_icon)" ]; }
wait_until "the tray icon is in the notification area" icon_present
# The panel embeds the icon's window, then maps, sizes and places it: a click before that is lost.
# The icon is clicked once it is shown and stays where it is over a few tenths of a second.
icon_place() {  # "x y" of the icon's centre; fails while it is not viewable
  xwininfo -id "$(tray_icon)" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} /Map State:/ {state=$NF}
    END {if (state != "IsViewable" || w < 2 || h < 2) exit 1; print x + int(w / 2), y + int(h / 2)}'
}
icon_settled() {
  local before after
  before=$(icon_place) || return 1
  sleep 0.3
  after=$(icon_place) || return 1
  [ "$before" = "$after" ]
}
wait_until "the tray icon is shown at a settled place" icon_settled
read -r ix iy <<<"$(icon_place)"

is_hidden() { ! drive find && drive geometry; }
is_shown() { drive find; }
# The popup menu: the program's unnamed top-level window that is mapped (one Wine keeps from an
# earlier menu, or any other unmapped one, does not count), "width height left top".
popup_menu() {
  local id
  for id in $(xwininfo -root -children | awk '/\(has no name\): \("kelvaro.exe"/ {print $1}'); do
    xwininfo -id "$id" 2>/dev/null | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
      /Width:/ {w=$NF} /Height:/ {h=$NF} /Map State:/ {state=$NF}
      END {if (state == "IsViewable") print w, h, x, y}'
  done | head -n 1
}
menu_open() { [ -n "$(popup_menu)" ]; }
choose() {  # choose <item number>: right-click the icon, then click that item of the popup menu
  # (Without --sync: the pointer may already be there, and --sync would wait for a move.)
  xdotool mousemove "$ix" "$iy" sleep 0.2 click 3
  wait_until "the popup menu opens" menu_open
  # Any tray event hides the window, the right click too (before the menu opens).
  wait_until "the window is hidden while the tray menu is open" is_hidden
  read -r mw mh mx my <<<"$(popup_menu)"
  # Right-aligned at the cursor: its right edge at the cursor's x - 5, its top at y - 5.
  [ "$((mx + mw)) $my" = "$((ix - 5)) $((iy - 5))" ] ||
    fail "menu at $mx, $my ($mw x $mh), the cursor at $ix, $iy"
  # Two items of equal height between the borders.
  xdotool mousemove --sync "$((mx + mw / 2))" "$((my + (2 * $1 - 1) * mh / 4))" click 1
}

# The first click: Wine's icon window may take clicks only a while after the panel has shown it,
# and a click before that is lost. A left click does nothing but hide the window, so it is given
# again, a few seconds apart, until the window is hidden.
within() {  # within <seconds> <command...>: whether the command succeeds within that time
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
clicks=0
until is_hidden >/dev/null 2>&1; do
  ((clicks * 5 < limit)) || fail "timed out waiting until a left click hides the window ($clicks clicks)"
  # (Without --sync: from the second click on the pointer is already there.)
  xdotool mousemove "$ix" "$iy" sleep 0.2 click 1
  clicks=$((clicks + 1))
  within 5 is_hidden || true
done
pass "a left click on the icon hides the window (clicks given: $clicks)"
choose 1
wait_until "显示 shows the window" is_shown
pass "the menu, right-aligned at the cursor: 显示 shows the window"
choose 1
wait_until "显示 shows the window" is_shown
pass "a right click on the icon hides the shown window, and 显示 shows it again"
xdotool mousemove --sync "$ix" "$iy" click --repeat 2 --delay 80 1
wait_until "a double click hides the window" is_hidden
pass "a double click on the icon hides the window"

choose 2
wait_until "the program ends" has_ended "$program"
status=0
wait "$program" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
pass "the menu's 关闭 ends the program with status 0"
wait_until "the tray icon is gone" sh -c "! xwininfo -children -id $(xdotool search --classname '^tint2$' | head -n 1) | grep -q '^ *0x'"
pass "the tray icon is gone"
