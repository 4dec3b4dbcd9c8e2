#!/bin/bash
# Builds everything and runs every test: a normal build, then one under
# AddressSanitizer and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" "$root/scripts/packages.txt"
jobs=$(nproc)
status=0
for variant in normal asan; do
  dir="$root/build-test-$variant"
  flags=()
  [[ $variant == asan ]] && flags+=(-DZB_SANITIZE=ON)
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests ($variant build)"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure || status=1
done
exit $status
