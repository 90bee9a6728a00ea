#!/usr/bin/env bash
# Benchmark, not a test: sorts generated texts of 100,000, 1,000,000 and
# 10,000,000 lines of printable characters (1 to 98 per line, about 48 MB for
# the million, 480 MB for ten million)
# with our sort and with the host's LC_ALL=C sort (its defaults: several
# threads, a large buffer), side by side in one run, each reading the file as
# standard input. Prints the median wall times, their ratio ours / host, both
# peak resident set sizes (/usr/bin/time -f %M), and whether the outputs are
# identical (with the default key they must be).
#
# Usage: bench/sort.sh [bindir]        (default: build/bin)
# Environment: BENCH_LINES (sizes, default "100000 1000000 10000000"), BENCH_REPS
# (repetitions, default 5; the median is reported).
set -euo pipefail
export LC_NUMERIC=C

. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/sortlib.sh"
bindir=$(cd "${1:-$root/build/bin}" && pwd)
sizes=${BENCH_LINES:-100000 1000000 10000000}
reps=${BENCH_REPS:-5}
needs "$bindir/sort"
[ -x /usr/bin/time ] || { echo "sort.sh: /usr/bin/time is needed for the memory figures" >&2; exit 1; }

header
status=0
for n in $sizes; do
  sorttext "$n"
  compare "$n" "$out/sort-$n.txt"
done
printf '\nratio: median ours / median host; KB: the largest peak resident set of the runs.\n'
exit $status
