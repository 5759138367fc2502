#!/usr/bin/env bash
# wine-run.sh with stand-ins for wine, wineboot and wineserver (a real Xvfb): a display of its own whatever
# DISPLAY says, which like the watchdog and the Wine server holds none of its caller's descriptors; nothing left
# behind after a time-out, a signal at any point (its own traps, with the watchdog held), further signals during
# the clean-up, a signal to the whole group or a kill of the whole process tree, by the runner or by the run
# command's session over it, also while it waits for another run's template; a template per Wine version, kept only
# when it was made in full, also under job control, and never changed by what a program writes.
source "$(dirname "$0")/test-lib.sh"
runner=$scripts/wine-run.sh
real_xvfb=$(command -v Xvfb) || fail "no Xvfb"
mkdir -p "$work/bin" "$work/pids" "$work/tmp"
mkfifo "$work/hold" # never written: a stand-in that reads it waits at a point of the run, for a signal to come
export PATH=$work/bin:$PATH VORN_WINE_CACHE=$work/cache STUB_PIDS=$work/pids STUB_WINE_VERSION=wine-8.0 STUB_BOOT=ok
export STUB_HOLD_FIFO=$work/hold TMPDIR=$work/tmp
unset VORN_KEEP_PREFIX VORN_DISPLAY STUB_HOLD
# The runs under test are given 600 s (the runner's VORN_TIMEOUT, the session's time): one that ends at once ends
# within a tenth of that, far from its time-out and from a hang, however slow the machine. While its display starts,
# a run also waits for the display's answer, for 20 s at most (xvfb.sh): there, at once is within half of that. Just
# after the answer, the run waits for its Wine server to be up, since its clean-up must find it: the stand-in's
# server takes a second there. Waits that only bring a case to its moment, or see it end, are bounded against a hang
# alone; a stand-in's hold lasts longer than both.
run_time=600 at_once=60 display_at_once=10 hang=120

ours() { # [cache pattern]: the processes of the runs on that cache (default: every run of this test); they
  # inherit its name, which this shell was started without
  local file
  for file in $(env -u VORN_WINE_CACHE grep -lsz "^VORN_WINE_CACHE=${1:-$work/}" /proc/[0-9]*/environ); do
    file=${file#/proc/}
    echo "${file%/environ}"
  done
}
stat_of() { # pid: its state, parent, process group and session, from after the name in parentheses
  local stat
  read -r stat </proc/"$1"/stat && echo "${stat##*) }"
}
leftovers() { # the current cache's processes that run on outside this shell's tree, but for a watchdog held still
  local p q held= sid
  [ -z "${watchdog_held:-}" ] || held=$(cat "$STUB_PIDS/watchdog.sid" 2>/dev/null) || true
  for p in $(ours "$VORN_WINE_CACHE\$"); do
    read -r _ _ _ sid _ < <(stat_of "$p" 2>/dev/null) || continue # gone meanwhile
    [ "$sid" != "$held" ] || continue
    q=$p
    while [ "$q" -gt 1 ] && [ "$q" -ne $$ ]; do
      read -r _ q _ < <(stat_of "$q" 2>/dev/null) || q=$$
    done
    [ "$q" -eq $$ ] || echo "$p"
  done
}
end_ours() { # at exit: a failed check leaves nothing running either, and what ends finds its files yet
  local left
  for _ in $(seq 100); do
    left=$(ours)
    [ -n "$left" ] || break
    kill -TERM $left 2>/dev/null || true
    kill -CONT $left 2>/dev/null || true
    sleep 0.1
  done
  rm -rf "$work"
}
trap end_ours EXIT

cat > "$work/bin/wineboot" <<'STUB'
#!/bin/bash
# STUB_BOOT=slow takes 2 s, far longer than the runner's own steps once the build it waits for has ended
case $STUB_BOOT in
  ok) ;;
  slow) sleep 2 ;;
  *) echo "wineboot: stand-in failure" >&2; exit 1 ;;
esac
# STUB_HOLD=template holds the making of the template
if [ "${STUB_HOLD:-}" = template ]; then
  : >"$STUB_PIDS/reached"
  read -r -t 300 <>"$STUB_HOLD_FIFO" || true
