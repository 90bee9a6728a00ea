#!/usr/bin/env bash
# Benchmark, not a test: what a shard costs bracetools-dask's index (and so
# its sort) as the shards get smaller. index of an 89 KB text (bench/lib.sh's
# words) joined to a standing cluster of four single-threaded workers, at
# --shard-size 300, 100 and 30 (about 300, 900 and 3,000 shards): the wall
# seconds, the milliseconds for each shard, and that figure against the one
# at 300 bytes. A shard's cost is its tasks (sampled, parted) and its slice
# in each key range's read; were each range to read every shard's whole cut
# file, the time for each shard would grow with the shards. The output must
# be the programs' on one machine (rotix | sort | ixlay).
#
# Usage: bench/daskshards.sh [bindir] [runner...]
#   bindir   default build/bin
#   runner   bracetools-dask scripts timed side by side (default
#            scale/bracetools-dask), such as an older one's:
#            git worktree add /tmp/old OLD
#            bench/daskshards.sh build/bin /tmp/old/scale/bracetools-dask scale/bracetools-dask
# Environment: BENCH_REPS (repetitions, default 1; the median is reported).
set -euo pipefail
export LC_NUMERIC=C

. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/dasklib.sh"
bindir=$(cd "${1:-$root/build/bin}" && pwd)
shift || true
runners=("$@")
[ ${#runners[@]} -gt 0 ] || runners=("$root/scale/bracetools-dask")
reps=${BENCH_REPS:-1}
needs "$bindir/rotix" "$bindir/sort" "$bindir/ixlay"
/usr/bin/python3 -c 'import distributed' 2>/dev/null ||
  { echo "daskshards.sh: Debian's python3-distributed is needed" >&2; exit 1; }

text=$out/daskshards-89k.txt
keeptext "$text" "$text.seed" 20270104 words 89000 20270104

cluster_scratch daskshards
packages=()
for runner in "${runners[@]}"; do
  dir=$(package_dir "$runner")
  [ -z "$dir" ] || packages+=("$dir")
done
start_cluster "$scratch" 4 "${packages[@]}"
"$bindir/rotix" <"$text" | "$bindir/sort" | "$bindir/ixlay" >"$scratch/alone.txt"
kept() { "$@" >"$scratch/got.txt"; }

printf 'text: %s (%d bytes); index joined to 4 workers; %d repetitions, median\n' \
  "$text" "$(stat -c %s "$text")" "$reps"
printf 'load before: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-40s %6s %7s %9s %10s %8s  %s\n' runner shard shards seconds 'ms/shard' '/at 300' output
status=0
for runner in "${runners[@]}"; do
  base=
  for size in 300 100 30; do
    shards=$(shard_count "$text" "$size")
    times=()
    for ((r = 0; r < reps; r++)); do
      times+=("$(elapsed kept "$runner" --scheduler "$address" --bindir "$bindir" \
        --scratch "$scratch" --shard-size "$size" index "$text")")
      if cmp -s "$scratch/alone.txt" "$scratch/got.txt"; then same=identical; else same=DIFFER; status=1; fi
    done
    t=$(printf '%s\n' "${times[@]}" | median)
    per=$(awk -v t="$t" -v n="$shards" 'BEGIN { print t * 1000 / n }')
    base=${base:-$per}
    printf '%-40s %6d %7d %9.2f %10.1f %8.2f  %s\n' "$runner" \
      "$size" "$shards" "$t" "$per" "$(awk -v a="$per" -v b="$base" 'BEGIN { print a / b }')" "$same"
  done
done
printf 'load after: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
