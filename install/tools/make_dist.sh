#!/bin/sh
# Writes the distribution disk from the sources in install/dist:
#   make_dist.sh DIR
# DIR becomes the disk's root (emptied first): INSTALL.EXE and LHA.EXE as
# stubs (our command processor runs the built program of a stub's name),
# INST.DAT, one directory per language with INSTALL.DAT, ZBINST.DAT and
# CONFIG.DAT, and the typeface library's base files with one ready-built
# typeface file, which FACEDESK's "/I B:" puts into C:\ZB\2D\TYPE. Every
# directory at the root counts as a language, so there is no other.
set -eu
if [ $# -ne 1 ]; then
  echo "usage: $0 DIR" >&2
  exit 2
fi
src=$(cd "$(dirname "$0")/../dist" && pwd)
out=$1
mkdir -p "$out"
find "$out" -mindepth 1 -maxdepth 1 -exec chmod -R u+w {} + -exec rm -rf {} +
for program in INSTALL LHA; do
  printf 'MZ stub of %s.EXE: the command processor runs the built program of this name.\r\n' "$program" \
    > "$out/$program.EXE"
done
cp "$src/INST.DAT" "$out/INST.DAT"
for language in ENGLISH GERMAN; do
  mkdir "$out/$language"
  for f in INSTALL.DAT ZBINST.DAT CONFIG.DAT; do
    cp "$src/$language/$f" "$out/$language/$f"
  done
done
# The typeface library's base files (an empty index, the other four as
# small stand-ins) and the typeface file FACEDESK's loader built once
# (tools/typeface/README.md).
: > "$out/IF.FNT"
for f in HQ3.FNT IF.SS HQ3UPDT.TYQ PLUGIN.TYQ; do
  printf 'Stand-in for the typeface library base file %s.\r\n' "$f" > "$out/$f"
done
cp "$src/../tools/typeface/5130.TYP" "$out/5130.TYP"
# The part archives and INST.DAT's size texts 40 and 50, when the archive
# writer is named (ZB_ARCHIVER=<build>/install/make_archives).
if [ -n "${ZB_ARCHIVER:-}" ]; then
  "$ZB_ARCHIVER" "$out" "$src/../.."
fi
