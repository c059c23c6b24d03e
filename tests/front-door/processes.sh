# Shared by the ./run tests: a tag put into the environment of every ./run they start, so that
# any process ./run leaves behind can be found afterwards whatever it became (every descendant
# inherits the environment). The sourcing script defines work (a folder) and fail beforehand.
tag=kelvaro-front-door-$$-$RANDOM

# The processes still running with this test's tag in their environment.
tagged_processes() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [ "$pid" != "$$" ] || continue
    if grep -qzx "KELVARO_FRONT_DOOR_TAG=$tag" "$environ" 2>/dev/null; then
      [ "$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)" = Z ] || echo "$pid"
    fi
  done
}

kill_tagged_processes() {
  local pid
  for pid in $(tagged_processes); do kill -KILL "$pid" 2>/dev/null || true; done
}

# run_front_door <command...>: runs it with the tag, output in $work/stdout and $work/stderr.
run_front_door() {
  KELVARO_FRONT_DOOR_TAG=$tag "$@" >"$work/stdout" 2>"$work/stderr" </dev/null
}

assert_nothing_left() {
  local left deadline=$((SECONDS + 5))
  # A process killed by ./run may take a moment to be reaped by its new parent.
  while left=$(tagged_processes) && [ -n "$left" ] && ((SECONDS < deadline)); do sleep 0.1; done
  [ -z "$left" ] || fail "left running after ./run ended: $(for p in $left; do
    tr '\0' ' ' <"/proc/$p/cmdline"
    echo
  done)"
}
