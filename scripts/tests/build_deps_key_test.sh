#!/usr/bin/env bash
# build-deps.sh's cache key (with stand-ins for apt): the same on repeated runs; another compiler or another
# fetched source version gives another; a build refreshes the indexes first and fetches the version it keyed on.
source "$(dirname "$0")/test-lib.sh"
script=$scripts/build-deps.sh
mkdir -p "$work/bin" "$work/lists"
export PATH=$work/bin:$PATH VORN_DEPS_CACHE=$work/cache VORN_APT_LISTS=$work/lists STUB=$work
export STUB_COMPILER="x86_64-w64-mingw32-g++-posix (GCC) 12-posix"
echo index > "$work/lists/deb.example_dists_stable_main_source_Sources"

cat > "$work/showsrc" <<'LIST'
Package: libjsoncpp
Version: 1.9.5-4
Package: curl
Version: 7.88.1-10+deb12u15
Package: libcrypto++
Version: 8.7.0+git220824-1
Package: duktape
Version: 2.7.0-2
Package: tinyxml2
Version: 9.0.0+dfsg-3.1
LIST
cat > "$work/bin/apt-cache" <<'STUB'
#!/bin/bash
cat "$STUB/showsrc"
STUB
cat > "$work/bin/apt-get" <<'STUB'
#!/bin/bash
# records the call; a source download fails, which ends the build there
echo "$*" >> "$STUB/apt.log"
[ "$1" != source ]
STUB
cat > "$work/bin/x86_64-w64-mingw32-g++-posix" <<'STUB'
#!/bin/bash
echo "$STUB_COMPILER"
STUB
chmod +x "$work/bin"/*

key_of_run() { # makes a run and prints the key it settled on (the cache folder it used)
  rm -f "$work/apt.log"
  local out
  if out=$("$script" 2>/dev/null); then
    basename "$out"
    return
  fi
  basename "$(find "$VORN_DEPS_CACHE" -mindepth 1 -maxdepth 1 -type d ! -name 'work-*' -newer "$work/mark")"
}

touch "$work/mark"
first=$(key_of_run)
[ -n "$first" ] || fail "the first run made no cache folder"
[ "$(head -n 1 "$work/apt.log")" = "update -qq" ] || fail "a build did not refresh the indexes first"
grep -qx "source --download-only libjsoncpp=1.9.5-4" "$work/apt.log" || fail "the pinned version was not fetched"
touch "$VORN_DEPS_CACHE/$first/.complete"
[ "$(key_of_run)" = "$first" ] || fail "the key changed between two runs"
[ ! -f "$work/apt.log" ] || fail "a cache hit called apt-get: $(cat "$work/apt.log")"

sleep 1; touch "$work/mark"
second=$(STUB_COMPILER="x86_64-w64-mingw32-g++-posix (GCC) 13-posix" key_of_run)
[ -n "$second" ] && [ "$second" != "$first" ] || fail "another compiler kept the key"

# the curl pin leaves the archive: the newer version is fetched, under another key
sed -i 's/^Version: 7.88.1-10+deb12u15$/Version: 7.88.1-10+deb12u16/' "$work/showsrc"
echo newer > "$work/lists/deb.example_dists_stable_main_source_Sources"
sleep 1; touch "$work/mark"
third=$(key_of_run)
[ -n "$third" ] && [ "$third" != "$first" ] || fail "another fetched curl kept the key"
echo "build_deps_key_test: passed"
