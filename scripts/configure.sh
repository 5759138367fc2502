#!/usr/bin/env bash
# Configures a cross build in the given folder (default: build) against the cached dependencies.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
shift || true
prefix=$("$here/build-deps.sh")
cmake -S "$here/.." -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/toolchain-mingw64.cmake" \
  -DVORN_DEPS_PREFIX="$prefix" "$@"
