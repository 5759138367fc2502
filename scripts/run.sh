#!/usr/bin/env bash
# Builds the program and runs it under Wine (on Xvfb unless a display is given). Until the menu client is in
# the tree this runs the library's sample host (QvCefSdk.dll through its exports) on its local sample pages.
#   scripts/run.sh [--screenshot file.png] [--seconds N]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${VORN_BUILD_DIR:-$here/../build}
screenshot=""
seconds=0
while [ $# -gt 0 ]; do
  case "$1" in
    --screenshot) screenshot=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    *) echo "usage: $0 [--screenshot file.png] [--seconds N]" >&2; exit 2 ;;
  esac
done

"$here/bootstrap.sh"
"$here/configure.sh" "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target cef_sample
program="$build/samples/cef_sample/cef_sample.exe"
echo "run: the menu client is not built yet; running the library's sample host ($program)" >&2

if [ -z "$screenshot" ]; then
  args=()
  [ "$seconds" -gt 0 ] && args=(--quit-after="$seconds")
  exec "$here/wine-run.sh" "$program" "${args[@]}"
fi

# A screenshot: run for a while on the test display, capture the whole screen, then let the program close.
[ "$seconds" -gt 0 ] || seconds=12
xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  source "$here/xvfb.sh"
  start_private_xvfb
  trap 'kill $xvfb_pid 2>/dev/null' EXIT
fi
"$here/wine-run.sh" "$program" --quit-after="$seconds" &
runner=$!
sleep $(( seconds - 3 ))
import -window root "$screenshot"
wait $runner
echo "screenshot: $screenshot" >&2
