#!/usr/bin/env bash
# Cross-builds the libraries that Debian does not package for mingw-w64 from Debian's own source packages,
# into a cache outside the tree. Idempotent and guarded by a lock; prints the install prefix on stdout.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# Pinned source versions; a pin that has left the archive falls back to the current version.
declare -A pins=(
  [libjsoncpp]=1.9.5-4
  [curl]=7.88.1-10+deb12u15
  [libcrypto++]=8.7.0+git220824-1
  [duktape]=2.7.0-2
  [tinyxml2]=9.0.0+dfsg-3.1
)
order=(libjsoncpp curl libcrypto++ duktape tinyxml2)
cross=x86_64-w64-mingw32
cc=$cross-gcc-posix
cxx=$cross-g++-posix
toolchain="$here/../cmake/toolchain-mingw64.cmake"
log() { echo "build-deps: $*" >&2; }

cache_root=${VORN_DEPS_CACHE:-$HOME/.cache/vorn-deps}
mkdir -p "$cache_root"
lists=${VORN_APT_LISTS:-/var/lib/apt/lists}

# The version of every source package that a build fetches: its pin while the archive has it, else the newest.
# Remembered per state of the source indexes, so that a configure does not ask apt each time.
source_versions() {
  local indexes memo listed name version newest
  indexes=$(compgen -G "$lists/*_Sources*") || { log "no source indexes: run scripts/bootstrap.sh"; return 1; }
  memo="$cache_root/.sources-$(stat -c '%n %s %Y' $indexes | sha256sum | cut -c1-16)"
  if [ ! -f "$memo" ]; then
    listed=$(apt-cache showsrc --only-source "${order[@]}" | awk '/^Package:/ { p = $2 } /^Version:/ { print p, $2 }')
    for name in "${order[@]}"; do
      if grep -qxF "$name ${pins[$name]}" <<<"$listed"; then
        echo "$name=${pins[$name]}"
        continue
      fi
      newest=
      for version in $(awk -v p="$name" '$1 == p { print $2 }' <<<"$listed"); do
        if [ -z "$newest" ] || dpkg --compare-versions "$version" gt "$newest"; then newest=$version; fi
      done
      [ -n "$newest" ] || { log "the archive has no source package $name"; return 1; }
      log "WARNING: $name ${pins[$name]} has left the archive; using $newest"
      echo "$name=$newest"
    done >"$memo.$$"
    mv "$memo.$$" "$memo"
  fi
  cat "$memo"
}

# The cache key: this recipe, the compilers and runtime it builds with, and the sources it fetches.
cache_key() {
  (cat "$0" "$toolchain"
   dpkg-query -W -f='${Package}=${Version}\n' gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix \
     mingw-w64-x86-64-dev googletest
   "$cxx" --version | head -n 1
   echo "$versions") | sha256sum | cut -c1-16
}

exec 9>"$cache_root/.lock"
flock 9
versions=$(source_versions)
key=$(cache_key)
if [ ! -f "$cache_root/$key/.complete" ]; then
  # a build fetches sources: with fresh indexes, which may name other versions
  log "refreshing the package indexes"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq >&2
  versions=$(source_versions)
  key=$(cache_key)
fi
prefix="$cache_root/$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

jobs=$(nproc)
work="$cache_root/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include" "$prefix/lib"
cd "$work"

fetch() { # name -> extracts the source tree of the chosen version and prints its folder
  local name=$1 version
  version=$(sed -n "s/^$name=//p" <<<"$versions")
  apt-get source --download-only "$name=$version" >&2
  dpkg-source -x "${name}_${version#*:}.dsc" "src-$name" >&2
  echo "$work/src-$name"
}

cmake_cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF)

log "jsoncpp"
src=$(fetch libjsoncpp)
cmake -S "$src" -B build-jsoncpp "${cmake_cross[@]}" -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF \
  -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF -DJSONCPP_WITH_PKGCONFIG_SUPPORT=OFF >&2
cmake --build build-jsoncpp -j "$jobs" >&2
cmake --install build-jsoncpp >&2

log "curl (static, HTTP only, no TLS)"
src=$(fetch curl)
# upstream's plain mingw makefile skips the slow configure checks
mkdir -p "$src/lib/$cross"
CC=$cc AR=$cross-ar RC=$cross-windres CPPFLAGS="-DHTTP_ONLY -DCURL_STATICLIB -DCURL_DISABLE_LDAP" \
  make -C "$src/lib" -f Makefile.mk -j "$jobs" CFG=-ipv6 libcurl.a >&2
cp "$src/lib/libcurl.a" "$prefix/lib/"
cp -r "$src/include/curl" "$prefix/include/"

log "Crypto++"
src=$(fetch libcrypto++)
mkdir -p "$prefix/include/cryptopp" build-cryptopp
cp "$src"/*.h "$prefix/include/cryptopp/"
# the library's own sources; its explicit template instantiations are spread over many of them
(cd "$src" && ls ./*.cpp) | sed -e 's|^\./||' -e 's|\.cpp$||' \
  | grep -v -E '^(test|bench[0-9]*|datatest|dlltest|fipsalgt|validat[0-9]*|regtest[0-9]*|adhoc)$' \
  | xargs -P "$jobs" -I{} $cxx -std=c++17 -O2 -DNDEBUG -DCRYPTOPP_DISABLE_ASM -c "$src/{}.cpp" -o "build-cryptopp/{}.o" >&2
$cross-ar rcs "$prefix/lib/libcryptopp.a" build-cryptopp/*.o

log "Duktape"
src=$(fetch duktape)
mkdir -p "$prefix/include/duktape"
cp "$src"/src/duktape.h "$src"/src/duk_config.h "$prefix/include/duktape/"
$cc -O2 -std=c99 -c "$src/src/duktape.c" -o "$work/duktape.o" >&2
$cross-ar rcs "$prefix/lib/libduktape.a" "$work/duktape.o"

log "tinyxml2"
src=$(fetch tinyxml2)
cp "$src/tinyxml2.h" "$prefix/include/"
$cxx -O2 -std=c++17 -c "$src/tinyxml2.cpp" -o "$work/tinyxml2.o" >&2
$cross-ar rcs "$prefix/lib/libtinyxml2.a" "$work/tinyxml2.o"

log "GoogleTest and GoogleMock"
cmake -S /usr/src/googletest -B build-gtest "${cmake_cross[@]}" -Dgtest_force_shared_crt=OFF \
  -DCMAKE_CXX_FLAGS="-DGTEST_HAS_PTHREAD=1" >&2
cmake --build build-gtest -j "$jobs" >&2
cmake --install build-gtest >&2

cd "$cache_root"
rm -rf "$work"
echo "$versions" >"$prefix/.sources"
touch "$prefix/.complete"
echo "$prefix"
