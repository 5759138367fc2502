#!/usr/bin/env bash
# check-format.sh names exactly the unformatted files, in a git checkout (tracked and new files) and in a plain
# folder (build folders left out), and passes a formatted tree.
source "$(dirname "$0")/test-lib.sh"
check=$scripts/check-format.sh
style=$scripts/../.clang-format

make_tree() { # folder
  mkdir -p "$1/src" "$1/build-x"
  cp "$style" "$1/"
  printf 'int good;\n' > "$1/src/good.cc"
  printf 'int  bad;\n' > "$1/src/bad.h"
  printf 'int  generated;\n' > "$1/build-x/gen.cc"
}

expect_offenders() { # folder expected-names...
  local folder=$1 rc=0 out; shift
  out=$("$check" "$folder" 2>&1) || rc=$?
  [ $rc -eq 1 ] || fail "exit $rc, want 1: $out"
  local named
  named=$(sed -n 's/^  //p' <<<"$out" | tr '\n' ' ')
  [ "$named" = "$* " ] || fail "named '$named', want '$* '"
}

make_tree "$work/plain"
expect_offenders "$work/plain" src/bad.h

make_tree "$work/repo"
git -C "$work/repo" init -q
printf '/build*/\n' > "$work/repo/.gitignore"
git -C "$work/repo" add .gitignore .clang-format src/good.cc src/bad.h
printf 'int  untracked;\n' > "$work/repo/src/new.cpp"
expect_offenders "$work/repo" src/bad.h src/new.cpp

rm "$work/repo/src/bad.h" "$work/repo/src/new.cpp"
"$check" "$work/repo" || fail "a formatted tree fails"
echo "check_format_test: passed"