fi
mkdir -p "$WINEPREFIX/drive_c/windows/system32"
echo template > "$WINEPREFIX/system.reg"
echo template > "$WINEPREFIX/drive_c/windows/win.ini"
echo template > "$WINEPREFIX/drive_c/windows/system32/kernel32.dll"
STUB
cat > "$work/bin/wineserver" <<'STUB'
#!/bin/bash
# a stand-in server per prefix, so that the test sees whether -k reached it; as the real one, it returns once
# it is up, which may take a while
pidfile=$STUB_PIDS/server.$(basename "$WINEPREFIX")
case "$1" in
  -p0)
    # the runner's first step after its display answered: STUB_HOLD=answered holds it there for a second
    [ "${STUB_HOLD:-}" != answered ] || { : >"$STUB_PIDS/reached"; sleep 1; }
    sleep "${STUB_SERVER_START:-0}"; sleep 1000 & echo $! > "$pidfile" ;;
  -k)
    # the first step of a clean-up: STUB_HOLD_STOP holds it there, but where the set-up's end holds the clean-up
    [ -z "${STUB_HOLD_STOP:-}" ] || [ "${STUB_HOLD:-}" = setup ] || stop-held
    [ -f "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null; rm -f "$pidfile" ;;
esac
exit 0
STUB
cat > "$work/bin/wine" <<'STUB'
#!/bin/bash
# the "program" says what to do
case "$1" in
  --version) echo "$STUB_WINE_VERSION" ;;
  reg) ;;
  display) echo "display=$DISPLAY" ;;
  hang) [ "${STUB_HOLD:-}" != program ] || : >"$STUB_PIDS/reached"; exec sleep 1000 ;;
  write-private) echo changed >> "$WINEPREFIX/drive_c/windows/win.ini" ;;
  write-shared) echo changed >> "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ;;
  *) exit 9 ;;
esac
STUB
# With STUB_SLOW_PREFIX, the folder of a run's prefix is made slowly, so that a signal can come in the middle.
for tool in mkdir mktemp; do
  cat > "$work/bin/$tool" <<STUB
#!/bin/bash
$(command -v $tool) "\$@" || exit
case "\$*" in *"\$VORN_WINE_CACHE"/run.*) [ -z "\${STUB_SLOW_PREFIX:-}" ] || sleep 1.5 ;; esac
STUB
done
cat > "$work/bin/Xvfb" <<STUB
#!/bin/bash
# the real display; STUB_HOLD=display holds it before it answers, as a display slow to start
if [ "\${STUB_HOLD:-}" = display ]; then
  : >"\$STUB_PIDS/reached"
  read -r -t 300 <>"\$STUB_HOLD_FIFO" || true
fi
exec $real_xvfb "\$@"
STUB
real_tail=$(command -v tail)
cat > "$work/bin/tail" <<STUB
#!/bin/bash
# as the watchdog's wait for its runner, it records where the watchdog runs; STUB_WATCHDOG=held holds it still
# until the test releases it, so that only the runner's own clean-up can leave the run clean
if [[ \${1:-} == --pid=* ]]; then
  echo \$\$ >"\$STUB_PIDS/watchdog"
  ps -o sid= -p \$\$ | tr -d ' ' >"\$STUB_PIDS/watchdog.new" && mv "\$STUB_PIDS/watchdog.new" "\$STUB_PIDS/watchdog.sid"
  if [ "\${STUB_WATCHDOG:-}" = held ]; then
    for _ in \$(seq 3000); do [ -e "\$STUB_PIDS/watchdog.release" ] && break; sleep 0.1; done
  fi
fi
exec $real_tail "\$@"
STUB
real_flock=$(command -v flock)
cat > "$work/bin/flock" <<STUB
#!/bin/bash
# the runner's wait for the template lock: STUB_HOLD=lock marks the moment it has to wait for another run; with
# STUB_HOLD_STOP, the stop that ends the wait is held until the test releases it
if [ "\${STUB_HOLD:-}" = lock ] && ! $real_flock -n "\$@"; then
  : >"\$STUB_PIDS/reached"
