#!/bin/bash
# Runs the programs of two builds on the benchmark inputs, on paintings of
# every layout and coding and on drawings of several kinds and settings,
# and compares every output (files, standard output, exit code) with cmp.
# A speed change is committed only when this reports no difference.
#
#   scripts/bench-identity.sh OLD_BUILD NEW_BUILD [work directory]
#   (PARTS="paintings drawings" by default; either alone with PARTS=...)
#   scripts/bench-identity.sh --build COMMIT BUILD_DIR
#
# Both builds are Release builds with -DZB_BENCH=ON. --build makes one of
# COMMIT's sources with this tree's bench/ folder (the check's own tools).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

if [[ ${1:-} == --build ]]; then
  commit=$2 build=$3 src="$3-src"
  rm -rf "$src" && mkdir -p "$src"
  git -C "$root" archive "$commit" | tar x -C "$src"
  rm -rf "$src/bench" && cp -r "$root/bench" "$src/bench"
  cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZB_BENCH=ON \
    -DZB_SUBSYSTEMS="host;menu;dxf;painting" >/dev/null || exit 1
  cmake --build "$build" -j 6 >/dev/null || exit 1
  echo "built $commit in $build"
  exit 0
fi

old=$1 new=$2
work=${3:-$(mktemp -d /tmp/bench_identity_XXXXXX)}
mkdir -p "$work"
compared=0 differ=0

same() {  # label, old file, new file
  compared=$((compared + 1))
  if ! cmp -s "$2" "$3"; then
    differ=$((differ + 1))
    echo "DIFFERS: $1 ($2 vs $3)"
  fi
}

# Every file of two directories, by name.
same_tree() {  # label, old dir, new dir
  local names_old names_new f
  names_old=$(cd "$2" && find . -type f | sort)
  names_new=$(cd "$3" && find . -type f | sort)
  if [[ "$names_old" != "$names_new" ]]; then
    compared=$((compared + 1)) differ=$((differ + 1))
    echo "DIFFERS: $1: files $(echo $names_old) vs $(echo $names_new)"
    return
  fi
  for f in $names_old; do same "$1 $f" "$2/$f" "$3/$f"; done
}

