#!/usr/bin/env bash
# Installs the Debian packages the build and the Wine test harness need, the zh_CN.UTF-8 locale and deb-src entries
# for Debian's own package sources; does nothing when all are there.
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

# Source packages need deb-src entries: those of Debian's own package sources, kept in a list of our own.
source "$(dirname "$0")/apt-sources.sh"
src_list=/etc/apt/sources.list.d/vorn-deb-src.sources
marker="# written by scripts/bootstrap.sh for Debian's own package sources"
# asking apt takes seconds: only when the list is not ours yet or a source list changed after it
if [ "$(head -n 1 "$src_list" 2>/dev/null)" != "$marker" ] ||
  [ -n "$(find /etc/apt/sources.list /etc/apt/sources.list.d -newer "$src_list" 2>/dev/null)" ]; then
  entries=$(apt-cache policy | debian_source_entries)
  if [ -z "$entries" ]; then # no index read yet on a fresh machine
    "${sudo_cmd[@]}" apt-get update -qq
    entries=$(apt-cache policy | debian_source_entries)
  fi
  [ -n "$entries" ] || { echo "bootstrap: no Debian package source is configured" >&2; exit 1; }
  entries="$marker
$entries"
  if [ "$(cat "$src_list" 2>/dev/null)" != "$entries" ]; then
    echo "bootstrap: writing $src_list" >&2
    echo "$entries" | "${sudo_cmd[@]}" tee "$src_list" >/dev/null
    "${sudo_cmd[@]}" rm -f /etc/apt/sources.list.d/vorn-deb-src.list
    "${sudo_cmd[@]}" apt-get update -qq
  else
    "${sudo_cmd[@]}" touch "$src_list"
  fi
fi
