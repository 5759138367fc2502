#!/usr/bin/env bash
# Installs the Debian packages the build and the Wine test harness need; does nothing when all are present.
set -euo pipefail
packages=(cmake ninja-build g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 xvfb xauth
          libz-mingw-w64-dev googletest libstb-dev fonts-wqy-microhei dpkg-dev python3 curl locales imagemagick
          clang-format)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "bootstrap: installing ${missing[*]}" >&2
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# Wine maps file names through the Unix locale: the Chinese one must exist for non-ASCII names to work.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  "${sudo_cmd[@]}" localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi

# Source packages need deb-src entries: mirror the machine's own deb entries.
src_list=/etc/apt/sources.list.d/vorn-deb-src.sources
if ! grep -rqs -E '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  tmp=$(mktemp)
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -e 's/^Types:.*/Types: deb-src/' "$f" >> "$tmp"; echo >> "$tmp"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' > "${tmp}.list" || true
    [ -s "${tmp}.list" ] && "${sudo_cmd[@]}" cp "${tmp}.list" /etc/apt/sources.list.d/vorn-deb-src.list
  fi
  [ -s "$tmp" ] && "${sudo_cmd[@]}" cp "$tmp" "$src_list"
  rm -f "$tmp" "${tmp}.list"
  "${sudo_cmd[@]}" apt-get update -qq
fi