fi
if [ -n "\${STUB_HOLD_STOP:-}" ]; then
  trap 'kill \$waiter; stop-held; exit 143' TERM
  $real_flock "\$@" &
  waiter=\$!
  wait \$waiter
  exit
fi
exec $real_flock "\$@"
STUB
cat > "$work/bin/stop-held" <<'STUB'
#!/bin/bash
# a stand-in's part of a clean-up, held with STUB_HOLD_STOP: it says so and waits until the test releases it
: >"$STUB_PIDS/stopping"
for _ in $(seq 3000); do [ -e "$STUB_PIDS/release" ] && break; sleep 0.1; done
STUB
chmod +x "$work/bin"/*
# the run's set-up script, as the run command's: STUB_HOLD=setup holds it in a program it runs, a child that says
# so once it runs; with STUB_HOLD_STOP, the set-up's own end is held once that program has ended
cat > "$work/setup.sh" <<'SETUP'
if [ "${STUB_HOLD:-}" = setup ]; then
  [ -z "${STUB_HOLD_STOP:-}" ] || trap 'stop-held; exit 143' TERM
  bash -c ': >"$STUB_PIDS/reached"; exec sleep 300'
fi
SETUP
export VORN_WINE_SETUP=$work/setup.sh
# the run command's session as scripts/run.sh drives it, over the runner, with a helper of its own (as the menu
# server) and a time (its timer)
cat > "$work/session.sh" <<'SESSION'
set -euo pipefail
source "$1/run-session.sh"
session_start
sleep 1000 &
session_run "$2" "" "${@:3}"
SESSION

xvfb_pids() { # of this test's runs: other tests' displays come and go meanwhile
  local p
  for p in $(pgrep -x Xvfb); do
    if grep -qsz "^VORN_WINE_CACHE=$VORN_WINE_CACHE\$" "/proc/$p/environ"; then echo "$p"; fi
  done
}
templates() { find "$VORN_WINE_CACHE" -maxdepth 2 -name .complete -printf '%h\n' 2>/dev/null | sort; }
expect_clean() { # what
  local pidfile
  for pidfile in "$STUB_PIDS"/server.*; do
    [ -e "$pidfile" ] && fail "$1: a wineserver was left running"
  done
  [ -z "$(find "$VORN_WINE_CACHE" -maxdepth 1 -name 'run.*')" ] || fail "$1: a prefix was left behind"
  [ -z "$(find "$VORN_WINE_CACHE" -maxdepth 1 -name '*.new.*')" ] || fail "$1: a half-made template was left behind"
  [ -z "$(xvfb_pids)" ] || fail "$1: an Xvfb was left running"
  [ -z "$(ls -A "$TMPDIR")" ] || fail "$1: left in the temporary folder: $(ls -A "$TMPDIR")"
  local left
  left=$(leftovers)
  [ -z "$left" ] || fail "$1: left running: $(ps -o pid=,args= -p "$(echo $left | tr ' ' ,)")"
}
wait_clean() { # what; the watchdog notices a killed runner within a second or two, a display beside the whole
  # suite may take seconds to end
  local deadline=$((SECONDS + hang))
  while [ $SECONDS -lt $deadline ]; do
    if (expect_clean "$1") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  expect_clean "$1"
}
await() { # file what log: until a stand-in made the file
  local deadline=$((SECONDS + hang))
  until [ -e "$1" ]; do
    [ $SECONDS -lt $deadline ] || fail "$2 within ${hang} s: $(tail -n 3 "$3" 2>/dev/null)"
    sleep 0.05
  done
}
run_ended() { # pid what: the run ends; sets rc to its exit code
  local state deadline=$((SECONDS + hang))
  while [ $SECONDS -lt $deadline ]; do
    state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $state != Z* ]] || { rc=0; wait "$1" || rc=$?; return 0; }
    sleep 0.1
  done
  local left
  left=$(ps -o pid=,stat=,args= --ppid "$1")
  kill_tree "$1"
  fail "$2: the run did not end; it was waiting on: $left"
}
kill_tree() { # pid: as CTest does on its time-out, stop the process, kill its descendants, then itself
  local pid=$1 child
  kill -STOP "$pid" 2>/dev/null || return 0
  for child in $(pgrep -P "$pid"); do kill_tree "$child"; done
  kill -KILL "$pid" 2>/dev/null || true
}

# A failed wineboot leaves no template; the next run makes one.
STUB_BOOT=fail "$runner" display >/dev/null 2>&1 && fail "a run without a template succeeded"
[ -z "$(templates)" ] || fail "a failed wineboot left a template marked complete"
"$runner" --prepare 2>/dev/null || fail "the template could not be made after a failed one"
[ "$(templates | wc -l)" -eq 1 ] || fail "no single template after --prepare"

# Each run has a display of its own, whatever DISPLAY says.
out=$(DISPLAY=:4242 "$runner" display) || fail "the display run failed"
[[ $out == display=:* ]] && [ "$out" != display=:4242 ] || fail "the program ran on '$out'"
wait_clean "a finished run"
out=$(VORN_DISPLAY=:4243 "$runner" display) || fail "the run on a given display failed"
[ "$out" = display=:4243 ] || fail "VORN_DISPLAY was not used: '$out'"

# A run with no time left for its program still stops a server that was slow to come up.
rc=0
STUB_SERVER_START=1 VORN_TIMEOUT=8 "$runner" hang >/dev/null 2>&1 || rc=$?
[ $rc -eq 124 ] || fail "a run with no time left ended with $rc, not 124"
sleep 1.5 # past the server's start, had the runner not waited for it
wait_clean "a run with no time left"

# A signal ends the run at once, with the signal's status, and leaves nothing behind, whenever it comes: while it
# waits for the template another run makes, while the template is made, while the display starts and has not
# answered, just after it answered (while the server starts), while its set-up script runs a program, while the
# program runs. The watchdog is held still, so that only the run's own traps can leave it clean; it is free where
# only it can answer: a kill of the run's whole tree and a SIGKILL of the runner alone. Signals that follow the
# first one during the clean-up, 0.1 s to 2 s apart, while the run is held there (also waiting for its lock's
# waiter or its set-up to end), change neither what is left nor the status, nor does a signal to the run command's
# whole process group.
# For the runner and for the run command's session. Each case runs in a folder and a cache of its own, beside
# others; with job control, so that a background run does not ignore SIGINT.
start_held() { # command moment: starts a run of the hanging program that reaches the moment; sets pid, and for
  # the moment 'lock' holder, the run that makes the template meanwhile
  if [ "$2" = lock ]; then
    rm -f "$STUB_PIDS/reached"
    env -u STUB_HOLD_STOP STUB_HOLD=template "$runner" --prepare >"$box/holder.log" 2>&1 &
    holder=$!
    await "$STUB_PIDS/reached" "the run that holds the lock did not make the template" "$box/holder.log"
  fi
  rm -f "$STUB_PIDS/reached"
  case $1 in
    runner) STUB_HOLD=$2 VORN_TIMEOUT=$run_time "$runner" hang >"$box/run.log" 2>&1 & ;;
    session) STUB_HOLD=$2 bash "$work/session.sh" "$scripts" "$run_time" hang >"$box/run.log" 2>&1 & ;;
  esac
  pid=$!
  await "$STUB_PIDS/reached" "the $1 did not reach the moment '$2'" "$box/run.log"
}
end_holder() { # what: the run that held the template lock ends with its build, and then nothing holds the lock
  # (its build's last stand-in may still be going as it ends)
  [ -n "${holder:-}" ] || return 0
  job_running "$holder" || fail "$1: the run that held the lock ended before the test ended it"
  kill -TERM "$holder"
  run_ended "$holder" "$1: the run that held the lock"
  holder=
  [ "$rc" -eq 143 ] || fail "$1: the run that held the lock ended with $rc, not 143"
  $real_flock -x -w $hang "$VORN_WINE_CACHE/.template.lock" true || fail "$1: the template lock is still held"
}
expect_no_inherited_fds() { # caller what: its display, watchdog and Wine server hold no descriptor the caller
  # holds, but /dev/null
  local display watchdog watchdog_shell server fd target callers p
  display=$(xvfb_pids)
  [ -n "$display" ] || fail "$2: no display"
  watchdog=$(cat "$STUB_PIDS/watchdog" 2>/dev/null) || fail "$2: no watchdog"
  server=$(cat "$STUB_PIDS"/server.run.* 2>/dev/null) || fail "$2: no Wine server"
  callers=$(for fd in /proc/"$1"/fd/*; do readlink "$fd" || true; done 2>/dev/null)
  grep -qxF "$box/held-open" <<<"$callers" || fail "$2: the caller does not hold the test's descriptor"
  read -r _ watchdog_shell _ < <(stat_of "$watchdog") || fail "$2: the watchdog ended"
  for p in "$display" "$watchdog_shell" "$watchdog" "$server"; do
    for fd in /proc/"$p"/fd/*; do
      target=$(readlink "$fd" 2>/dev/null) || continue
      [ "$target" = /dev/null ] || ! grep -qxF "$target" <<<"$callers" ||
        fail "$2: $(ps -o comm= -p "$p") (pid $p) holds its caller's descriptor $target"
    done
  done
}
end_at() { # command moment pid|group|tree gap signal...: the first signal goes to the run or its group, or its
  # tree is killed; the others go to the run, the gap in seconds apart, while its clean-up is held. The clean-up
  # begins and, once let go, ends at once.
  local command=$1 moment=$2 target=$3 gap=$4 first=${5:-} start expected what bound=$at_once
  shift 4
  shift $(($# > 0))
  what="the $command, SIG$first${*:+$(printf ', SIG%s' "$@")} to its $target at the moment '$moment'"
  [ "$target" != tree ] || what="the $command, a kill of its tree at the moment '$moment'"
  if [ "$target" = tree ] || [ "$first" = KILL ]; then
    expected=137
  else
    expected=$((128 + $(kill -l "$first")))
    export STUB_WATCHDOG=held
    watchdog_held=1
  fi
  [ $# -eq 0 ] || export STUB_HOLD_STOP=1
  [ "$moment" != display ] || bound=$display_at_once
  start_held "$command" "$moment"
  [ "$moment" != program ] || expect_no_inherited_fds "$pid" "$what"
  job_running "$pid" || fail "$what: the run ended before it was signalled"
  start=$SECONDS
  case $target in
    tree) kill_tree "$pid" ;;
    group) kill -"$first" -- "-$pid" ;;
    pid) kill -"$first" "$pid" ;;
  esac
  if [ $# -gt 0 ]; then
    await "$STUB_PIDS/stopping" "$what: no clean-up began" "$box/run.log"
    [ $((SECONDS - start)) -le "$bound" ] || fail "$what: its clean-up began after $((SECONDS - start))s"
    what+=" ($gap s apart)"
    for signal; do
      sleep "$gap"
      job_running "$pid" || fail "$what: the run ended while its clean-up was held, before SIG$signal"
      kill -"$signal" "$pid"
    done
    : >"$STUB_PIDS/release"
    start=$SECONDS
  fi
  run_ended "$pid" "$what"
  [ "$rc" -eq "$expected" ] || fail "$what: the run ended with $rc, not $expected"
  # at once: not at the run's time-out, nor once the other run lets the template lock go, nor once the display's
  # wait for its answer gave up
  [ $((SECONDS - start)) -le "$bound" ] || fail "$what took $((SECONDS - start))s"
  end_holder "$what"
  wait_clean "$what"
  if [ -n "${watchdog_held:-}" ]; then
    : >"$STUB_PIDS/watchdog.release"
    watchdog_held=
    wait_clean "$what, once the watchdog was released"
  fi
}
display_dies() { # the session's display ends while its program runs: when its time is up, the run still ends
  # with status 0. The time is up when its timer, a sleep of that time, ends: the test ends it.
  local what="a session whose display ended" deadline=$((SECONDS + hang)) timer
  start_held session program
  kill -KILL "$(xvfb_pids)"
  while [ -n "$(xvfb_pids)" ]; do
    [ $SECONDS -lt $deadline ] || fail "$what: the display did not end"
    sleep 0.1
  done
  timer=$(pgrep -P "$pid" -fx "sleep $run_time") || fail "$what: the session ended, or has no timer, before its time"
  kill -TERM "$timer"
  run_ended "$pid" "$what"
  [ "$rc" -eq 0 ] || fail "$what ended with $rc, not 0"
  wait_clean "$what"
}
times_out() { # the runner's own time-out, clean-up included, fires within its budget; 30 s leave its program time
  # to run after any set-up, a template of its own included
  local what="a time-out" start=$SECONDS
  VORN_TIMEOUT=30 "$runner" hang >"$box/run.log" 2>&1 &
  run_ended $! "$what"
  [ $rc -eq 124 ] || fail "a hanging program ended with $rc, not 124"
  [ $((SECONDS - start)) -le 30 ] || fail "the time-out took $((SECONDS - start))s of a 30s budget"
  wait_clean "$what"
}
built_under_job_control() { # a runner started with job control waits for the template's build: the template is
  # marked complete only with what wineboot made, and nothing of the build runs on
  local what="a template made under job control"
  env SHELLOPTS=monitor STUB_BOOT=slow "$runner" --prepare >"$box/run.log" 2>&1 ||
    fail "$what: the run failed: $(tail -n 3 "$box/run.log")"
  [ "$(templates | wc -l)" -eq 1 ] || fail "$what: no single template"
  [ -f "$(templates)/system.reg" ] || fail "$what was marked complete before wineboot made it"
  wait_clean "$what"
}
stale_build_removed() { # a build killed outright leaves its half-made template; the next run that makes one
  # removes it
  local what="a template's build killed outright"
  STUB_HOLD=template "$runner" --prepare >"$box/run.log" 2>&1 &
  pid=$!
  await "$STUB_PIDS/reached" "the run did not make the template" "$box/run.log"
  job_running "$pid" || fail "$what: the run ended before its build was killed"
  kill_tree "$pid"
  run_ended "$pid" "$what"
  [ "$rc" -eq 137 ] || fail "$what: the run ended with $rc, not 137"
  [ -n "$(find "$VORN_WINE_CACHE" -maxdepth 1 -name '*.new.*')" ] || fail "$what left nothing to remove"
  "$runner" --prepare >"$box/run.log" 2>&1 || fail "the run after $what failed: $(tail -n 3 "$box/run.log")"
  [ "$(templates | wc -l)" -eq 1 ] || fail "no single template after $what"
  wait_clean "the run after $what"
}
run_case() { # number function [args...]: in a folder, a cache and a temporary folder of its own
  box=$work/cases/$1
  shift
  mkdir -p "$box/pids" "$box/tmp"
  export VORN_WINE_CACHE=$box/cache STUB_PIDS=$box/pids TMPDIR=$box/tmp
  set -m
  exec {held}>"$box/held-open" # a descriptor of the caller's own, which nothing it starts may hold
  "$@"
}
run_cases() { # reads the cases, one a line, 10 at a time: a function and its arguments
  local n=0 ended failed=()
  local -A cases
  while read -r line; do
    n=$((n + 1))
    run_case "$n" $line >"$work/case.$n.log" 2>&1 &
    cases[$!]="$n $line"
    [ ${#cases[@]} -lt 10 ] || { wait -n -p ended || failed+=("${cases[$ended]}"); unset "cases[$ended]"; }
  done
  while [ ${#cases[@]} -gt 0 ]; do
    wait -n -p ended || failed+=("${cases[$ended]}")
    unset "cases[$ended]"
  done
  for line in "${failed[@]}"; do
    echo "case $line:" >&2
    cat "$work/case.${line%% *}.log" >&2
  done
  [ ${#failed[@]} -eq 0 ] || fail "${#failed[@]} of $n cases"
  echo "wine_run_test: $n cases passed"
}
set -m
moments="lock template display answered setup program"
run_cases < <(
  echo times_out
  for command in runner session; do
    for moment in $moments; do
      for signal in TERM INT HUP; do echo "end_at $command $moment pid - $signal"; done
      # the session has no clean-up to hold while its display starts
      [ "$command/$moment" = session/display ] || printf "end_at $command $moment pid %s\n" \
        "0.1 TERM INT HUP" "0.5 INT HUP TERM" "2 HUP TERM INT"
    done
    echo "end_at $command display tree -"
  done
  for moment in $moments; do
    for signal in TERM INT HUP; do echo "end_at session $moment group - $signal"; done
  done
  for moment in display setup; do echo "end_at runner $moment pid - KILL"; done
  echo display_dies
  echo built_under_job_control
  echo stale_build_removed
)

# A detached start without "--" fails at once, saying how it is used.
out=$(timeout $hang bash -c 'source "$1"; exec_detached 3 true' _ "$scripts/detach.sh" 2>&1) &&
  fail "a detached start without -- succeeded"
[[ $out == usage:* ]] || fail "a detached start without -- did not end with its usage: '$out'"

# A display whose pid cannot be recorded never runs.
rm -f "$STUB_PIDS/reached"
(
  export STUB_HOLD=display
  source "$scripts/xvfb.sh"
  rc=0
  start_private_xvfb "$work/missing/xvfb.pid" 2>/dev/null || rc=$?
  [ $rc -eq 3 ] || fail "a display whose pid was not recorded was started (status $rc)"
  deadline=$((SECONDS + hang))
  while [ $SECONDS -lt $deadline ]; do
    state=$(ps -o stat= -p "$xvfb_pid") && [[ $state != Z* ]] || break
    sleep 0.1
  done
  [ ! -e "$STUB_PIDS/reached" ] || fail "a display whose pid was not recorded ran"
  [[ ${state:-Z} == Z* ]] || fail "the starter of a display whose pid was not recorded did not end"
) || exit
wait_clean "a display whose pid was not recorded"

# A signal while the prefix's folder is being made: the folder goes too.
STUB_SLOW_PREFIX=1 "$runner" hang >/dev/null 2>&1 &
pid=$!
deadline=$((SECONDS + hang))
until [ -n "$(find "$VORN_WINE_CACHE" -maxdepth 1 -name 'run.*')" ]; do
  [ $SECONDS -lt $deadline ] || fail "no prefix's folder was made within ${hang} s"
  sleep 0.05
done
job_running "$pid" || fail "the run ended before SIGTERM while its prefix was made"
kill -TERM "$pid"
run_ended "$pid" "SIGTERM while the prefix was made"
[ "$rc" -eq 143 ] || fail "SIGTERM while the prefix was made: the run ended with $rc, not 143"
wait_clean "SIGTERM while the prefix was made"

# A kill of the whole tree, as CTest's own time-out does, still cleans up.
"$runner" hang >/dev/null 2>&1 &
pid=$!
sleep 1.5
job_running "$pid" || fail "the run ended before its tree was killed"
kill_tree "$pid"
run_ended "$pid" "a killed tree"
[ "$rc" -eq 137 ] || fail "a killed tree: the run ended with $rc, not 137"
wait_clean "a killed tree"

# What a program writes stays in its prefix; a write through to the template fails the run and discards it.
"$runner" write-private || fail "writing a private file failed"
template=$(templates)
[ "$(cat "$template/drive_c/windows/win.ini")" = template ] || fail "a private file of the template changed"
rc=0
"$runner" write-shared 2>/dev/null || rc=$?
[ $rc -eq 4 ] || fail "a write into a shared file ended with $rc, not 4"
"$runner" --prepare 2>/dev/null
[ "$(cat "$(templates)/drive_c/windows/system32/kernel32.dll")" = template ] || fail "a changed template was kept"

# Another Wine version gets a template of its own.
STUB_WINE_VERSION=wine-9.0 "$runner" --prepare 2>/dev/null
[ "$(templates | wc -l)" -eq 2 ] || fail "one template for two Wine versions"
wait_clean "the last run"
echo "wine_run_test: passed"
