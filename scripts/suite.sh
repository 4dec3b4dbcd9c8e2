#!/bin/bash
# Lays out the sample suite under BUILD_DIR/suite (drive C: holding a \ZB
# tree with the sample menu file) and starts ZB_MENU in it.
#   scripts/suite.sh BUILD_DIR [zb_menu arguments]
# The menu file is copied only when missing, so saved settings stay; remove
# BUILD_DIR/suite to start afresh. Like the suite's start batch file, it
# acts on ZB_MENU's exit code: 0 ends, any other names the program that
# temp.bat starts; the suite's main programs are not part of this project,
# so temp.bat is shown and ZB_MENU started again.
set -euo pipefail
if [[ $# -lt 1 ]]; then
  echo "usage: $0 BUILD_DIR [args]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift
suite="$build/suite"
zb="$suite/ZB"
mkdir -p "$zb/2D" "$zb/3D" "$zb/PAINT" "$zb/UTILS"
for f in zb_menu.dat ZB_MENU.HLP; do
  [[ -e "$zb/$f" ]] || cp "$root/shell/sample/$f" "$zb/$f"
done
# The utilities of this project that are built so far, under their DOS names.
for p in "$build"/bin/*; do
  [[ -x "$p" && -f "$p" ]] || continue
  name=$(basename "$p")
  [[ $name == zb_menu ]] && continue
  ln -sf "$p" "$zb/UTILS/${name^^}.EXE"
done
cd "$zb"
export ZB_DRIVES="C=$suite"
export ZB_CWD_C='\ZB'
while true; do
  rc=0
  "$build/bin/zb_menu" "$@" || rc=$?
  [[ $rc -eq 0 ]] && exit 0
  echo "ZB_MENU handed over with exit code $rc; temp.bat holds:"
  sed 's/\r$//' "$zb/temp.bat" 2>/dev/null || true
  read -r -p "Enter starts ZB_MENU again, q and Enter stop: " answer || exit "$rc"
  [[ $answer == q* ]] && exit "$rc"
done
