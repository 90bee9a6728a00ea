#!/usr/bin/env bash
# Benchmark, not a test: our sort against the host's LC_ALL=C sort on texts
# of the shapes that real input has (lib.sh's shaped_lines: in order, in
# reverse order, five distinct lines, a 44-byte prefix shared by every line)
# and on sort.sh's random text, each on the sets of processors given (both
# sorts pinned to them with taskset), side by side in one run, with the
# figures of sort.sh. A row's label is shape, lines and processors; with
# BENCH_BASE, the sort of another build (its bindir) is timed in the same
# run, beside ours in each repetition, in a row of its own labelled base.
#
# Usage: bench/sortshapes.sh [bindir]        (default: build/bin)
# Environment: BENCH_SHAPES (default "inorder reverse five prefix44
# random"), BENCH_LINES (default 1000000), BENCH_CPUS (taskset -c lists, or
# "all" for no pinning; default "all 0,1"), BENCH_REPS (default 5; the
# median is reported), BENCH_BASE (default none).
set -euo pipefail
export LC_NUMERIC=C

. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/sortlib.sh"
bindir=$(cd "${1:-$root/build/bin}" && pwd)
shapes=${BENCH_SHAPES:-inorder reverse five prefix44 random}
sizes=${BENCH_LINES:-1000000}
cpusets=${BENCH_CPUS:-all 0,1}
reps=${BENCH_REPS:-5}
basebin=${BENCH_BASE:+$(cd "$BENCH_BASE" && pwd)}
needs "$bindir/sort"
[ -z "$basebin" ] || needs "$basebin/sort"
command -v taskset >/dev/null || { echo "sortshapes.sh: taskset is needed" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "sortshapes.sh: /usr/bin/time is needed for the memory figures" >&2; exit 1; }

labelwidth=29
labelname="shape lines processors"
printf 'load: %s\n' "$(uptime)"
[ -z "$basebin" ] || printf 'base: %s\n' "$basebin"
header
status=0
for n in $sizes; do
  for shape in $shapes; do
    shapedtext "$shape" "$n"
    for cpus in $cpusets; do
      if [ "$cpus" = all ]; then pin=; else pin=$cpus; fi
      compare "$shape $n $cpus" "$shaped"
    done
  done
done
pin=
printf 'load: %s\n' "$(uptime)"
printf '\nratio: median ours / median host; KB: the largest peak resident set of the runs.\n'
exit $status
