#!/usr/bin/env bash
# End-to-end test of kelvaro.exe under Wine on Xvfb with openbox: the program pointed at the demo
# lookup service (run natively, reached through http_proxy), the priming request made before the
# window shows, the window's outer frame, a number typed into 编辑框1 and "查询" clicked with
# xdotool, 标签3's text read with the platform's own calls (the driver program, in the same Wine
# prefix), the controls' fonts having glyphs for their Chinese texts, Enter and Esc doing
# nothing, dragging by the background and a label but not by the edit box or the button, and the
# close box ending the program with status 0.
#   query-e2e.sh <kelvaro.exe> <kelvaro-window-driver.exe> <demo service> <wine-run>
set -euo pipefail
kelvaro=$1
driver=$2
service=$3
wine_run=$4

readonly number=13800138000
readonly expected="查询成功 中国移动；手机号归属地：北京北京！ 余额：246.67"
source "$(dirname "$0")/wine-desktop.sh"

source "$(dirname "$0")/../../support/demo-service.sh"
start_demo_service "$service" || fail "no demo service"
pids+=("$service_pid")

http_proxy=http://127.0.0.1:$port no_proxy= NO_PROXY= "$wine_run" "$kelvaro" >"$work/kelvaro.log" 2>&1 &
program=$!
pids+=("$program")
wait_until "MainWindow is shown" drive find
grep -qE "^GET http://[^/]+/web/[0-9a-f]{32} HTTP/1.1" "$work/service.log" ||
  fail "no priming request before the window was shown: $(cat "$work/service.log")"
pass "the priming request reached the demo service before the window was shown"

{ read -r left top width height; read -r cx cy; } <<<"$(drive geometry)"
[ "$width $height" = "338 216" ] || fail "outer size ${width}x$height"
[ "$left $top" = "$(((1024 - 338) / 2)) $(((768 - 216) / 2))" ] || fail "placed at $left, $top"
pass "outer frame 338 x 216, centred at $left, $top"
text=$(drive text 30 70 | tr -d '\r')
[ "$text" = $'\n查询结果' ] || fail "标签3 before the query: $(printf %q "$text")"

# Type the number into 编辑框1 (62, 16; 160 x 32) and click 按钮1 (229, 16; 80 x 32).
xdotool mousemove --sync "$((cx + 140))" "$((cy + 32))" click 1
sleep 0.3
xdotool type --delay 30 "$number"
typed_is() { [ "$(drive text 140 32 | tr -d '\r')" = "$number" ]; }
wait_until "编辑框1 holds the number typed" typed_is
# Enter neither presses 按钮1 nor moves the focus; Esc closes nothing.
xdotool key Return Escape
sleep 1
drive find || fail "the window went after Enter and Esc"
text=$(drive text 30 70 | tr -d '\r')
[ "$text" = $'\n查询结果' ] || fail "标签3 after Enter: $(printf %q "$text")"
pass "Enter and Esc in 编辑框1 have no effect"
xdotool mousemove --sync "$((cx + 269))" "$((cy + 32))" click 1
result_is() { [ "$(drive text 30 70 | tr -d '\r')" = "$expected" ]; }
wait_until "标签3 shows the result line" result_is
pass "标签3 shows \"$expected\""

# The Chinese texts render: the fonts the controls draw with (标签3's own: 16 pixels, weight 400,
# no face named; the default GUI font for the others) have a glyph for every character of their
# texts, as the prefix resolves them. (In a Western locale, or without the CJK font, Wine gives
# them a face without CJK glyphs, and the texts show as boxes.)
face_covering() {  # face_covering <what> <x> <y> [<height> <weight>]: the face, when it covers all
  local what=$1 report face missing
  shift
  report=$(drive glyphs "$@" | tr -d '\r') || fail "$what: no font report: $report"
  face=$(sed -n 1p <<<"$report")
  missing=$(sed -n 2p <<<"$report")
  [ -n "$face" ] || fail "$what: the font has no face"
  [ -z "$missing" ] || fail "$what: the face $face has no glyph for \"$missing\""
  echo "$face"
}
face=$(face_covering "标签3 (16 pixels, weight 400)" 30 70 16 400)
pass "标签3's font ($face) has a glyph for every character of the result line"
face=$(face_covering "按钮1 (the default GUI font)" 269 32)
face_covering "标签1 (the default GUI font)" 100 145 >/dev/null
pass "the default GUI font ($face) has glyphs for 按钮1's and 标签1's texts"

# Dragging: a press on the background or on a label moves the window as the caption bar would;
# one on 编辑框1 or 按钮1 does not. Each drag moves the pointer by 50, 40 with the button down.
drag_from() {  # drag_from <client x> <client y>: the outer frame's "left top" afterwards
  { read -r left top _ _; read -r cx cy; } <<<"$(drive geometry)"
  xdotool mousemove --sync "$((cx + $1))" "$((cy + $2))" mousedown 1 sleep 0.3 \
    mousemove_relative --sync 40 30 sleep 0.3 mousemove_relative --sync 10 10 sleep 0.3 mouseup 1
  sleep 1
  drive geometry | head -n 1 | awk '{print $1, $2}'
}
for place in "5 55 background" "100 145 标签1"; do
  read -r x y what <<<"$place"
  { read -r left top _ _; } <<<"$(drive geometry)"
  moved=$(drag_from "$x" "$y")
  [ "$moved" = "$((left + 50)) $((top + 40))" ] || fail "a drag from the $what: $left $top -> $moved"
done
pass "dragging from the background and from a label moves the window"
for place in "140 32 编辑框1" "269 32 按钮1"; do
  read -r x y what <<<"$place"
  { read -r left top _ _; } <<<"$(drive geometry)"
  moved=$(drag_from "$x" "$y")
  [ "$moved" = "$left $top" ] || fail "a drag from $what moved the window: $left $top -> $moved"
done
pass "dragging from 编辑框1 or 按钮1 does not move it"

drive close
wait_until "the program ends" has_ended "$program"
status=0
wait "$program" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
pass "the close box ends the program with status 0"
