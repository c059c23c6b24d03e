# Sourced by the scripts that need an X server of their own (the end-to-end tests, the benchmarks,
# the Windows build's desktop runner). The sourcing script defines `work` (a folder) and `pids`
# (an array of processes it ends on exit) beforehand.
#
# start_x_display <log file> [WIDTHxHEIGHT]: starts Xvfb on a display of its own, exports DISPLAY
# and adds the server to pids; returns non-zero when no server could be started.
#
# Why not Xvfb's -displayfd alone: it hands out the lowest free display number, so scripts running
# side by side take a number again the moment another's server ends, and the ending server, as it
# cleans up, can remove the new one's socket; its clients then cannot connect (seen as "could not
# connect to display" and window managers that never come up). A number drawn from a wide range is
# practically never reused at once; one that is in use makes Xvfb fail at once, and another is
# drawn. -displayfd still tells when the server is ready.
start_x_display() {
  local xvfb_log=$1 xvfb_size=${2:-1024x768} xvfb_attempt xvfb_number xvfb_pid xvfb_deadline
  for xvfb_attempt in 1 2 3 4 5 6 7 8; do
    xvfb_number=$((1000 + RANDOM % 30000))
    rm -f "$work/x-display"
    Xvfb ":$xvfb_number" -displayfd 3 -screen 0 "${xvfb_size}x24" -nolisten tcp \
      3>"$work/x-display" >>"$xvfb_log" 2>&1 &
    xvfb_pid=$!
    xvfb_deadline=$((SECONDS + 30))
    until [ -s "$work/x-display" ] || ! kill -0 "$xvfb_pid" 2>/dev/null || ((SECONDS >= xvfb_deadline)); do
      sleep 0.05
    done
    if [ -s "$work/x-display" ]; then
      pids+=("$xvfb_pid")
      export DISPLAY=:$xvfb_number
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  done
  echo "no X server could be started (attempt $xvfb_attempt): $(tail -n 3 "$xvfb_log")" >&2
  return 1
}
