#!/usr/bin/env bash
# Benchmark, not a test: sort at a hundred million lines. t100m.txt is ten
# copies of the ten-million-line text of sort.sh, each line of copy d
# prefixed with the digit d (4.9 GB, made on demand in bench/out/ and kept
# there until deleted by hand). Our sort and the host's LC_ALL=C sort (its
# defaults; it needs about 8 GB of memory) sort it and the ten-million-line
# text side by side in one run, each reading the file as standard input.
# Prints the median wall times, their ratio ours / host, both peak resident
# set sizes, whether the outputs are identical, and how our time per line
# at 100M compares with that at 10M. Check `df -h` first: the run files and
# the two outputs compared take about 15 GB more while it runs.
#
# Usage: bench/sort100m.sh [bindir]        (default: build/bin)
# Environment: BENCH_REPS (repetitions, default 3; the median is reported).
set -euo pipefail
export LC_NUMERIC=C

. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/sorttext.sh"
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

measure() {
  local text=$1
  shift
  /usr/bin/time -f '%e %M' -o "$out/time.txt" "$@" <"$text" >/dev/null
  cat "$out/time.txt"
}

printf 'bin: %s; host: LC_ALL=C sort; %d repetitions, median wall time\n' "$bindir" "$reps"
printf '%10s %10s %10s %8s %12s %12s  %s\n' lines ours host ratio "ours KB" "host KB" outputs
status=0
declare -A perline
for n in 10000000 100000000; do
  if [ "$n" = 10000000 ]; then text=$out/sort-10000000.txt; else text=$big; fi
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
  perline[$n]=$(awk -v t="$om" -v n="$n" 'BEGIN { print t / n }')
  printf '%10d %10.3f %10.3f %8.2f %12d %12d  %s\n' "$n" "$om" "$hm" \
    "$(awk -v a="$om" -v b="$hm" 'BEGIN { print a / b }')" "$omem" "$hmem" "$same"
done
printf '\nours, time per line at 100M / at 10M: %.2f\n' \
  "$(awk -v a="${perline[100000000]}" -v b="${perline[10000000]}" 'BEGIN { print a / b }')"
printf 'ratio: median ours / median host; KB: the largest peak resident set of the runs.\n'
exit $status
