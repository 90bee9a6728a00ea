#!/usr/bin/env bash
# Benchmark, not a test: times find against the host's LC_ALL=C grep -n with
# equivalent patterns on a generated text of about 100 MB, side by side in
# one run, checks that both print the same lines with the same numbers (find
# right-aligns its numbers in three columns, grep does not), and prints the
# times and the ratios ours / grep.
#
# Usage: bench/find.sh [bindir]        (default: build/bin)
# Environment: BENCH_MB (size of the text, default 100), BENCH_REPS
# (repetitions of each command, default 7; the median is reported).
#
# The text is generated once with a fixed seed into bench/out/ and reused.
# It is lines of words; about 1 % of the lines hold the word "harbour", and
# about 5 % end with a number. Both programs read the file by name and write
# into a pipe (grep would stop at the first match if it saw /dev/null).
set -euo pipefail
export LC_NUMERIC=C

. "$(dirname "$0")/lib.sh"
bindir=$(cd "${1:-$root/build/bin}" && pwd)
mb=${BENCH_MB:-100}
reps=${BENCH_REPS:-7}
seed=20261221
needs "$bindir/find"
text=$out/find-${mb}mb.txt

# Words of 1 to 12 letters from a vocabulary drawn once; lines of 0 to 16
# words.
generate() {
  awk -v seed="$seed" -v bytes=$((mb * 1000000)) "$AWK_TEXT"'
    BEGIN {
      x = seed
      vocabulary(4096, 12)
      total = 0
      while (total < bytes) {
        n = rnd(17)
        at = rnd(100) == 0 ? rnd(n + 1) : -1
        line = ""
        for (i = 0; i <= n; i++) {
          if (i == at) line = line (i > 0 ? " " : "") "harbour"
          if (i < n) line = line (line != "" ? " " : "") vocab[rnd(4096)]
        }
        if (rnd(20) == 0) line = line " " rnd(10000)
        print line
        total += length(line) + 1
      }
    }'
}

keeptext "$text" "$out/find-${mb}mb.seed" "$seed" generate
size=$(wc -c <"$text")
lines=$(wc -l <"$text")
cat "$text" >/dev/null  # into the page cache

# Wall-clock seconds of one run of "command text | cat".
search() { "$@" "$text" | cat >/dev/null; }
timeone() { elapsed search "$@"; }

printf 'text: %s (%d bytes, %d lines), %d repetitions each, median wall time in s\n' \
  "$text" "$size" "$lines" "$reps"
printf 'grep: %s\nbin: %s\n\n' "$(grep --version | head -n 1)" "$bindir"

status=0
printf '%-10s %-12s %-10s %9s %8s %8s %7s  %s\n' case find grep matches ours grep ratio goal
# Each case: a name, find's pattern (as find's command line must see it:
# quoted where it holds * or ?), grep's pattern, and the goal for the ratio.
while IFS='|' read -r name ours theirs goal; do
  [ -n "$name" ] || continue
  a=$("$bindir/find" "$ours" "$text" | sed 's/^ *//' | md5sum)
  b=$(LC_ALL=C grep -n -e "$theirs" "$text" | md5sum)
  matches=$(LC_ALL=C grep -c -e "$theirs" "$text")
  if [ "$a" != "$b" ]; then
    echo "find.sh: $name: the outputs differ" >&2
    status=1
  fi
  o=() g=()
  for ((r = 0; r < reps; r++)); do
    o+=("$(timeone "$bindir/find" "$ours")")
    g+=("$(timeone env LC_ALL=C grep -n -e "$theirs")")
  done
  om=$(printf '%s\n' "${o[@]}" | median)
  gm=$(printf '%s\n' "${g[@]}" | median)
  ratio=$(awk -v a="$om" -v b="$gm" 'BEGIN { printf "%.2f", a / b }')
  printf '%-10s %-12s %-10s %9d %8.3f %8.3f %7s  <= %s\n' "$name" "$ours" "$theirs" "$matches" \
    "$om" "$gm" "$ratio" "$goal"
done <<'CASES'
literal|harbour|harbour|1.5
class|[0-9]$|[0-9]$|1.5
repeat|"q?*z"|q.*z|1.0
repeat2|"a?*b"|a.*b|1.0
CASES
exit $status
