# Sourced by the run command: runs a Windows program through wine-run.sh on a private Xvfb display (or on $DISPLAY
# when set) until it ends, for a given time or until stopped, with an optional screenshot at the end. Ctrl-C,
# SIGTERM and a closed terminal end it at once; everything it started is stopped and cleaned up.
#   session_start                               display and signal handling, first
#   session_run SECONDS SHOT program.exe [args] SECONDS 0: until the program ends; SHOT "" for none
# What the caller starts in the background meanwhile (a local server, say) is stopped at the end too.
if ((BASH_VERSINFO[0] * 100 + BASH_VERSINFO[1] < 501)); then # wait -n -p
  echo "run: needs bash 5.1 or newer; this is bash $BASH_VERSION" >&2
  exit 2
fi
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
session_runner=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-run.sh
xvfb_pid=

session_stop() { # every background job, recorded or not, newest first (the runner cleans up its Wine), then the
  # display
  local jobs i
  jobs=($(jobs -p))
  for ((i = ${#jobs[@]} - 1; i >= 0; i--)); do
    [ "${jobs[i]}" = "$xvfb_pid" ] || { kill -TERM "${jobs[i]}" 2>/dev/null && wait "${jobs[i]}" 2>/dev/null; } || true
  done
  # a display that ended already changes nothing
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null; } || true
  xvfb_pid=
}

session_end() { # exit code; a signal
  # Further signals are ignored until the clean-up is done, by what it starts too, and the first one's code stays.
  trap '' INT TERM HUP
  set +e
  echo "run: stopping" >&2 2>/dev/null
  session_stop
  exit "$1"
}

session_start() {
  trap 'session_end 130' INT
  trap 'session_end 143' TERM
  trap 'session_end 129' HUP
  trap 'session_stop' EXIT
  if [ -z "${DISPLAY:-}" ]; then
    start_private_xvfb || exit 3
  fi
  echo "run: on display $DISPLAY; Ctrl-C ends the run" >&2
}

session_run() { # seconds screenshot program.exe [args...]
  local seconds=$1 shot=$2 runner timer ended rc=0
  shift 2
  # the run ends when asked to, not after the runner's default time-out
  VORN_DISPLAY=$DISPLAY VORN_TIMEOUT=$((seconds > 0 ? seconds + 120 : 366 * 24 * 3600)) "$session_runner" "$@" &
  runner=$!
  if [ "$seconds" -eq 0 ]; then
    wait "$runner" || rc=$?
    return $rc
  fi
  sleep "$seconds" &
  timer=$!
  wait -n -p ended "$runner" "$timer" || rc=$?
  if [ "$ended" = "$runner" ]; then
    echo "run: the program ended (exit $rc) before its ${seconds}s were up" >&2
    return $((rc == 0 ? 1 : rc))
  fi
  rc=0
  if [ -n "$shot" ]; then
    import -window root "$shot" && echo "run: screenshot in $shot" >&2 || rc=$?
  fi
  session_stop
  return $rc
}
