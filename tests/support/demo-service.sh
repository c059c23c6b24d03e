# Sourced by the test scripts that run the demo lookup service. The sourcing script defines
# `work` (a folder) beforehand.
#
# start_demo_service <kelvaro-demo-service> [options...]: starts the service on a free loopback
# port, its request log in $work/service.log, what it prints in $work/service.out and its errors
# in $work/service.err; sets `service_pid` and `port`. Returns non-zero, with the service's errors
# on stderr, when it is not listening within ten seconds.
start_demo_service() {
  local binary=$1 deadline
  shift
  "$binary" --port 0 --log "$work/service.log" "$@" >"$work/service.out" 2>"$work/service.err" &
  service_pid=$!
  deadline=$((SECONDS + 10))
  until grep -q "^listening on" "$work/service.out" 2>/dev/null; do
    if ! kill -0 "$service_pid" 2>/dev/null || ((SECONDS >= deadline)); then
      echo "the demo service did not start: $(cat "$work/service.err")" >&2
      return 1
    fi
    sleep 0.05
  done
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/service.out")
}
