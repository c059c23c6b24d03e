# Waiting helpers for the end-to-end test scripts; source this file.
# The sourcing script defines fail <message> (which exits) and sets $limit, the seconds a
# wait_until may take; $poll_interval (seconds, default 0.05) is how often it looks.

# wait_until <what> <command...>: runs the command until it succeeds, for at most $limit seconds.
wait_until() {
  local what=$1
  shift
  local deadline=$((SECONDS + limit))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || fail "timed out waiting until $what"
    sleep "${poll_interval:-0.05}"
  done
}

# True once the process has ended (it may still wait to be reaped).
has_ended() {
  local state
  state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null || true)
  [ -z "$state" ] || [ "$state" = "Z" ]
}
