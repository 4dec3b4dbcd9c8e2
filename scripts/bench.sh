#!/bin/bash
# Builds the benchmarks (Release) and runs them: all, or those of the
# bench/ folders named on the command line (e.g. scripts/bench.sh painting).
# BENCH_BUILD_DIR (default build-bench) and BENCH_JOBS (default: the
# processors) choose the build; ZB_BENCH_BIN times another build's programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh" "$root/scripts/packages.txt" "$root/scripts/bench-packages.txt"
dir="${BENCH_BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DZB_BENCH=ON >/dev/null
cmake --build "$dir" -j "${BENCH_JOBS:-$(nproc)}"
folders=("$@")
if (( ${#folders[@]} == 0 )); then
  for d in "$root"/bench/*/; do folders+=("$(basename "$d")"); done
fi
for name in "${folders[@]}"; do
  bin_dir="$dir/bench/$name"
  [[ -d "$bin_dir" ]] || continue
  for exe in "$bin_dir"/*; do
    [[ -f "$exe" && -x "$exe" ]] || continue
    echo "== $name: $(basename "$exe")"
    (cd "$bin_dir" && "$exe")
  done
done
