#!/bin/bash
# A first installation from the distribution disk, then the installed suite:
#   scripts/install_suite.sh BUILD_DIR [zb_menu arguments]
# The tree goes to $ZB_SUITE, or to BUILD_DIR/suite-install: C/ is drive C:
# (a CONFIG.SYS and AUTOEXEC.BAT, no \ZB until INSTALL makes it), B/ the
# distribution disk as make_dist.sh writes it (typeface files included),
# write-protected, A/ a blank diskette with the sample
# add-on package. INSTALL runs as
# B:\INSTALL.EXE through the command processor; after a completed
# installation (INSTALL.CFG and ZB.CFG written) the start loop runs in the
# new C:\ZB. Remove the tree to start afresh.
set -euo pipefail
if [[ $# -lt 1 ]]; then
  echo "usage: $0 BUILD_DIR [args]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift
bin="$build/bin"
suite="${ZB_SUITE:-$build/suite-install}"
mkdir -p "$suite/A" "$suite/B" "$suite/C"
[[ -e "$suite/C/AUTOEXEC.BAT" ]] || printf '@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS;C:\\ZB\r\n' > "$suite/C/AUTOEXEC.BAT"
[[ -e "$suite/C/CONFIG.SYS" ]] || printf 'FILES=30\r\nBUFFERS=20\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n' > "$suite/C/CONFIG.SYS"
# The add-on package of the sample set (its .DOC and .LZH) on A:, when built.
for f in "$build"/addon/*; do
  [[ -f "$f" ]] || continue
  [[ -e "$suite/A/$(basename "$f")" ]] || cp "$f" "$suite/A/"
done
chmod -R u+w "$suite/B"
archiver="$build/install/make_archives"
[[ -x "$archiver" ]] || archiver=
ZB_ARCHIVER="$archiver" sh "$root/install/tools/make_dist.sh" "$suite/B"
# The part archives as jlha packed them (-lh5- and -lh7-, header levels 1
# and 2; install/tools/jlha), so that the installation unpacks compressed
# archives made by another archiver.
cp "$root"/install/tools/jlha/*.LZH "$suite/B/"
chmod -R a-w "$suite/B"
[[ ${ZB_SUITE_LAYOUT_ONLY:-} == 1 ]] && exit 0

export ZB_DRIVES="C=$suite/C;A=$suite/A;B=$suite/B"
export ZB_WRITE_PROTECT=B
export ZB_BIN="$bin"
export ZB_LPT1="${ZB_LPT1:-$suite/LPT1.PRN}"
export ZB_CWD_C='\'
cd "$suite/C"
"$bin/command" /c 'B:\INSTALL.EXE' || true
zb="$suite/C/ZB"
if [[ ! -f "$zb/UTILS/INSTALL.CFG" || ! -f "$zb/ZB.CFG" ]]; then
  echo "The installation was not completed."
  exit 0
fi
cd "$zb"
export ZB_CWD_C='\ZB'
export ZB_DRAVIX="${ZB_DRAVIX-pointer}"
exec "$bin/zb" "$@"
