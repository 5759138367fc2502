#!/usr/bin/env bash
# From a fresh Debian machine to every test run under Wine: packages, the formatting check, dependencies, build,
# the Wine template, CTest.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${VORN_BUILD_DIR:-$here/../build}
"$here/bootstrap.sh"
"$here/check-format.sh"
"$here/configure.sh" "$build" >/dev/null
cmake --build "$build" -j "$(nproc)"
# the Wine template once, before any test's clock runs
"$here/wine-run.sh" --prepare
cd "$build"
ctest -j "$(( $(nproc) * 2 ))" --output-on-failure --timeout 600 "$@"
