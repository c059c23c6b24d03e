#!/usr/bin/env bash
# Runs a command as a client of a private weston compositor on its headless backend (no screen, no
# input devices): WAYLAND_DISPLAY names it and the toolkit is told to use Wayland. Exits 77
# (skipped) when weston is not installed; otherwise with the command's status.
#   with-weston.sh <command...>
set -uo pipefail
if ! command -v weston >/dev/null; then
  echo "SKIP: weston is not installed (scripts/install-deps installs it)"
  exit 77
fi
work=$(mktemp -d)
weston_pid=
cleanup() {
  [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 0700 "$XDG_RUNTIME_DIR"
socket=kelvaro-test
weston --backend=headless-backend.so --no-config --socket=$socket --width=1024 --height=768 \
  --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 1 200); do
  [ -S "$XDG_RUNTIME_DIR/$socket" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -S "$XDG_RUNTIME_DIR/$socket" ]; then
  echo "FAIL: weston did not start:" >&2
  cat "$work/weston.log" >&2
  exit 1
fi
unset DISPLAY
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
"$@"
