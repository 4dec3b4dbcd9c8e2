#!/bin/sh
# Remakes the distribution set whose part archives jlha compressed (a
# separate archiver; needs jlha-utils and a Java runtime, and lhasa):
#   install/tools/jlha/make_set.sh BUILD_DIR
# It writes the disk with the build's archive writer, takes each archive
# apart with lhasa and packs the members again with jlha, in turn -lh5- at
# header level 1, -lh7- at level 2, -lh5- at level 2 and -lh7- at level 1.
# The .LZH files go beside this script; remake them when the set changes.
set -eu
if [ $# -ne 1 ]; then
  echo "usage: $0 BUILD_DIR" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ZB_ARCHIVER="$build/install/make_archives" sh "$here/../make_dist.sh" "$work/disk"
rm -f "$here"/*.LZH
i=0
for archive in "$work"/disk/*.LZH; do
  name=$(basename "$archive")
  case $((i % 4)) in
    0) spec=5:1 ;; 1) spec=7:2 ;; 2) spec=5:2 ;; *) spec=7:1 ;;
  esac
  i=$((i + 1))
  m=${spec%%:*}; l=${spec##*:}
  tree="$work/x/$name"
  mkdir -p "$tree"
  # lhasa shows the stored upper-case names in lower case: back to upper
  members=$(lhasa l "$archive" | awk 'NR > 2 && !/^---/ && !/Total/ { print $NF }' | tr 'a-z' 'A-Z')
  lhasa xq2fw="$tree" "$archive"
  (cd "$tree" && find . -depth -mindepth 1 | while read -r p; do
     up=$(dirname "$p")/$(basename "$p" | tr 'a-z' 'A-Z')
     [ "$p" = "$up" ] || mv "$p" "$up"
   done)
  # shellcheck disable=SC2086
  (cd "$tree" && jlha "a${l}o${m}q" "$here/$name" $members)
done
