#!/usr/bin/env bash
# Builds the program and runs it under Wine, on a private Xvfb display or on $DISPLAY when set, until it ends, for
# --seconds N, or until Ctrl-C, SIGTERM or a closed terminal. --screenshot takes a picture of the screen at the end
# (after 12 seconds unless --seconds says otherwise).
#   scripts/run.sh [--screenshot file.png] [--seconds N]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/run-session.sh"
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

# The program: the menu client as a cafe PC runs it, its settings pointing at a local sample menu server. It runs
# from a copy of the built folder kept up to date, with the dispatch module's sample reply file beside the module:
# the tests copy the built folder and must not find that file in it.
program_target=VornMenu
built_folder=$build/client/VornMenu
program_folder=$build/client/run-program
program=$program_folder/VornMenu.exe
program_args=()
samples=$here/../samples
menu_pages=$samples/menu
# the menu service's port is fixed (8048); a loopback address of this run's own keeps it apart from others
menu_server=127.0.48.$((RANDOM % 200 + 2))

"$here/bootstrap.sh"
"$here/configure.sh" "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "$program_target"
# files a run in progress still uses are replaced, never written over
mkdir -p "$program_folder"
cp -a -u --remove-destination "$built_folder/." "$samples/dispatch/QV_DispatchModule.json" "$program_folder/"
echo "run: the menu client ($program) on the sample menu server http://$menu_server:8048/" >&2
echo "run: its logs go to $(dirname "$program")/log" >&2

# The run's own Wine prefix, set up before the program starts: the cafe's settings. Like every prefix it has no
# sound driver (the client's audio switch finds no device, as on a seat without sound) and no window management,
# which only the private display lacks: a display the user gives has a window manager, so Wine's default is back.
setup=$build/client/run-settings.sh
[ -z "${DISPLAY:-}" ] || restore_window_management="wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f"
cat >"$setup" <<SETUP
${restore_window_management:-}
wine reg add 'HKLM\SOFTWARE\Halvern Network\quelmar' /v ServerIpAddress /t REG_SZ /d $menu_server /f
wine reg add 'HKLM\SOFTWARE\Halvern Network\quelmar' /v NetbarId /t REG_SZ /d 1 /f
wine reg add 'HKLM\SOFTWARE\Halvern Network\quelmar' /v ShowPcName /t REG_DWORD /d 1 /f
wine reg add 'HKLM\SOFTWARE\Halvern Network\quelmar' /v PreFix /t REG_SZ /d 'PC ' /f
# the cafe's notice, where the client looks for it inside this run's prefix
notice_dir="\$WINEPREFIX/drive_c/Program Files (x86)/Vorn/appdata"
mkdir -p "\$notice_dir" && cp '$here/../samples/notice/notice.json' "\$notice_dir/"
SETUP
export VORN_WINE_SETUP=$setup

session_start
python3 "$samples/menu_server.py" "$menu_server" 8048 "$menu_pages" >/dev/null 2>&1 &
session_run "$seconds" "$screenshot" "$program" "${program_args[@]}"
