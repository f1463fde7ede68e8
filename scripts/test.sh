#!/usr/bin/env bash
# Installs what is needed, builds and runs every test; then the same tests
# built with the address and undefined-behaviour sanitizers.
#   scripts/test.sh            all tests, then the sanitizer build
#   scripts/test.sh --fast     all tests, no sanitizer build
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

# Free space in GiB where the builds go.
free_gib() { df -Pk "$here" | awk 'NR == 2 { print int($4 / 1048576) }'; }
echo "== $(free_gib) GiB free for the builds =="
if [ "$(free_gib)" -lt 8 ] && [ -z "${CCACHE_MAXSIZE:-}" ]; then
  echo "Short of disk: the compiler cache is kept to 1 GiB."
  export CCACHE_MAXSIZE=1G
fi

"$here/scripts/setup.sh" "$here/build" -DTIVOLANTI_BUILD_TESTS=ON
(cd "$here/build" && ctest --output-on-failure -j "$jobs" --timeout 120)

if [ "${1:-}" != "--fast" ]; then
  echo "== sanitizer build (address, undefined) =="
  # A sanitizer build takes about 1.5 GiB. Where the disk is short, the first
  # build's outputs go (ccache brings them back quickly on the next build)
  # rather than the run failing half-way with a full disk.
  if [ "$(free_gib)" -lt 4 ]; then
    echo "Only $(free_gib) GiB free: removing the outputs of $here/build first."
    cmake --build "$here/build" --target clean
    echo "== $(free_gib) GiB free now =="
  fi
  "$here/scripts/setup.sh" "$here/build-asan" -DTIVOLANTI_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  (cd "$here/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure -j "$jobs" --timeout 300)
fi
