#!/usr/bin/env bash
# From a fresh Debian machine to every test run under Wine: packages, the formatting check, dependencies, build,
# the Wine template, CTest.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${VORN_BUILD_DIR:-$here/../build}
# Every GoogleTest program runs its tests in an order shuffled from one seed, so that no test leans on another;
# GTEST_RANDOM_SEED chooses the seed, to run one order again.
export GTEST_SHUFFLE=1
export GTEST_RANDOM_SEED=${GTEST_RANDOM_SEED:-$(((RANDOM * 32768 + RANDOM) % 99999 + 1))}
if ! [[ $GTEST_RANDOM_SEED =~ ^[0-9]{1,5}$ ]] || ((10#$GTEST_RANDOM_SEED < 1)); then
  echo "test.sh: GTEST_RANDOM_SEED must be a whole number from 1 to 99999, not '$GTEST_RANDOM_SEED'" >&2
  exit 2
fi
"$here/bootstrap.sh"
"$here/check-format.sh"
"$here/configure.sh" "$build" >/dev/null
cmake --build "$build" -j "$(nproc)"
# the Wine template once, before any test's clock runs
"$here/wine-run.sh" --prepare
cd "$build"
echo "test.sh: the tests run in the order of seed $GTEST_RANDOM_SEED; GTEST_RANDOM_SEED=$GTEST_RANDOM_SEED scripts/test.sh runs it again"
ctest -j "$(( $(nproc) * 2 ))" --output-on-failure --timeout 600 "$@"
