#!/usr/bin/env bash
# Builds the program and runs it under Wine, on a private Xvfb display or on $DISPLAY when set, until it ends, for
# --seconds N, or until Ctrl-C, SIGTERM or a closed terminal. --screenshot takes a picture of the screen at the end
# (after 12 seconds unless --seconds says otherwise).
#   scripts/run.sh [--screenshot file.png] [--seconds N]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${VORN_BUILD_DIR:-$here/../build}
usage() { echo "usage: $0 [--screenshot file.png] [--seconds N]   (N: whole seconds, 1 or more)" >&2; exit 2; }
screenshot=""
seconds=0
while [ $# -gt 0 ]; do
  case "$1" in
    --screenshot) [ $# -ge 2 ] || usage; screenshot=$2; shift 2 ;;
    --seconds) [[ ${2:-} =~ ^[0-9]+$ ]] && [ "$2" -gt 0 ] || usage; seconds=$((10#$2)); shift 2 ;;
    *) usage ;;
  esac
done
[ -z "$screenshot" ] || [ "$seconds" -gt 0 ] || seconds=12

# The program: until the menu client is in the tree, the library's sample host on its local sample pages.
program_target=cef_sample
program=$build/samples/cef_sample/cef_sample.exe
program_args=()

"$here/bootstrap.sh"
"$here/configure.sh" "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "$program_target"
echo "run: the menu client is not built yet; running the library's sample host ($program)" >&2
echo "run: its logs go to $(dirname "$program")/log" >&2

source "$here/run-session.sh"
session_start
session_run "$seconds" "$screenshot" "$program" "${program_args[@]}"
