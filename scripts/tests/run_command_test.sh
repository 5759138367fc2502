#!/usr/bin/env bash
# The run command as a user runs it, in the given build folder: --seconds 2 with a screenshot of its own
# display; without --seconds it runs until Ctrl-C or a closed terminal, then ends at once with that signal's status
# and leaves no Wine process, display, menu server or prefix behind, even when a signal of another kind comes while
# it cleans up. Its terminal shows the program's own output (the sample menu page's console line) and its display the
# main window with that page; no line of a sound driver searching for a card that this machine does not have. Wine
# manages no window on the run's own display, which has no window manager, and keeps its default on a display the
# user gives.
source "$(dirname "$0")/test-lib.sh"
run=$scripts/run.sh
export VORN_BUILD_DIR=$1
unset DISPLAY VORN_DISPLAY VORN_KEEP_PREFIX STUB_HOLD_STOP
# A run without --seconds lasts until it is stopped: its end "at once" is judged against a hang, as are the waits
# that only bring a run to its moment, however slow the machine.
at_once=60 hang=120
# The runner's clean-up begins with `wineserver -k`: with STUB_HOLD_STOP, a stand-in on PATH holds it there until
# the test releases it or ends, so that a second signal comes while the run cleans up. Everything else goes to
# Wine's own.
real_wineserver=$(command -v wineserver)
mkdir -p "$work/bin"
cat >"$work/bin/wineserver" <<STUB
#!/bin/bash
if [ "\${1:-}" = -k ] && [ -n "\${STUB_HOLD_STOP:-}" ]; then
  : >"\$STUB_HOLD_STOP.stopping"
  for _ in \$(seq 3000); do [ ! -e "\$STUB_HOLD_STOP.release" ] && [ -d "$work" ] || break; sleep 0.1; done
fi
exec $real_wineserver "\$@"
STUB
chmod +x "$work/bin/wineserver"
export PATH=$work/bin:$PATH
hold=$work/hold
pid= xvfb= menu_server= xvfb_pid=
end_test() { # on every path: what a failed check left running of a run, the display given to it, the scratch folder;
  # nothing that was seen to end, since its pid may be another process's by now
  local p
  for p in $pid $xvfb_pid; do ! job_running "$p" || kill "$p" 2>/dev/null || true; done
  for p in $menu_server $xvfb; do ! alive "$p" || kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap end_test EXIT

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
  local deadline=$((SECONDS + hang))
  while [ $SECONDS -lt $deadline ]; do
    job_running "$pid" || fail "the run ended before its program started: $(tail -n 5 "$work/log")"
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
stop_run() { # signal [signal]: the run ends at once, with the first signal's status, and leaves no prefix, Wine
  # process, display of its own or menu server behind; the second signal comes while the clean-up is held (the run
  # was started with STUB_HOLD_STOP=$hold)
  local what="SIG$1${2:+, then SIG$2 during the clean-up}" start=$SECONDS rc=0 deadline
  job_running "$pid" || fail "$what: the run ended before the signal"
  kill -"$1" "$pid"
  if [ -n "${2:-}" ]; then
    deadline=$((SECONDS + hang))
    until [ -e "$hold.stopping" ]; do
      [ $SECONDS -lt $deadline ] || fail "$what: no clean-up began within ${hang} s"
      sleep 0.05
    done
    [ $((SECONDS - start)) -le $at_once ] || fail "$what: its clean-up began after $((SECONDS - start))s"
    job_running "$pid" || fail "$what: the run ended while its clean-up was held"
    kill -"$2" "$pid"
    : >"$hold.release"
    start=$SECONDS
  fi
  deadline=$((SECONDS + hang))
  while alive "$pid"; do
    [ $SECONDS -lt $deadline ] || fail "$what: the run did not end within ${hang} s"
    sleep 0.1
  done
  wait "$pid" 2>/dev/null || rc=$?
  pid=
  [ $rc -eq $((128 + $(kill -l "$1"))) ] || fail "$what: the run ended with $rc"
  [ $((SECONDS - start)) -le $at_once ] || fail "$what: the run took $((SECONDS - start))s to end"
  deadline=$((SECONDS + hang))
  while [ -e "$prefix" ] || [ -n "$(processes_of_prefix "$prefix")" ] || alive "${xvfb:-0}" || alive "$menu_server"
  do
    [ $SECONDS -lt $deadline ] || break
    sleep 0.1
  done
  [ ! -e "$prefix" ] || fail "$what: the prefix was left behind"
  [ -z "$(processes_of_prefix "$prefix")" ] || fail "$what: Wine processes were left running"
  ! alive "${xvfb:-0}" || fail "$what: the display was left running"
  ! alive "$menu_server" || fail "$what: the menu server was left running"
  xvfb= menu_server=
}
screen_pixel() { # x y: the colour on the run's display, #RRGGBB
  DISPLAY=$display import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -o '#[0-9A-F]\{6\}' | head -n 1
}
main_page_shown() { # the middle of the screen, inside the main window, has the sample menu page's background
  local pixel deadline=$((SECONDS + hang))
  while [ $SECONDS -lt $deadline ]; do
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
# the signal, and the one that comes while the run cleans up: Ctrl-C, then a closed terminal; a closed terminal,
# then a kill
for stop in "INT HUP" "HUP TERM"; do
  rm -f "$hold".*
  export STUB_HOLD_STOP=$hold
  start_run
  unset STUB_HOLD_STOP
  [ "$(managed_setting "$prefix")" = N ] || fail "Wine manages windows on the run's own display"
  xvfb=$(descendant_running '$2 ~ /(^|\/)Xvfb$/')
  [ -n "$xvfb" ] || fail "no display of its own"
  menu_server=$(descendant_running '/menu_server\.py/')
  [ -n "$menu_server" ] || fail "no menu server"
  # the main window has searched for its audio before its page loads
  deadline=$((SECONDS + hang))
  until grep -q "$page_line" "$work/log" || [ $SECONDS -ge $deadline ]; do
    sleep 0.2
  done
  grep -q "$page_line" "$work/log" || fail "no output of the program: $(tail -n 5 "$work/log")"
  main_page_shown
  sleep 2
  stop_run $stop
  ! grep -m 3 'ALSA' "$work/log" || fail "a sound driver wrote to the terminal"
done

# the exit's clean-up is in place before the display starts: its pid is known before it runs
source "$scripts/xvfb.sh"
start_private_xvfb || fail "no display to give the run"
given_display=$xvfb_pid
xvfb=
start_run
[ -z "$(managed_setting "$prefix")" ] || fail "Wine manages no window on a display the user gave"
menu_server=$(descendant_running '/menu_server\.py/')
[ -n "$menu_server" ] || fail "no menu server on the given display"
stop_run INT
# The given display is the caller's: the run leaves it running, and it ends when the caller ends it. Judged by its
# process, a job of this shell, since a display number let go is taken at once by a display of a test beside this one.
job_running "$given_display" || fail "the run ended the display it was given"
kill "$given_display"
deadline=$((SECONDS + hang))
while job_running "$given_display" && [ $SECONDS -lt $deadline ]; do
  sleep 0.1
done
! job_running "$given_display" || fail "the given display did not end"
echo "run_command_test: passed"
