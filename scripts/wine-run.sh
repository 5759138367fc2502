#!/usr/bin/env bash
# Runs one Windows program under Wine, in a fresh prefix of its own made cheaply from a template, on an Xvfb
# display of its own, with the Chinese ANSI code page of the target machines. Used as CTest's emulator, so every test
# gets its own window-class and named-object namespace and `ctest -j` is safe.
#   wine-run.sh program.exe [args...]      (VORN_TIMEOUT: seconds before the program is killed, default 300)
#   VORN_KEEP_PREFIX=1 keeps the prefix for inspection; VORN_WINE_SETUP: a script run in the prefix first.
set -uo pipefail
source "$(dirname "$0")/xvfb.sh"
[ $# -ge 1 ] || { echo "usage: $0 program.exe [args...]" >&2; exit 2; }
program=$1; shift

cache=${VORN_WINE_CACHE:-$HOME/.cache/vorn-wine}
template=$cache/template
mkdir -p "$cache"

export WINEDEBUG=-all
export WINEARCH=win64
# no debugger on crashes (it would wait forever), no menu entries, no Mono or Gecko installers
export WINEDLLOVERRIDES="winedbg.exe=d;winemenubuilder.exe=d;mscoree=d;mshtml=d"
# set per command: bash itself warns when it cannot load the locale
zh=(env LC_ALL=zh_CN.UTF-8)

start_detached() { # runs a daemon with no inherited pipes or locks
  setsid "$@" </dev/null >/dev/null 2>&1 9>&- 8>&- &
}

make_template() {
  exec 9>"$cache/.template.lock"
  flock 9
  if [ ! -f "$template/.complete" ]; then
    rm -rf "$template"
    mkdir -p "$template/home"
    (
      export WINEPREFIX=$template HOME=$template/home
      "${zh[@]}" wineboot -i >/dev/null 2>&1
      # the target machines' UI font is missing here: draw it with a CJK font that is installed
      "${zh[@]}" wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
        /v '微软雅黑' /t REG_SZ /d 'WenQuanYi Micro Hei' /f >/dev/null 2>&1
      "${zh[@]}" wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes' \
        /v 'Microsoft YaHei' /t REG_SZ /d 'WenQuanYi Micro Hei' /f >/dev/null 2>&1
      wineserver -w
    )
    touch "$template/.complete"
  fi
  exec 9>&-
}

make_prefix() { # the read-only system tree is hard-linked; registry files and the rest are copied
  local p=$1 item
  mkdir -p "$p/drive_c" "$p/home"
  for item in "$template"/* "$template"/.update-timestamp; do
    case "$(basename "$item")" in
      drive_c|home) ;;
      *) cp -a "$item" "$p/" ;;
    esac
  done
  for item in "$template"/drive_c/*; do
    if [ "$(basename "$item")" = windows ]; then
      cp -al "$item" "$p/drive_c/"
    else
      cp -a "$item" "$p/drive_c/"
    fi
  done
}

make_template
prefix=$(mktemp -d "$cache/run.XXXXXX")
make_prefix "$prefix"
export WINEPREFIX=$prefix HOME=$prefix/home
xvfb_pid=
cleanup() {
  wineserver -k >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "${VORN_KEEP_PREFIX:-}" ] && { echo "prefix kept: $prefix" >&2; return; }
  rm -rf "$prefix"
}
trap 'cleanup; exit 143' TERM INT
# a display of its own: tests that move the mouse or read the screen cannot disturb each other
[ -n "${DISPLAY:-}" ] || start_private_xvfb || exit 3

start_detached wineserver -p0
if [ -n "${VORN_WINE_SETUP:-}" ]; then
  "${zh[@]}" bash "$VORN_WINE_SETUP" >/dev/null 2>&1
fi
timeout -k 5 "${VORN_TIMEOUT:-300}" "${zh[@]}" wine "$program" "$@" 9>&- 8>&-
rc=$?
[ $rc -eq 124 ] && echo "wine-run: $(basename "$program") timed out after ${VORN_TIMEOUT:-300}s" >&2
cleanup
exit $rc
