#!/bin/bash
# Lays out the sample suite (drive C: holding a \ZB tree, a diskette in A:
# holding an Intellifont typeface diskette's files, the distribution disk in
# B: and the printer's output file) and
# starts the start loop zb in it.
#   scripts/suite.sh BUILD_DIR [zb_menu arguments]
# The tree goes to BUILD_DIR/suite, or to $ZB_SUITE when set: C/ is drive
# C:, A/ drive A:, LPT1.PRN what was printed. The menu file
# and the sample files are copied only when missing, so saved settings and
# work stay; remove the tree to start afresh. ZB_SUITE_LAYOUT_ONLY=1 lays
# the tree out and ends.
set -euo pipefail
if [[ $# -lt 1 ]]; then
  echo "usage: $0 BUILD_DIR [args]" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift
bin="$build/bin"
suite="${ZB_SUITE:-$build/suite}"
zb="$suite/C/ZB"
mkdir -p "$suite/A" "$suite/B"
mkdir -p "$zb/2D/TYPE" "$zb/3D" "$zb/PAINT" "$zb/UTILS" "$zb/WORK"
for f in zb_menu.dat ZB_MENU.HLP; do
  [[ -e "$zb/$f" ]] || cp "$root/shell/sample/$f" "$zb/$f"
done
for f in "$root"/shell/sample/files/*; do
  [[ -e "$zb/WORK/$(basename "$f")" ]] || cp "$f" "$zb/WORK/"
done
# A screen dump for DPXCONV, made here rather than kept (300 KB of planes).
[[ -e "$zb/WORK/SCREEN.DPB" ]] || python3 "$root/shell/sample/make_dump.py" "$zb/WORK/SCREEN.DPB"
# The typeface diskette for FACEDESK's "/L A:", and the library it adds to
# (which must hold an if.fnt).
for f in "$root"/shell/sample/diskette/*; do
  [[ -e "$suite/A/$(basename "$f")" ]] || cp "$f" "$suite/A/"
done
[[ -e "$zb/2D/TYPE/if.fnt" ]] || : > "$zb/2D/TYPE/if.fnt"
# The add-on package of the sample set (its .DOC and .LZH), when built.
for f in "$build"/addon/*; do
  [[ -f "$f" ]] || continue
  [[ -e "$suite/A/$(basename "$f")" ]] || cp "$f" "$suite/A/"
done

# Every program of ours in UTILS under its DOS name, with the data files
# they read beside them.
for p in "$bin"/*; do
  [[ -f "$p" ]] || continue
  name=$(basename "$p")
  if [[ -x "$p" ]]; then
    case $name in zb|zb_menu|command|consdemo|dravdemo) continue ;; esac
    ln -sfn "$p" "$zb/UTILS/${name^^}.EXE"
  else
    [[ -e "$zb/UTILS/$name" ]] || cp "$p" "$zb/UTILS/$name"
  fi
done

# The program entries of the menu file (string N the program, N + 1 its
# directory): ours where built, else a stand-in, so that the program's
# button is enabled and the hand-over reaches temp.bat. A stand-in run
# directly (the hidden-line program and the renderer, started by temp.bat
# under their own names) says it is not part of this build and waits for a
# key, as the batch stand-ins below do.
standin_exe() {
  local target=$1 program=$2 label
  case ${program^^} in
    HIDE.EXE) label="The hidden-line program" ;;
    DEZIDUVO.EXE) label="The renderer" ;;
    INSTALL.EXE) label="The installer" ;;
    *) label=${program%.*} ;;
  esac
  {
    printf '#!/bin/sh
# Stand-in for %s, a program of the suite that is not part of this build.
' "$program"
    printf 'printf "%%s\\r\\n" "%s is not part of this build." "ZB_MENU handed over: %s $*"
' "$label" "$program"
    printf 'exec "${ZB_BIN:-%s}/command" /c PAUSE
' "$bin"
  } > "$target"
  chmod +x "$target"
}

tr -d '\r' < "$zb/zb_menu.dat" | awk '
  $1 == "S" && $2 > 1000 && $2 < 1300 { t = $3; sub(/\^.*/, "", t); s[$2] = t }
  END { for (n in s) if (toupper(s[n]) ~ /\.EXE$/ && substr(s[n + 1], 1, 1) == "\\") print s[n], s[n + 1] }' |
