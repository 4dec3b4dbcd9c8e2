#!/bin/bash
# Lays out the sample suite under BUILD_DIR/suite (drive C: holding a \ZB
# tree with the sample menu file) and starts ZB_MENU in it.
#   scripts/suite.sh BUILD_DIR [zb_menu arguments]
# The menu file is copied only when missing, so saved settings stay; remove
# BUILD_DIR/suite to start afresh.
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
exec "$build/bin/zb_menu" "$@"
