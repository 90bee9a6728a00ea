#!/usr/bin/env bash
# Benchmark, not a test: find on a busy machine. For each K in BENCH_BUSY,
# K spinning processes of this script's own keep processors 0 to K-1 busy
# (each ends by itself after BENCH_SPIN seconds, and all are stopped when the
# script ends), while find, ripgrep (rg -n --no-heading; Debian package
# ripgrep) and ugrep (ugrep -n; Debian package ugrep) search the ten million
# lines (about 480 MB) of sort.sh, side by side in one run, in three ways:
# on every processor (all), pinned to the free ones K to N-1 (free), and
# pinned to the free processor K alone (one). Prints the median wall times
# and the ratios find on all / find on the free ones (goal at most 1.1),
# find on all / find on one (goal at most 1.0) and find / rg on all (goals
# at K = 4), the machine's load before and after, and checks that every
# program prints the same lines in every way.
#
# Usage: bench/findload.sh [bindir [otherbindir]]   (default: build/bin)
#   With otherbindir, the find there (an earlier build) is timed alongside
#   on all processors, for a before and after in one run.
# Environment: BENCH_REPS (repetitions of each command, default 5; the
# median is reported), BENCH_BUSY (default "0 2 4 8"), BENCH_SPIN (seconds
# a spinner lives at most, default 600), BENCH_CASES (default "literal
# repeat").
set -euo pipefail
export LC_NUMERIC=C

. "$(dirname "$0")/lib.sh"
bindir=$(cd "${1:-$root/build/bin}" && pwd)
other=${2:+$(cd "$2" && pwd)}
reps=${BENCH_REPS:-5}
spin=${BENCH_SPIN:-600}
needs "$bindir/find" ${other:+"$other/find"}
for p in rg ugrep taskset; do
  command -v "$p" >/dev/null 2>&1 || { echo "findload.sh: $p is needed" >&2; exit 1; }
done
n=$(nproc)

text=$out/sort-10000000.txt
keeptext "$text" "$text.seed" 20261220 printable_lines 10000000 20261220
cat "$text" >/dev/null  # into the page cache

spinners=()
stopspinners() {
  for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${spinners[@]}"; do wait "$pid" 2>/dev/null || true; done
  spinners=()
}
trap stopspinners EXIT
# busy K: processors 0 to K-1 each get a spinner of their own.
busy() {
  local k
  for ((k = 0; k < $1; k++)); do
    taskset -c "$k" timeout "$spin" sh -c 'while :; do :; done' &
    spinners+=($!)
  done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
load() { printf 'load %s, %s processors' "$(cut -d' ' -f1-3 /proc/loadavg)" "$n"; }
median_of() { printf '%s\n' "$@" | median; }
# on CPUS COMMAND...: COMMAND on the processors CPUS ("all" for no pinning).
on() {
  local cpus=$1
  shift
  if [ "$cpus" = all ]; then "$@"; else taskset -c "$cpus" "$@"; fi
}
# run CPUS COMMAND...: one run on the text, into a pipe; grep-like programs
# end with status 1 when nothing matches, no failure here.
run() {
  local cpus=$1
  shift
  on "$cpus" "$@" "$text" | cat >/dev/null || true
}

printf '%s, %d repetitions, median wall time in s\n' "$(load)" "$reps"
printf 'rg: %s; ugrep: %s\nbin: %s%s\n\n' "$(rg --version | sed -n 1p)" \
  "$(ugrep --version | sed -n 1p)" "$bindir" "${other:+; before: $other}"
printf '%-3s %-8s %7s %7s %7s %7s %7s %7s %7s %7s %7s %7s %9s %8s\n' K case all free one before \
  rg rg-free ugrep all/free all/one /rg 'goal /rg' 'load'
status=0
for k in ${BENCH_BUSY:-0 2 4 8}; do
  if ((k >= n)); then continue; fi
  free=$k-$((n - 1))
  busy "$k"
  sleep 0.5
  while IFS='|' read -r case ours theirs goal; do
    [ -n "$case" ] || continue
    case " ${BENCH_CASES:-literal repeat} " in *" $case "*) ;; *) continue ;; esac
    want=$({ rg -n --no-heading -e "$theirs" "$text" || true; } | md5sum)
    for cpus in all "$free" "$k"; do
      got=$(on "$cpus" "$bindir/find" "$ours" "$text" | sed 's/^ *//' | md5sum)
      [ "$got" = "$want" ] || { echo "findload.sh: K=$k $case on $cpus: find and rg differ" >&2; status=1; }
    done
    if [ "$({ ugrep -n -e "$theirs" "$text" || true; } | md5sum)" != "$want" ]; then
      echo "findload.sh: K=$k $case: ugrep and rg differ" >&2
      status=1
    fi
    a=() f=() o=() b=() r=() rf=() u=()
    # One repetition of each command at a time, so that a change in the
    # machine's load falls on all of them alike.
    for ((j = 0; j < reps; j++)); do
      a+=("$(elapsed run all "$bindir/find" "$ours")")
      f+=("$(elapsed run "$free" "$bindir/find" "$ours")")
      o+=("$(elapsed run "$k" "$bindir/find" "$ours")")
      if [ -n "$other" ]; then b+=("$(elapsed run all "$other/find" "$ours")"); fi
      r+=("$(elapsed run all rg -n --no-heading -e "$theirs")")
      rf+=("$(elapsed run "$free" rg -n --no-heading -e "$theirs")")
      u+=("$(elapsed run all ugrep -n -e "$theirs")")
    done
    am=$(median_of "${a[@]}") fm=$(median_of "${f[@]}") om=$(median_of "${o[@]}")
    rm_=$(median_of "${r[@]}") rfm=$(median_of "${rf[@]}") um=$(median_of "${u[@]}")
    bm=-
    if [ -n "$other" ]; then bm=$(printf '%.3f' "$(median_of "${b[@]}")"); fi
    g=-
    if [ "$k" = 4 ]; then g="<= $goal"; fi
    printf '%-3s %-8s %7.3f %7.3f %7.3f %7s %7.3f %7.3f %7.3f %7s %7s %7s %9s %8s\n' "$k" "$case" \
      "$am" "$fm" "$om" "$bm" "$rm_" "$rfm" "$um" "$(ratio "$am" "$fm")" "$(ratio "$am" "$om")" \
      "$(ratio "$am" "$rm_")" "$g" "$(cut -d' ' -f1 /proc/loadavg)"
  done <<'CASES'
literal|xyzzy|xyzzy|0.5
repeat|"a?*b"|a.*b|0.15
CASES
  stopspinners
done
printf '\n%s\n' "$(load)"
printf 'goals: all/free <= 1.1, all/one <= 1.0; /rg at K = 4 as given.\n'
exit $status
