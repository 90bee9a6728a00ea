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
bindir=$(cd "${1:-$root/build/bin}" && pwd)
sizes=${BENCH_LINES:-100000 1000000 10000000}
reps=${BENCH_REPS:-5}
seed=20261220
needs "$bindir/sort"
[ -x /usr/bin/time ] || { echo "sort.sh: /usr/bin/time is needed for the memory figures" >&2; exit 1; }

# Lines of 1 to 98 characters from the 95 printable ones.
generate() { printable_lines "$1" "$seed"; }

# "seconds peak-KB" of one run of the command with the text on standard input.
measure() {
  local text=$1
  shift
  /usr/bin/time -f '%e %M' -o "$out/time.txt" "$@" <"$text" >/dev/null
  cat "$out/time.txt"
}

printf 'bin: %s; host: LC_ALL=C sort; %d repetitions, median wall time\n' "$bindir" "$reps"
printf '%10s %10s %10s %8s %12s %12s  %s\n' lines ours host ratio "ours KB" "host KB" outputs
status=0
for n in $sizes; do
  text=$out/sort-$n.txt
  keeptext "$text" "$text.seed" "$seed" generate "$n"
  cat "$text" >/dev/null  # into the page cache
  "$bindir/sort" <"$text" >"$out/ours.txt"
  LC_ALL=C sort <"$text" >"$out/host.txt"
  if cmp -s "$out/ours.txt" "$out/host.txt"; then same=identical; else same=DIFFER; status=1; fi
  rm -f "$out/ours.txt" "$out/host.txt"
  ours=() host=() oursm=() hostm=()
  for ((r = 0; r < reps; r++)); do
    read -r t m < <(measure "$text" "$bindir/sort")
    ours+=("$t") oursm+=("$m")
    read -r t m < <(measure "$text" env LC_ALL=C sort)
    host+=("$t") hostm+=("$m")
  done
  om=$(printf '%s\n' "${ours[@]}" | median)
  hm=$(printf '%s\n' "${host[@]}" | median)
  omem=$(printf '%s\n' "${oursm[@]}" | sort -n | tail -n 1)
  hmem=$(printf '%s\n' "${hostm[@]}" | sort -n | tail -n 1)
  printf '%10d %10.3f %10.3f %8.2f %12d %12d  %s\n' "$n" "$om" "$hm" \
    "$(awk -v a="$om" -v b="$hm" 'BEGIN { print a / b }')" "$omem" "$hmem" "$same"
done
printf '\nratio: median ours / median host; KB: the largest peak resident set of the runs.\n'
exit $status
