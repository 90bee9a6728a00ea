#!/usr/bin/env bash
# Benchmark, not a test: sort at a hundred million lines. t100m.txt is ten
# copies of the ten-million-line text of sort.sh, each line of copy d
# prefixed with the digit d (4.9 GB, made on demand in bench/out/ and kept
# there until deleted by hand). Our sort and the host's LC_ALL=C sort (its
# defaults; it needs about 8 GB of memory) sort it and the ten-million-line
# text side by side in one run, each reading the file as standard input,
# with the figures of sort.sh for each, then how our time per line at 100M
# compares with that at 10M. Check `df -h` first: the run files and the two
# outputs compared take about 15 GB more while it runs.
#
# Usage: bench/sort100m.sh [bindir]        (default: build/bin)
# Environment: BENCH_REPS (repetitions, default 3; the median is reported).
set -euo pipefail
export LC_NUMERIC=C

. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/sortlib.sh"
bindir=$(cd "${1:-$root/build/bin}" && pwd)
reps=${BENCH_REPS:-3}
needs "$bindir/sort"
[ -x /usr/bin/time ] || { echo "sort100m.sh: /usr/bin/time is needed for the memory figures" >&2; exit 1; }

sorttext 10000000
big=$out/t100m.txt
if [ ! -s "$big" ]; then
  echo "generating $big ..." >&2
  for d in 0 1 2 3 4 5 6 7 8 9; do sed "s/^/$d/" "$out/sort-10000000.txt"; done >"$big.tmp"
  mv "$big.tmp" "$big"
fi

header
status=0
compare 10000000 "$out/sort-10000000.txt"
at10m=$ours_median
compare 100000000 "$big"
printf '\nours, time per line at 100M / at 10M: %.2f\n' \
  "$(awk -v a="$ours_median" -v b="$at10m" 'BEGIN { print (a / 100000000) / (b / 10000000) }')"
printf 'ratio: median ours / median host; KB: the largest peak resident set of the runs.\n'
exit $status