parts=${PARTS:-paintings drawings}
# --- Paintings -----------------------------------------------------------
if [[ $parts == *paintings* ]]; then
paint="$work/paintings"
mkdir -p "$paint"
"$new/bench/painting/tools/make_paintings" "$paint" || exit 1
rm -f "$paint"/*.ppm
paintings=$(cd "$paint" && ls *.dpi | sed 's/\.dpi$//')

run_side() {  # side, build, dir, environment..., -- program args...
  local side=$1 build=$2 dir=$3
  shift 3
  local env=()
  while [[ $1 != -- ]]; do env+=("$1"); shift; done
  shift
  local program=$1
  shift
  (cd "$dir" && env -u ENTER "${env[@]}" "$build/bin/$program" "$@" >"$dir.stdout" 2>&1; echo "exit $?" >>"$dir.stdout")
}

# RASTEPS: EPS and messages, quiet and not, over its switches.
rasteps_switches=("" "-c" "-1" "-po" "-po -p A4 -c" "-p A3 -mb 20 -ml 15" "-8 -1" "-c -1")
for side in old new; do mkdir -p "$work/rasteps.$side"; done
for p in $paintings; do
  for s in "${rasteps_switches[@]}"; do
    for quiet in 0 1; do
      env=(ZB_DUMMY=1)
      [[ $quiet == 1 ]] && env=(ENTER=YES)
      for side in old new; do
        d="$work/rasteps.$side"
        rm -f "$d"/*
        cp "$paint/$p.dpi" "$d/"
        build=$old
        [[ $side == new ]] && build=$new
        # shellcheck disable=SC2086
        run_side $side "$build" "$d" "${env[@]}" -- rasteps $s "$p"
      done
      label="rasteps $s $p quiet=$quiet"
      same "$label stdout" "$work/rasteps.old.stdout" "$work/rasteps.new.stdout"
      same_tree "$label files" "$work/rasteps.old" "$work/rasteps.new"
    done
  done
done
# Two paintings in one run.
for side in old new; do
  d="$work/rasteps.$side" build=$old
  [[ $side == new ]] && build=$new
  rm -f "$d"/* && cp "$paint/k4c.dpi" "$paint/p1r.dpi" "$d/"
  run_side $side "$build" "$d" -- rasteps -c k4c p1r
done
same "rasteps two paintings stdout" "$work/rasteps.old.stdout" "$work/rasteps.new.stdout"
same_tree "rasteps two paintings files" "$work/rasteps.old" "$work/rasteps.new"

# Printer drivers: what reaches the printer and the messages.
driver_cases=(
  "rdj500|" "rdj500|-L" "rdj500|-L -2" "rdj500|-L -S -G1.5 -I0.3" "rdj500|-3 -L" "rdj500|-P -S"
  "rbenctp|" "rpjxl|" "rpjet|" "rquad|" "rseiko|" "rjdl|"
)
for side in old new; do mkdir -p "$work/print.$side"; done
for p in $paintings; do
  for c in "${driver_cases[@]}"; do
    driver=${c%%|*} switches=${c#*|}
    # The slow old landscape path: the big painting only in the first cases.
    [[ $p == b3000 && $driver == rdj500 && $switches != "" && $switches != "-L" ]] && continue
    [[ $p == b3000 && $driver != rdj500 ]] && continue
    for side in old new; do
      d="$work/print.$side" build=$old
      [[ $side == new ]] && build=$new
      rm -f "$d"/*
      cp "$paint/$p.dpi" "$d/"
      # shellcheck disable=SC2086
      run_side $side "$build" "$d" "ZB_LPT1=$d/lpt1.prn" -- $driver $switches "$p"
    done
    label="$driver $switches $p"
    same "$label stdout" "$work/print.old.stdout" "$work/print.new.stdout"
    same_tree "$label files" "$work/print.old" "$work/print.new"
  done
done
# Two paintings, the second in landscape with the curve already made.
for side in old new; do
  d="$work/print.$side" build=$old
  [[ $side == new ]] && build=$new
  rm -f "$d"/* && cp "$paint/k8c.dpi" "$paint/square.dpi" "$paint/tall.dpi" "$d/"
  run_side $side "$build" "$d" "ZB_LPT1=$d/lpt1.prn" -- rdj500 k8c -L -G3 square tall
done
same "rdj500 three paintings stdout" "$work/print.old.stdout" "$work/print.new.stdout"
same_tree "rdj500 three paintings files" "$work/print.old" "$work/print.new"

fi

# --- Drawings ------------------------------------------------------------
if [[ $parts == *drawings* ]]; then
draw="$work/drawings"
mkdir -p "$draw"
for drawing in "mixed 1" "mixed 3" "mixed 7" "tiny 1" "tiny 5" "tiny 7.5" "tiny 12"; do
  set -- $drawing
  name=$(echo "${1:0:1}$2" | tr 'a-z.' 'A-Z_').DXF
  "$new/bench/dxf-native/tools/dxf_convert" make "$1" "$2" "$draw/$name" || exit 1
done
if python3 -c 'import ezdxf' 2>/dev/null || /usr/bin/python3 -c 'import ezdxf' 2>/dev/null; then
  py=python3
  python3 -c 'import ezdxf' 2>/dev/null || py=/usr/bin/python3
  $py "$root/dxf/tests/make_fixtures.py" "$draw" >/dev/null 2>&1
fi
cp "$root"/dxf/tests/golden/*.dxf "$draw/" 2>/dev/null
for f in "$draw"/*; do
  # DOS names: upper case, 8.3.
  b=$(basename "$f")
  u=$(echo "$b" | tr 'a-z' 'A-Z')
  [[ "$b" != "$u" ]] && mv "$f" "$draw/$u"
done

dxf_settings=("" "resident=4" "polylines=0" "per_set=3" "fit=0 origin=0" "shared=1" "pens=1" "fill=40" "in_unit=1 out_unit=3")
for f in "$draw"/*.DXF; do
  b=$(basename "$f")
  big=0
  [[ $(stat -c %s "$f") -gt 2000000 ]] && big=1
  for s in "${dxf_settings[@]}" "3d"; do
    # Big drawings: the default settings, the swapping heap and 3D only.
    [[ $big == 1 && -n "$s" && "$s" != "resident=4" && "$s" != "3d" ]] && continue
    mode=native settings=$s
    [[ $s == 3d ]] && mode=native3d settings=""
    for side in old new; do
      d="$work/dxf.$side" build=$old
      [[ $side == new ]] && build=$new
      rm -rf "$d" && mkdir -p "$d/NATIVE" "$d/BACK"
      cp "$f" "$d/"
      # shellcheck disable=SC2086
      (cd "$d" && "$build/bench/dxf-native/tools/dxf_convert" $mode "$d" "$b" $settings >"$d/result" 2>&1)
      for drw in $(cd "$d/NATIVE" && ls *.DRW 2>/dev/null | head -3); do
        # shellcheck disable=SC2086
        (cd "$d" && "$build/bench/dxf-native/tools/dxf_convert" dxf "$d" "NATIVE\\$drw" $settings >>"$d/result" 2>&1)
      done
      rm -f "$d/$b"
    done
    same_tree "dxf $mode $b [$s]" "$work/dxf.old" "$work/dxf.new"
  done
done
fi

# Converted again over its own outputs, then over outputs one of which is
# read-only (the export fails and leaves the older outputs).
if [[ $parts == *drawings* ]]; then
  for side in old new; do
    d="$work/again.$side" build=$old
    [[ $side == new ]] && build=$new
    rm -rf "$d" && mkdir -p "$d/NATIVE" "$d/BACK"
    cp "$draw/M1.DXF" "$draw/T1.DXF" "$d/"
    for f in M1.DXF M1.DXF T1.DXF; do
      (cd "$d" && "$build/bench/dxf-native/tools/dxf_convert" native "$d" $f >>"$d/result" 2>&1)
    done
    chmod a-w "$d/NATIVE/M1003.DTD"
    (cd "$d" && "$build/bench/dxf-native/tools/dxf_convert" native "$d" M1.DXF >>"$d/result" 2>&1)
    chmod u+w "$d/NATIVE/M1003.DTD"
  done
  same_tree "dxf native again" "$work/again.old" "$work/again.new"
fi

echo "bench-identity: $compared outputs compared, $differ differ"
[[ $differ == 0 ]]
