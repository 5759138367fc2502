#!/usr/bin/env bash
# The run command as a user runs it, in the given build folder: --seconds 2 with a screenshot of its own
# display; without --seconds it runs until Ctrl-C or a closed terminal, then ends at once with that signal's status
# and leaves no Wine process, display, menu server or prefix behind, even when the signal comes twice. Its terminal
# shows the program's own output (the sample menu page's console line) and its display the main window with that
# page; no line of a sound driver searching for a card that this machine does not have. Wine manages no window on
# the run's own display, which has no window manager, and keeps its default on a display the user gives.
source "$(dirname "$0")/test-lib.sh"
run=$scripts/run.sh
export VORN_BUILD_DIR=$1
unset DISPLAY VORN_DISPLAY VORN_KEEP_PREFIX

timeout 180 "$run" --seconds 2 --screenshot "$work/shot.png" >"$work/log" 2>&1 ||
  fail "--seconds 2 (status $?, 124 when it did not end within 180 s): $(tail -n 5 "$work/log")"
[ "$(identify -format '%wx%h' "$work/shot.png")" = 1920x1080 ] || fail "no screenshot of the display"

descendants() { # pid
  local child
  for child in $(pgrep -P "$1"); do
    echo "$child"
    descendants "$child"
  done
}
descendant_running() { # awk condition on "pid command line": the run's processes that meet it
  for child in $(descendants "$pid"); do ps -o pid=,args= -p "$child"; done | awk "$1 { print \$1 }"
}
alive() { # pid; a zombie counts as ended
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $state != Z* ]]
}
processes_of_prefix() { # prefix: every process whose environment names it, wineserver included
  grep -lsz "^WINEPREFIX=$1\$" /proc/[0-9]*/environ | cut -d/ -f3 || true
}

start_run() { # sets pid, prefix and display
  "$run" >"$work/log" 2>&1 &
  pid=$!
  prefix=
  for _ in $(seq 600); do
    for child in $(descendants "$pid"); do
      if tr '\0' '\n' 2>/dev/null </proc/"$child"/cmdline | grep -q 'VornMenu\.exe$'; then
        prefix=$(tr '\0' '\n' 2>/dev/null </proc/"$child"/environ | sed -n 's/^WINEPREFIX=//p')
        display=$(tr '\0' '\n' 2>/dev/null </proc/"$child"/environ | sed -n 's/^DISPLAY=//p')
        [ -n "$prefix" ] && return
      fi
    done
    sleep 0.2
  done
  fail "the program did not start: $(tail -n 5 "$work/log")"
}
stop_run() { # signal [seconds]: the run ends at once, with the signal's status, and leaves no prefix or Wine
  # process behind; with seconds, the signal comes again that much later
  local start=$SECONDS rc=0
  kill -"$1" "$pid"
  [ -z "${2:-}" ] || { sleep "$2"; kill -"$1" "$pid" 2>/dev/null || true; }
  for _ in $(seq 100); do
    alive "$pid" || break
    sleep 0.1
  done
  ! alive "$pid" || fail "SIG$1: the run did not end within 10 s"
  wait "$pid" 2>/dev/null || rc=$?
  [ $rc -eq $((128 + $(kill -l "$1"))) ] || fail "SIG$1: the run ended with $rc"
  [ $((SECONDS - start)) -le 5 ] || fail "SIG$1: the run took $((SECONDS - start))s to end"
  for _ in $(seq 50); do
    if [ ! -e "$prefix" ] && [ -z "$(processes_of_prefix "$prefix")" ] && ! alive "${xvfb:-0}"; then break; fi
    sleep 0.1
  done
  [ ! -e "$prefix" ] || fail "SIG$1: the prefix was left behind"
  [ -z "$(processes_of_prefix "$prefix")" ] || fail "SIG$1: Wine processes were left running"
}
screen_pixel() { # x y: the colour on the run's display, #RRGGBB
  DISPLAY=$display import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n 1
}
main_page_shown() { # the middle of the screen, inside the main window, has the sample menu page's background
  local pixel
  for _ in $(seq 50); do
    pixel=$(screen_pixel 960 540)
    [ "$pixel" = "#1D2B45" ] && return 0
    sleep 0.2
  done
  fail "the main window does not show its menu page: the screen's middle is ${pixel:-unreadable}"
}
managed_setting() { # prefix; Wine's X11 setting "Managed" of the running program, empty when unset
  WINEPREFIX=$1 wine reg query 'HKCU\Software\Wine\X11 Driver' /v Managed 2>/dev/null |
    tr -d '\r' | awk '$1 == "Managed" { print $3 }'
}

# the program's own output: its renderer's line for the sample menu page's console message
page_line='console: "menu page loaded"'
set -m # so that the background run does not ignore SIGINT
# the signal, and how long after it it comes again (a closed terminal sends SIGHUP twice)
for stop in "INT 0.5" "HUP 0.1"; do
  start_run
  [ "$(managed_setting "$prefix")" = N ] || fail "Wine manages windows on the run's own display"
  xvfb=$(descendant_running '$2 ~ /(^|\/)Xvfb$/')
  [ -n "$xvfb" ] || fail "no display of its own"
  menu_server=$(descendant_running '/menu_server\.py/')
  [ -n "$menu_server" ] || fail "no menu server"
  # the main window has searched for its audio before its page loads
  for _ in $(seq 600); do
    grep -q "$page_line" "$work/log" && break
    sleep 0.2
  done
  grep -q "$page_line" "$work/log" || fail "no output of the program: $(tail -n 5 "$work/log")"
  main_page_shown
  sleep 2
  stop_run $stop
  ! alive "$xvfb" || fail "$stop: the display was left running"
  ! alive "$menu_server" || fail "$stop: the menu server was left running"
  ! grep -m 3 'ALSA' "$work/log" || fail "a sound driver wrote to the terminal"
done

source "$scripts/xvfb.sh"
xvfb_pid=
# set before the display starts: its pid is known before it runs
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
start_private_xvfb || fail "no display to give the run"
given_display=$xvfb_pid
xvfb=
start_run
[ -z "$(managed_setting "$prefix")" ] || fail "Wine manages no window on a display the user gave"
stop_run INT
# the given display is the caller's, and it ends when the caller ends it
kill "$given_display" 2>/dev/null || true
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] || break
  sleep 0.1
done
[ ! -e "/tmp/.X11-unix/X${DISPLAY#:}" ] || fail "the given display did not end"
echo "run_command_test: passed"
