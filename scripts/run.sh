#!/bin/bash
# Builds the suite, lays out the sample suite tree and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" "$root/scripts/packages.txt"
dir="$root/build"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "$(nproc)"
if [[ ! -x "$dir/bin/zb_menu" ]]; then
  echo "ZB_MENU is not built yet; the programs built so far are in $dir/bin:"
  ls "$dir/bin" 2>/dev/null || true
  exit 0
fi
exec "$root/scripts/suite.sh" "$dir" "$@"
