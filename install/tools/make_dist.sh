#!/bin/sh
# Writes the distribution disk from the sources in install/dist:
#   make_dist.sh DIR
# DIR becomes the disk's root (emptied first): INSTALL.EXE and LHA.EXE as
# stubs (our command processor runs the built program of a stub's name),
# INST.DAT, and one directory per language with INSTALL.DAT, ZBINST.DAT and
# CONFIG.DAT. Every directory at the root counts as a language, so there
# is no other.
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
# The part archives and INST.DAT's size texts 40 and 50, when the archive
# writer is named (ZB_ARCHIVER=<build>/install/make_archives).
if [ -n "${ZB_ARCHIVER:-}" ]; then
  "$ZB_ARCHIVER" "$out" "$src/../.."
fi
