# Sourced: exec_detached [fd...] -- command [args...] replaces this (sub)shell with the command, in a session of
# its own, its standard streams on /dev/null and every other descriptor closed but the given ones: what may outlive
# its caller must not hold the caller's files and pipes open (CTest's log and output pipe, a lock).
exec_detached() {
  local keep=" 0 1 2 " fd
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    keep+="$1 "
    shift
  done
  [ $# -gt 1 ] || { echo "usage: exec_detached [fd...] -- command [args...]" >&2; return 2; }
  shift
  exec </dev/null >/dev/null 2>&1
  for fd in /proc/"$BASHPID"/fd/*; do
    fd=${fd##*/}
    [[ $keep == *" $fd "* ]] || eval "exec $fd>&-"
  done
  exec setsid "$@"
}
