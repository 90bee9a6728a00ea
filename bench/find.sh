#!/usr/bin/env bash
# Benchmark, not a test: times find against the host's LC_ALL=C grep -n and,
# when it is installed, ripgrep (rg -n --no-heading; Debian package ripgrep)
# with equivalent patterns on a generated text of about 100 MB, side by side
# in one run, checks that they all print the same lines with the same numbers
# (find right-aligns its numbers in three columns, the others do not), and
# prints the times and the ratios ours / grep and ours / rg.
#
# Usage: bench/find.sh [bindir]        (default: build/bin)
# Environment: BENCH_MB (size of the text, default 100), BENCH_REPS
# (repetitions of each command, default 7; the median is reported).
#
# The text is generated once with a fixed seed into bench/out/ and reused.
# It is lines of words; about 1 % of the lines hold the word "harbour", and
# about 5 % end with a number; none holds "xyzzy". Every program reads the
# file by name and writes into a pipe (grep would stop at the first match if
# it saw /dev/null).
set -euo pipefail
export LC_NUMERIC=C

. "$(dirname "$0")/lib.sh"
bindir=$(cd "${1:-$root/build/bin}" && pwd)
mb=${BENCH_MB:-100}
reps=${BENCH_REPS:-7}
seed=20261221
needs "$bindir/find"
text=$out/find-${mb}mb.txt

keeptext "$text" "$out/find-${mb}mb.seed" "$seed" words $((mb * 1000000)) "$seed"
size=$(wc -c <"$text")
lines=$(wc -l <"$text")
cat "$text" >/dev/null  # into the page cache

# Wall-clock seconds of one run of "command text | cat".
# grep and rg end with status 1 when nothing matches, which is no failure here.
search() { "$@" "$text" | cat >/dev/null || true; }
timeone() { elapsed search "$@"; }

have_rg=false
if command -v rg >/dev/null 2>&1; then have_rg=true; fi

printf 'text: %s (%d bytes, %d lines), %d repetitions each, median wall time in s\n' \
  "$text" "$size" "$lines" "$reps"
printf 'grep: %s\n' "$(grep --version | head -n 1)"
if $have_rg; then
  printf 'rg: %s\n' "$(rg --version | head -n 1)"
else
  echo 'rg: not installed (apt-get install ripgrep), its columns are left out'
fi
printf 'bin: %s\n\n' "$bindir"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

record_machine find
status=0
printf '%-8s %-8s %-7s %8s %7s %7s %7s %6s %6s  %s\n' case find grep matches ours grep rg \
  /grep /rg 'goals /grep, /rg'
# Each case: a name, find's pattern (as find's command line must see it:
# quoted where it holds * or ?), the pattern of grep and rg, and the goals
# for the ratios ours / grep and ours / rg ("-" for none). The goals against
# grep are the ratios before the second round of speed work: no slower.
while IFS='|' read -r name ours theirs goalgrep goalrg; do
  [ -n "$name" ] || continue
  a=$("$bindir/find" "$ours" "$text" | sed 's/^ *//' | md5sum)
  b=$({ LC_ALL=C grep -n -e "$theirs" "$text" || true; } | md5sum)
  matches=$(LC_ALL=C grep -c -e "$theirs" "$text" || true)
  if [ "$a" != "$b" ]; then
    echo "find.sh: $name: the outputs of find and grep differ" >&2
    status=1
  fi
  if $have_rg && [ "$({ rg -n --no-heading -e "$theirs" "$text" || true; } | md5sum)" != "$b" ]; then
    echo "find.sh: $name: the outputs of rg and grep differ" >&2
    status=1
  fi
  # Each command in turn, one repetition of all of them at a time, so that
  # a change in the machine's load falls on all of them alike.
  o=() g=() rr=()
  for ((r = 0; r < reps; r++)); do
    o+=("$(timeone "$bindir/find" "$ours")")
    g+=("$(timeone env LC_ALL=C grep -n -e "$theirs")")
    if $have_rg; then rr+=("$(timeone rg -n --no-heading -e "$theirs")"); fi
  done
  om=$(printf '%s\n' "${o[@]}" | median)
  gm=$(printf '%s\n' "${g[@]}" | median)
  rm_=- byrg=-
  if $have_rg; then
    rm_=$(printf '%.3f' "$(printf '%s\n' "${rr[@]}" | median)")
    byrg=$(ratio "$om" "$rm_")
  fi
  printf '%-8s %-8s %-7s %8d %7.3f %7.3f %7s %6s %6s  <= %s, %s\n' "$name" "$ours" "$theirs" \
    "$matches" "$om" "$gm" "$rm_" "$(ratio "$om" "$gm")" "$byrg" "$goalgrep" "$goalrg"
  record find "$name" "$om" "grep -n" "$gm"
done <<'CASES'
absent|xyzzy|xyzzy|0.65|0.45
literal|harbour|harbour|0.85|-
class|[0-9]$|[0-9]$|1.05|0.25
repeat|"q?*z"|q.*z|0.7|-
repeat2|"a?*b"|a.*b|0.75|0.15
CASES
exit $status
