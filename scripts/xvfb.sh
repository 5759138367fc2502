# Sourced: start_private_xvfb [pid-file] starts an Xvfb on a free display number, exports DISPLAY and sets xvfb_pid.
# The display runs only once its pid is in xvfb_pid and the pid file, so a clean-up finds it whenever a signal
# comes, and it never runs when its caller ended first. It answers through a pipe: nothing is left on disk.
source "$(dirname "${BASH_SOURCE[0]}")/detach.sh"
start_private_xvfb() {
  local n=
  # With job control a background job leads a process group of its own: setsid would fork, and the pid would not
  # be the display's.
  local job_control=${-//[^m]/}
  set +m
  coproc VORN_XVFB {
    read -r _ || exit # the caller ended before it recorded the pid
    exec 7>&1
    exec_detached 7 -- Xvfb -displayfd 7 -screen 0 1920x1080x24 -nolisten tcp
  }
  [ -z "$job_control" ] || set -m
  xvfb_pid=$VORN_XVFB_PID
  if [ -z "${1:-}" ] || echo "$xvfb_pid" >"$1"; then
    # a display killed meanwhile must not take its caller down with SIGPIPE
    trap '' PIPE
    { echo start >&"${VORN_XVFB[1]}" && read -r -t 20 n <&"${VORN_XVFB[0]}"; } || n=
    trap - PIPE
  fi
  local fd
  for fd in "${VORN_XVFB[@]}"; do # -1 once bash has seen a failed display end
    [ "$fd" -lt 0 ] || eval "exec $fd>&-"
  done
  [ -n "$n" ] || { echo "Xvfb did not start" >&2; return 3; }
  export DISPLAY=:$n
}
