#!/bin/bash
# Builds the suite, lays out the sample suite tree and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" "$root/scripts/packages.txt"
dir="$root/build"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# The programs only (those of the README's table and the demos), not the
# tests: the ones of this checkout's subsystems.
programs=(zb_menu zb command menuptch dxfxlat rasteps rdj500 rpjxl rpjet rquad rbenctp rseiko rjdl
          paldump dpxconv facedesk fntbuild shadform croppane consdemo dravdemo
          install_program lha make_archives install_dist install_addon)
known=$(cmake --build "$dir" --target help | sed -n 's/^\.\.\. \([A-Za-z0-9_]*\).*/\1/p')
targets=()
for p in "${programs[@]}"; do
  grep -qx "$p" <<<"$known" && targets+=("$p")
done
if (( ${#targets[@]} > 0 )); then
  cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"
else
  cmake --build "$dir" -j "$(nproc)"   # a generator that lists no targets: everything
fi
if [[ ! -x "$dir/bin/zb_menu" ]]; then
  echo "ZB_MENU is not built yet; the programs built so far are in $dir/bin:"
  ls "$dir/bin" 2>/dev/null || true
  exit 0
fi
# ZB_SUITE_INSTALL=1: a first installation from the distribution disk in a
# tree of its own, then the installed suite.
if [[ ${ZB_SUITE_INSTALL:-} == 1 ]]; then
  cmake --build "$dir" -j "$(nproc)" --target install_program lha make_archives
  exec "$root/scripts/install_suite.sh" "$dir" "$@"
fi
exec "$root/scripts/suite.sh" "$dir" "$@"
