#!/usr/bin/env bash
# Benchmark, not a test: find against ripgrep (rg -n --no-heading; Debian
# package ripgrep) and, when it is installed, ugrep (ugrep -n; Debian package
# ugrep) on one large file, side by side in one run, in four ways:
# on every processor the run may use, both limited to one processor
# (taskset -c 0) and to two (taskset -c 0,1), and reading a pipe (cat
# text | ...). The texts are the 100 MB text of find.sh and the ten million
# lines (about 480 MB) of sort.sh, made on demand with their generators.
# Prints the median wall times, the ratio ours / rg and its goal, find's
# largest peak resident set (/usr/bin/time -f %M), the time of each text
# through the pipe alone (cat text | cat) and the load and processors of the
# machine before and after, and checks that find prints the same lines in
# every way, and the same as rg.
#
# Usage: bench/findcores.sh [bindir [otherbindir]]   (default: build/bin)
#   With otherbindir, the find there (an earlier build) is timed alongside,
#   for a before and after in one run.
# Environment: BENCH_REPS (repetitions of each command, default 5; the
# median is reported), BENCH_TEXTS (default "100mb 10m").
set -euo pipefail
export LC_NUMERIC=C

. "$(dirname "$0")/lib.sh"
bindir=$(cd "${1:-$root/build/bin}" && pwd)
other=${2:+$(cd "$2" && pwd)}
reps=${BENCH_REPS:-5}
needs "$bindir/find" ${other:+"$other/find"}
command -v rg >/dev/null 2>&1 || { echo "findcores.sh: rg is needed (apt-get install ripgrep)" >&2; exit 1; }
have_ugrep=false
if command -v ugrep >/dev/null 2>&1; then have_ugrep=true; fi
[ -x /usr/bin/time ] || { echo "findcores.sh: /usr/bin/time is needed for the memory figures" >&2; exit 1; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
load() { printf 'load %s, %s processors' "$(cut -d' ' -f1-3 /proc/loadavg)" "$(nproc)"; }

# run WAY TEXT COMMAND...: one run of COMMAND on TEXT, into a pipe.
# grep-like programs end with status 1 when nothing matches, no failure here.
run() {
  local way=$1 text=$2
  shift 2
  case $way in
  all) "$@" "$text" | cat >/dev/null || true ;;
  one) taskset -c 0 "$@" "$text" | cat >/dev/null || true ;;
  two) taskset -c 0,1 "$@" "$text" | cat >/dev/null || true ;;
  pipe) cat "$text" | "$@" | cat >/dev/null || true ;;
  esac
}
output() {
  local way=$1 text=$2
  shift 2
  case $way in
  all) "$@" "$text" ;;
  one) taskset -c 0 "$@" "$text" ;;
  two) taskset -c 0,1 "$@" "$text" ;;
  pipe) cat "$text" | "$@" ;;
  esac
}
median_of() { printf '%s\n' "$@" | median; }
catpipe() { cat "$1" | cat >/dev/null; }

printf '%s, %d repetitions, median wall time in s; rg: %s\n' "$(load)" "$reps" \
  "$(rg --version | sed -n 1p)"
printf 'bin: %s%s\n\n' "$bindir" "${other:+; before: $other}"
if ! $have_ugrep; then echo 'ugrep: not installed (apt-get install ugrep), its column is left out'; fi
printf '%-6s %-7s %-5s %8s %8s %8s %8s %7s %7s %9s\n' text case way ours before rg ugrep /rg goal \
  'peak KB'
status=0
for name in ${BENCH_TEXTS:-100mb 10m}; do
  case $name in
  100mb)
    text=$out/find-100mb.txt
    keeptext "$text" "$out/find-100mb.seed" 20261221 words 100000000 20261221
    ;;
  10m)
    text=$out/sort-10000000.txt
    keeptext "$text" "$text.seed" 20261220 printable_lines 10000000 20261220
    ;;
  esac
  cat "$text" >/dev/null  # into the page cache
  # What the pipe rows cost before any search: the text through a pipe of
  # the default size into cat, which only reads (find widens its pipe).
  c=()
  for ((k = 0; k < reps; k++)); do c+=("$(elapsed catpipe "$text")"); done
  printf '%-6s %-7s %-5s %8.3f   (cat text | cat alone)\n' "$name" - pipe "$(median_of "${c[@]}")"
  # Each case: a name, find's pattern, rg's, and the goals of ours / rg for
  # the four ways, one text's then the other's.
  while IFS='|' read -r case ours theirs goals; do
    [ -n "$case" ] || continue
    read -r g100all g10all gone gtwo gpipe <<<"$goals"
    want=$({ rg -n --no-heading -e "$theirs" "$text" || true; } | md5sum)
    for way in all one two pipe; do
      got=$(output "$way" "$text" "$bindir/find" "$ours" | sed 's/^ *//' | md5sum)
      if [ "$got" != "$want" ]; then
        echo "findcores.sh: $name $case $way: find and rg print different lines" >&2
        status=1
      fi
      o=() b=() r=() u=()
      # One repetition of each command at a time, so that a change in the
      # machine's load falls on all of them alike.
      for ((k = 0; k < reps; k++)); do
        o+=("$(elapsed run "$way" "$text" "$bindir/find" "$ours")")
        if [ -n "$other" ]; then b+=("$(elapsed run "$way" "$text" "$other/find" "$ours")"); fi
        r+=("$(elapsed run "$way" "$text" rg -n --no-heading -e "$theirs")")
        if $have_ugrep; then u+=("$(elapsed run "$way" "$text" ugrep -n -e "$theirs")"); fi
      done
      om=$(median_of "${o[@]}")
      bm=-
      if [ -n "$other" ]; then bm=$(printf '%.3f' "$(median_of "${b[@]}")"); fi
      rm_=$(median_of "${r[@]}")
      um=-
      if $have_ugrep; then um=$(printf '%.3f' "$(median_of "${u[@]}")"); fi
      case $way in
      all) if [ "$name" = 100mb ]; then goal=$g100all; else goal=$g10all; fi ;;
      one) goal=$gone ;;
      two) goal=$gtwo ;;
      pipe) goal=$gpipe ;;
      esac
      peak=-
      if [ "$way" = all ] || [ "$way" = pipe ]; then
        peak=$(
          output "$way" "$text" /usr/bin/time -f %M -o "$out/time.txt" "$bindir/find" "$ours" >/dev/null
          cat "$out/time.txt"
        )
      fi
      printf '%-6s %-7s %-5s %8.3f %8s %8.3f %8s %7s %7s %9s\n' "$name" "$case" "$way" "$om" "$bm" \
        "$rm_" "$um" "$(ratio "$om" "$rm_")" "<= $goal" "$peak"
    done
  done <<'CASES'
literal|xyzzy|xyzzy|0.45 0.3 1.0 0.8 0.4
class|[0-9]$|[0-9]$|0.25 0.15 1.0 - 0.4
repeat|"a?*b"|a.*b|0.15 0.1 1.0 0.4 0.4
CASES
done
printf '\n%s\n' "$(load)"
printf 'peak KB: find'"'"'s largest resident set, on every processor and through the pipe.\n'
exit $status