while read -r program dir; do
  dir=${dir//\\//}
  target="$zb$dir/$program"
  ours="$bin/$(echo "${program%.*}" | tr '[:upper:]' '[:lower:]')"
  if [[ -x "$ours" && -f "$ours" ]]; then
    ln -sfn "$ours" "$target"
  elif [[ ! -e "$target" || -L "$target" ]] || grep -q "a program of the suite that is not part of this build" "$target"; then
    rm -f "$target"
    standin_exe "$target" "$program"
  fi
done

# What the suite's batch files do with temp.bat's program line: DXF starts
# the translator in its directory; the installer and the suite's main
# programs are not part of this build and say so.
printf '@ECHO OFF\r\nCD \\ZB\\UTILS\r\nDXFXLAT %%1 %%2 %%3 %%4 %%5 %%6 %%7 %%8 %%9\r\nCD \\ZB\r\n' > "$zb/DXF.BAT"
standin() {
  printf '@ECHO OFF\r\nECHO %s is not part of this build; ZB_MENU handed over: %s %%1 %%2 %%3 %%4 %%5 %%6 %%7 %%8 %%9\r\nPAUSE\r\n' \
    "$2" "$1" > "$zb/$1.BAT"
}
standin 2DMAKO "2D MAKO"
standin 3DKUBO "3D/KUBO"
standin PAINT "PAINT"
standin DISP "DISP"
standin MOVIE "MOVIE"

# The installer: INST.BAT runs INSTALL in UTILS, which finds INSTALL.CFG
# there and runs as the installed copy; its catalogues and notes lie
# beside it. C: gets a sample AUTOEXEC.BAT and CONFIG.SYS for its editor.
# Drive B: is the distribution disk, write-protected; A: stays the blank
# diskette ZB_MENU copies to.
printf '@ECHO OFF\r\nCD \\ZB\\UTILS\r\nINSTALL\r\nCD \\ZB\r\n' > "$zb/INST.BAT"
[[ -e "$zb/UTILS/INSTALL.CFG" ]] ||
  printf '; file          : INSTALL.CFG\r\n; description   : configuration file for ZEMBRIK INSTALL\r\n; last update   : 2026.12.27\r\n\r\n\r\nlanguage=english\r\n' > "$zb/UTILS/INSTALL.CFG"
for f in INST.DAT ENGLISH/INSTALL.DAT ENGLISH/CONFIG.DAT; do
  [[ -e "$zb/UTILS/${f#*/}" ]] || cp "$root/install/dist/$f" "$zb/UTILS/${f#*/}"
done
[[ -e "$suite/C/AUTOEXEC.BAT" ]] || printf '@ECHO OFF\r\nPROMPT $P$G\r\nPATH C:\\DOS;C:\\ZB\r\n' > "$suite/C/AUTOEXEC.BAT"
[[ -e "$suite/C/CONFIG.SYS" ]] || printf 'FILES=30\r\nBUFFERS=20\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n' > "$suite/C/CONFIG.SYS"
# What an installation leaves for Configure: the driver catalogues in
# DRIVERS and the start batch templates and EMMINFO.BAT in UTILS, each
# only when missing.
mkdir -p "$zb/DRIVERS"
for f in "$root"/install/dist/DRVDAT/* "$root"/install/dist/DRVINIT/*; do
  [[ -e "$zb/DRIVERS/$(basename "$f")" ]] || cp "$f" "$zb/DRIVERS/"
done
for f in "$root"/install/dist/UTILS/*.DEF "$root"/install/dist/UTILS/EMMINFO.BAT; do
  [[ -e "$zb/UTILS/$(basename "$f")" ]] || cp "$f" "$zb/UTILS/"
done
[[ -d "$suite/B" ]] && chmod -R u+w "$suite/B"
# With the archive writer built, B: carries the part archives too.
archiver="$build/install/make_archives"
[[ -x "$archiver" ]] || archiver=
ZB_ARCHIVER="$archiver" sh "$root/install/tools/make_dist.sh" "$suite/B"
chmod -R a-w "$suite/B"

[[ ${ZB_SUITE_LAYOUT_ONLY:-} == 1 ]] && exit 0
cd "$zb"
export ZB_DRIVES="C=$suite/C;A=$suite/A;B=$suite/B"
export ZB_WRITE_PROTECT=B
export ZB_CWD_C='\ZB'
export ZB_BIN="$bin"
export ZB_LPT1="${ZB_LPT1:-$suite/LPT1.PRN}"
# The terminal's mouse as the display driver's pointer, unless the user
# chose a driver setting (ZB_DRAVIX=window, or ZB_DRAVIX= for none).
export ZB_DRAVIX="${ZB_DRAVIX-pointer}"
exec "$bin/zb" "$@"
