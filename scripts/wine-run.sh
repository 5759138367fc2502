#!/usr/bin/env bash
# Runs one Windows program under Wine, in a fresh prefix of its own made cheaply from a template, on an Xvfb
# display of its own, with the Chinese ANSI code page of the target machines. Used as CTest's emulator, so every test
# gets its own window-class and named-object namespace and `ctest -j` is safe.
#   wine-run.sh program.exe [args...]
#   wine-run.sh --prepare                  only makes the template, so that no program's time goes to it
# VORN_TIMEOUT: seconds the whole run may take, clean-up included (default 300); the program is killed in time.
# VORN_DISPLAY: an X display to use instead of a private one (the run command's own).
# VORN_KEEP_PREFIX=1 keeps the prefix for inspection; VORN_WINE_SETUP: a script run in the prefix first.
set -uo pipefail
# Whatever job control the caller exported: with it a background job leads a process group of its own, and setsid
# forks instead of making that job a session leader, so the template's build would not be waited for.
set +m
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
[ $# -ge 1 ] || { echo "usage: $0 program.exe [args...] | --prepare" >&2; exit 2; }
budget=${VORN_TIMEOUT:-300}
cleanup_reserve=8 # the program's last grace, wineserver -k and removing the prefix

export WINEDEBUG=-all
export WINEARCH=win64
# no debugger on crashes (it would wait forever), no menu entries, no Mono or Gecko installers
export WINEDLLOVERRIDES="winedbg.exe=d;winemenubuilder.exe=d;mscoree=d;mshtml=d"
# set per command: bash itself warns when it cannot load the locale
zh=(env LC_ALL=zh_CN.UTF-8)
# executable images and code-page tables: only ever read by Wine, so prefixes share them as hard links
shared_files='.*\.\(dll\|exe\|sys\|drv\|ocx\|cpl\|acm\|ax\|tlb\|ds\|com\|mui\|nls\)'

build_template() { # folder; in a subshell, fails on the first failed step
  export WINEPREFIX=$1 HOME=$1/home
  unset DISPLAY
  mkdir -p "$HOME" && "${zh[@]}" wineboot -i || return
  # the target machines' UI font is missing here: draw it with a CJK font that is installed
  local font
  for font in '微软雅黑' 'Microsoft YaHei'; do
    "${zh[@]}" wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
      /v "$font" /t REG_SZ /d 'WenQuanYi Micro Hei' /f || return
  done
  # The test displays have no window manager: a managed window would wait 2 s for one at every hide or destroy.
  "${zh[@]}" wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f || return
  # No sound card here: without a driver nothing searches for one and fills the output.
  "${zh[@]}" wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d '' /f || return
  wineserver -w
  [ -f "$1/system.reg" ] && [ -d "$1/drive_c/windows/system32" ] && cd "$1" || return
  find . -type f -iregex "$shared_files" -exec chmod a-w {} + &&
    find . -mindepth 1 \( -type f -o -type l \) ! -iregex "$shared_files" -printf '%P\0' >.private
}

cache=${VORN_WINE_CACHE:-$HOME/.cache/vorn-wine}
mkdir -p "$cache"
# a template per Wine version and recipe: a prefix made by another Wine would be updated in place on first use
template=$cache/template-$( (wine --version; declare -f build_template; echo "$shared_files $WINEDLLOVERRIDES") \
  | sha256sum | cut -c1-16)

# Waits for the template lock on fd 9 (-s shared, -x exclusive) in the background, so that a signal is handled at
# once. The waiter shares fd 9's open file with this shell: the lock it takes stays this shell's once it ended.
take_lock() { # -s|-x
  locking=1
  flock "$1" 9 &
  wait $!
  local rc=$?
  locking=
  return $rc
}

# Holds the template lock on fd 9: shared while prefixes are copied from it, exclusive while it is made.
lock_template() {
  exec 9>"$cache/.template.lock"
  take_lock -s || return
  [ -f "$template/.complete" ] && return 0
  take_lock -x || return
  if [ ! -f "$template/.complete" ]; then
    echo "wine-run: making the Wine template $template" >&2
    # Named before it exists, so that a signal finds it. Only the holder of the lock builds: any other is left by
    # a build that was killed outright.
    template_fresh=$template.new.$$
    rm -rf "$template".new.*
    mkdir "$template_fresh" || return
    # in a session of its own, so that a signal ends it with what it started, and in the background, so that the
    # signal is handled at once
    setsid bash -c "$(declare -p zh shared_files; declare -f build_template); build_template '$template_fresh'" \
      </dev/null >"$template_fresh.log" 2>&1 &
    if ! wait $!; then
      echo "wine-run: the Wine template could not be made:" >&2
      tail -n 20 "$template_fresh.log" >&2
      discard_fresh_template
      return 1
    fi
    rm -rf "$template" "$template_fresh.log"
    touch "$template_fresh/.complete"
    mv "$template_fresh" "$template"
    template_fresh=
  fi
  take_lock -s
}

discard_fresh_template() {
  [ -n "$template_fresh" ] || return 0
  WINEPREFIX=$template_fresh wineserver -k >/dev/null 2>&1
  rm -rf "$template_fresh" "$template_fresh.log"
  template_fresh=
}

make_prefix() { # folder; hard links to the shared files, copies of everything else
  cp -al "$template/." "$1/" &&
    (cd "$template" && xargs -0 -r cp -a --remove-destination --parents -t "$1" <.private)
}

# Files the run changed through a hard link changed the template too: discard it so that the next run makes a
# new one, and fail the run.
check_shared_files() {
  local changed
  changed=$(find "$prefix" -type f -links +1 -newer "$template/.complete" -printf '  %P\n' 2>/dev/null | head -n 5)
  [ -z "$changed" ] && return 0
  rm -f "$template/.complete"
  echo "wine-run: $(basename "$program") wrote into files shared with the Wine template, which is discarded:" >&2
  echo "$changed" >&2
  return 1
}

# Idempotent; also run by the watchdog when the runner itself was killed outright.
cleanup() { # prefix
  local state=$1/.vorn-run pid
  [ -d "$1" ] && [ ! -e "$state/done" ] || return 0
  # the set-up's session, when the runner was killed outright while it ran
  pid=$(cat "$state/setup.pid" 2>/dev/null) && kill -TERM -- "-$pid" 2>/dev/null
  WINEPREFIX=$1 wineserver -k >/dev/null 2>&1
  pid=$(cat "$state/xvfb.pid" 2>/dev/null) && kill "$pid" 2>/dev/null
  if [ -n "${VORN_KEEP_PREFIX:-}" ]; then
    touch "$state/done"
    echo "prefix kept: $1" >&2
  else
    rm -rf "$1"
  fi
}

start_watchdog() { # a process outside this one's tree, so that a kill of the whole tree does not reach it
  local script
  script="$(declare -f cleanup); tail --pid=$$ -f /dev/null; cleanup '$prefix'"
  (exec_detached -- bash -c "$script" &)
}

start_server() { # with no inherited pipes or locks; it puts itself in the background once it is up, so a
  # clean-up that follows at once (a run with no time left, an early signal) still finds it
  (exec_detached -- wineserver -p0)
}

# named before it exists, so that a signal or the watchdog finds it however early the run ends
prefix=$cache/run.$$
template_fresh=
locking=
setup_job=
setup_ended() { # once it was waited for: from then on its pid may be another process's
  rm -f "$prefix/.vorn-run/setup.pid"
  setup_job=
}
end_run() {
  discard_fresh_template
  cleanup "$prefix"
}
stop() { # exit code
  # Further signals are ignored until the clean-up is done, by what it starts too, and the first one's code stays.
  trap '' INT TERM HUP
  local job
  # What runs in the background, its pid recorded or not: the program (under timeout, which leads a process group
  # of its own), the template's build or the set-up (each a session of its own), with what they started, or a wait
  # for the lock.
  for job in $(jobs -p); do
    kill -TERM -- "-$job" 2>/dev/null || kill -TERM "$job" 2>/dev/null
  done
  [ -z "$template_fresh$locking" ] || wait
  [ -z "$setup_job" ] || { wait "$setup_job"; setup_ended; }
  end_run
  exit "$1"
}
trap 'stop 130' INT
trap 'stop 143' TERM
trap 'stop 129' HUP
trap end_run EXIT

lock_template || exit 3
if [ "$1" = --prepare ]; then
  exit 0
fi
program=$1
shift

start_watchdog
rm -rf "$prefix" # left by an earlier run with this process number that was killed outright
mkdir -p "$prefix/.vorn-run"
make_prefix "$prefix" || { echo "wine-run: could not make the prefix $prefix" >&2; exit 3; }
exec 9>&-
export WINEPREFIX=$prefix HOME=$prefix/home

# a display of its own: tests that move the mouse or read the screen cannot disturb each other
if [ -n "${VORN_DISPLAY:-}" ]; then
  export DISPLAY=$VORN_DISPLAY
else
  start_private_xvfb "$prefix/.vorn-run/xvfb.pid" || exit 3
fi

start_server
if [ -n "${VORN_WINE_SETUP:-}" ]; then
  # in a session of its own, so that a signal ends it with what it started, and in the background, so that the
  # signal is handled at once; the clean-up's wineserver -k ends the Wine calls it made
  "${zh[@]}" setsid bash "$VORN_WINE_SETUP" </dev/null >/dev/null 2>&1 &
  setup_job=$!
  echo "$setup_job" >"$prefix/.vorn-run/setup.pid"
  wait $setup_job
  setup_ended
fi
allotted=$((budget - SECONDS - cleanup_reserve))
if [ "$allotted" -le 0 ]; then
  echo "wine-run: no time left for $(basename "$program") of the ${budget}s it was given" >&2
  exit 124
fi
# in the background, so that a signal to this script is handled at once
"${zh[@]}" timeout -k 3 "$allotted" wine "$program" "$@" 9>&- 8>&- &
wait $!
rc=$?
if [ $rc -eq 124 ] || { [ $rc -eq 137 ] && [ $SECONDS -ge $((budget - cleanup_reserve)) ]; }; then
  echo "wine-run: $(basename "$program") timed out after ${allotted}s" >&2
  rc=124
fi
check_shared_files || [ $rc -ne 0 ] || rc=4
cleanup "$prefix"
exit $rc
