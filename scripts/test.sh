#!/usr/bin/env bash
# Installs what is needed, builds and runs every test; then the same tests
# built with the address and undefined-behaviour sanitizers.
#   scripts/test.sh            all tests, then the sanitizer build
#   scripts/test.sh --fast     all tests, no sanitizer build
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

"$here/scripts/setup.sh" "$here/build" -DTIVOLANTI_BUILD_TESTS=ON
(cd "$here/build" && ctest --output-on-failure -j "$jobs" --timeout 120)

if [ "${1:-}" != "--fast" ]; then
  echo "== sanitizer build (address, undefined) =="
  "$here/scripts/setup.sh" "$here/build-asan" -DTIVOLANTI_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  (cd "$here/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j "$jobs" --timeout 300)
fi
