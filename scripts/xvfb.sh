# Sourced: start_private_xvfb starts an Xvfb on a free display number, exports DISPLAY and sets xvfb_pid.
start_private_xvfb() {
  local fifo n
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/vorn-display.XXXXXX")
  mkfifo "$fifo"
  # With job control a background job leads a process group of its own: setsid would fork, and $! would not be
  # the display.
  local job_control=${-//[^m]/}
  set +m
  setsid Xvfb -displayfd 7 -screen 0 1920x1080x24 -nolisten tcp 7>"$fifo" </dev/null >/dev/null 2>&1 9>&- 8>&- &
  xvfb_pid=$!
  [ -z "$job_control" ] || set -m
  read -r -t 20 n < "$fifo" || true
  rm -f "$fifo"
  [ -n "$n" ] || { echo "Xvfb did not start" >&2; return 3; }
  export DISPLAY=:$n
}
