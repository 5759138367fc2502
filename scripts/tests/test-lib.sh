# Sourced by the script tests: $scripts (the folder of the scripts under test), a scratch folder $work removed
# at exit, and fail.
set -euo pipefail
scripts=$(cd "$(dirname "${BASH_SOURCE[1]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
