# Sourced by the script tests: $scripts (the folder of the scripts under test), a scratch folder $work removed
# at exit, fail and job_running.
set -euo pipefail
scripts=$(cd "$(dirname "${BASH_SOURCE[1]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
job_running() { # pid: a job of this shell that has not ended. Once bash has reaped an ended job its pid may be
  # another process's, so only a job it still lists as running, and that is no zombie, may be signalled.
  local job state
  for job in $(jobs -rp); do
    [ "$job" = "$1" ] || continue
    state=$(ps -o stat= -p "$1") && [[ $state != Z* ]]
    return
  done
  return 1
}
