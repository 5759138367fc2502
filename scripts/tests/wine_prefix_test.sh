#!/usr/bin/env bash
# wine-run.sh with the real Wine: a program runs on a display of its own, not on an inherited one, and what it
# writes into C:\windows (Wine's own settings files) stays in its prefix.
source "$(dirname "$0")/test-lib.sh"
runner=$scripts/wine-run.sh
unset VORN_DISPLAY VORN_KEEP_PREFIX

out=$(DISPLAY=:4242 "$runner" cmd /c 'echo display=%DISPLAY%' | tr -d '\r')
[[ $out == display=:* ]] && [ "$out" != display=:4242 ] || fail "the program ran on '$out'"

mark="vorn-prefix-test-$$"
"$runner" cmd /c "echo $mark>>C:\\windows\\win.ini" || fail "writing win.ini failed"
cache=${VORN_WINE_CACHE:-$HOME/.cache/vorn-wine}
if grep -l "$mark" "$cache"/template-*/drive_c/windows/win.ini; then
  fail "a program's write reached the template"
fi
echo "wine_prefix_test: passed"
