#!/bin/sh
# Remakes the compressed fixtures of the archiver tests with jlha (a separate
# archiver; needs jlha-utils and a Java runtime). Run from anywhere; writes
# the .LZH files beside this script. The trees are made here, so the
# archives change only when this script does.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p tree/RMAN tree/WORK
i=0
while [ $i -lt 300 ]; do echo "line $i of the readme, some words to repeat"; i=$((i + 1)); done > tree/README.TXT
printf 'short\r\n' > tree/SHORT.DAT
: > tree/EMPTY.DAT
head -c 5000 /dev/zero | tr '\0' 'Z' > tree/ZEROS.BIN
awk 'BEGIN { for (i = 0; i < 4096; i++) printf "%c", (i * 7 + int(i / 13)) % 256 }' > tree/MIXED.BIN
echo 'render manual page' > tree/RMAN/PAGE1.TXT
echo 'another page' > tree/RMAN/PAGE2.TXT
echo 'work file' > tree/WORK/NOEXT
cd tree
for spec in 5:0 6:1 7:2 5:2; do
  m=${spec%%:*}; l=${spec##*:}
  out="$here/JL${m}H$l.LZH"
  rm -f "$out"
  jlha "a${l}o${m}q" "$out" README.TXT SHORT.DAT EMPTY.DAT ZEROS.BIN MIXED.BIN RMAN/PAGE1.TXT RMAN/PAGE2.TXT WORK/NOEXT
done
