#!/usr/bin/env bash
# wine-run.sh with the real Wine: a program runs on a display of its own, not on an inherited one, in a prefix
# that manages no window (the display has no window manager) and loads no sound driver, and what it writes into
# C:\windows (Wine's own settings files) stays in its prefix.
source "$(dirname "$0")/test-lib.sh"
runner=$scripts/wine-run.sh
unset VORN_DISPLAY VORN_KEEP_PREFIX

out=$(DISPLAY=:4242 "$runner" cmd /c 'echo display=%DISPLAY%' | tr -d '\r')
[[ $out == display=:* ]] && [ "$out" != display=:4242 ] || fail "the program ran on '$out'"

setting() { # key value: the value's data as a program in a fresh prefix reads it
  "$runner" reg query "$1" /v "$2" | tr -d '\r' | awk -v name="$2" '$1 == name { print ($3 == "" ? "(empty)" : $3) }'
}
[ "$(setting 'HKCU\Software\Wine\X11 Driver' Managed)" = N ] || fail "Wine manages the windows of a program"
[ "$(setting 'HKCU\Software\Wine\Drivers' Audio)" = "(empty)" ] || fail "a program's prefix has a sound driver"

mark="vorn-prefix-test-$$"
"$runner" cmd /c "echo $mark>>C:\\windows\\win.ini" || fail "writing win.ini failed"
cache=${VORN_WINE_CACHE:-$HOME/.cache/vorn-wine}
if grep -l "$mark" "$cache"/template-*/drive_c/windows/win.ini; then
  fail "a program's write reached the template"
fi
echo "wine_prefix_test: passed"
