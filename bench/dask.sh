#!/usr/bin/env bash
# Benchmark, not a test: find and sort on the ten million lines of
# bench/sort.sh (about 480 MB, kept in bench/out/) with bracetools-dask on four
# local worker processes against the program alone, side by side in one run,
# and what the scheduler costs for each shard (bench/daskshards.sh: how that
# cost holds as the shards get smaller).
#
#   alone    the program on the file (find by name, sort on standard input)
#   local    bracetools-dask --local 4: the cluster started and stopped
#   joined   bracetools-dask --scheduler on a cluster of four single-threaded
#            workers started once (dask scheduler, dask worker) for the script
#
# The outputs must be identical: find's always, sort's with the whole-line
# key on lines shorter than the key. The overhead per shard is the joined
# rowtally's time on a 1 MB file in 1 KB shards less its time in one shard,
# over the number of shards.
#
# Usage: bench/dask.sh [bindir]        (default: build/bin)
# Environment: BENCH_REPS (repetitions, default 3; the median is reported),
# BENCH_RUNNER (the bracetools-dask to time, default scale/bracetools-dask).
set -euo pipefail
export LC_NUMERIC=C

. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/dasklib.sh"
bindir=$(cd "${1:-$root/build/bin}" && pwd)
reps=${BENCH_REPS:-3}
runner=${BENCH_RUNNER:-$root/scale/bracetools-dask}
needs "$bindir/find" "$bindir/sort" "$bindir/rowtally"
/usr/bin/python3 -c 'import distributed' 2>/dev/null ||
  { echo "dask.sh: Debian's python3-distributed is needed" >&2; exit 1; }

n=10000000
text=$out/sort-$n.txt
keeptext "$text" "$text.seed" 20261220 printable_lines "$n" 20261220
cat "$text" >/dev/null  # into the page cache
pattern=xyz

cluster_scratch dask
package=$(package_dir "$runner")
start_cluster "$scratch" 4 ${package:+"$package"}

discard() { "$@" >/dev/null; }
alone_find() { "$bindir/find" "$pattern" "$text"; }
alone_sort() { "$bindir/sort" <"$text"; }
local_find() { "$runner" --local 4 --bindir "$bindir" find "$pattern" "$text"; }
local_sort() { "$runner" --local 4 --bindir "$bindir" sort "$text"; }
joined_find() { "$runner" --scheduler "$address" --bindir "$bindir" find "$pattern" "$text"; }
joined_sort() { "$runner" --scheduler "$address" --bindir "$bindir" sort "$text"; }

status=0
printf 'text: %s (%d bytes); 4 workers; %d repetitions, median wall seconds\n' \
  "$text" "$(stat -c %s "$text")" "$reps"
printf 'load before: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%6s %10s %10s %10s %8s %8s  %s\n' program alone local joined local/a joined/a outputs
for program in find sort; do
  alone_$program >"$scratch/alone.txt"
  joined_$program >"$scratch/joined.txt"
  if cmp -s "$scratch/alone.txt" "$scratch/joined.txt"; then same=identical; else same=DIFFER; status=1; fi
  rm -f "$scratch/alone.txt" "$scratch/joined.txt"
  a=() l=() j=()
  for ((r = 0; r < reps; r++)); do
    a+=("$(elapsed discard alone_$program)")
    l+=("$(elapsed discard local_$program)")
    j+=("$(elapsed discard joined_$program)")
  done
  am=$(printf '%s\n' "${a[@]}" | median)
  lm=$(printf '%s\n' "${l[@]}" | median)
  jm=$(printf '%s\n' "${j[@]}" | median)
  printf '%6s %10.3f %10.3f %10.3f %8.2f %8.2f  %s\n' "$program" "$am" "$lm" "$jm" \
    "$(awk -v a="$lm" -v b="$am" 'BEGIN { print a / b }')" \
    "$(awk -v a="$jm" -v b="$am" 'BEGIN { print a / b }')" "$same"
done

small=$scratch/small.txt
head -c 1000000 "$text" >"$small"
shards=$(shard_count "$small" 1000)
one=() many=()
for ((r = 0; r < reps; r++)); do
  one+=("$(elapsed discard "$runner" --scheduler "$address" --bindir "$bindir" rowtally "$small")")
  many+=("$(elapsed discard "$runner" --scheduler "$address" --bindir "$bindir" \
    --shard-size 1000 rowtally "$small")")
done
om=$(printf '%s\n' "${one[@]}" | median)
mm=$(printf '%s\n' "${many[@]}" | median)
printf '\nrowtally on 1 MB, joined: one shard %.3f s, %d shards %.3f s: %.2f ms a shard\n' \
  "$om" "$shards" "$mm" "$(awk -v a="$mm" -v b="$om" -v n="$shards" 'BEGIN { print (a - b) * 1000 / (n - 1) }')"
printf 'load after: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
