#!/usr/bin/env bash
# Benchmark, not a test: times termtally, rowtally and glyphtally against the
# host's wc -w, wc -l and wc -c on a generated text of about 100 MB, side by
# side in one run, and prints the times and the ratios ours / wc. Each is
# timed twice: reading the file by redirection (program < file), the way a
# user runs them, and reading a pipe (cat file | program). wc is timed in the
# locale this script was started with and with LC_ALL=C.
#
# Usage: bench/counters.sh [bindir]        (default: build/bin)
# Environment: BENCH_MB (size of the text, default 100), BENCH_REPS
# (repetitions of each command, default 7; the median is reported).
#
# The text is generated once with a fixed seed into bench/out/ and reused while
# its size and seed are unchanged. It is ASCII letters, with blanks, tabs and
# line feeds as the only white space, and ends with a line feed, so that the
# counts must agree: termtally = wc -w, rowtally = wc -l, glyphtally = wc -c.
set -euo pipefail
export LC_NUMERIC=C

. "$(dirname "$0")/lib.sh"
bindir=$(cd "${1:-$root/build/bin}" && pwd)
mb=${BENCH_MB:-100}
reps=${BENCH_REPS:-7}
seed=20261220
needs "$bindir/termtally" "$bindir/rowtally" "$bindir/glyphtally"
text=$out/counters-${mb}mb.txt

# Words of 1 to 12 letters; lines of 0 to 24 words, a few empty; mostly
# single blanks between words, sometimes a tab or a run of blanks, and now and
# then leading or trailing white space.
generate() {
  awk -v seed="$seed" -v bytes=$((mb * 1000000)) "$AWK_TEXT"'
    BEGIN {
      x = seed
      vocabulary(4096, 12)
      total = 0
      while (total < bytes) {
        n = rnd(25)
        line = rnd(16) == 0 ? "\t" : ""
        for (i = 0; i < n; i++) {
          if (i > 0) {
            s = rnd(20)
            line = line (s == 0 ? "\t" : s == 1 ? "   " : s == 2 ? " \t " : " ")
          }
          line = line vocab[rnd(4096)]
        }
        if (rnd(32) == 0) line = line "  "
        print line
        total += length(line) + 1
      }
    }'
}

keeptext "$text" "$out/counters-${mb}mb.seed" "$seed" generate
size=$(wc -c <"$text")
cat "$text" >/dev/null  # into the page cache

# Wall-clock seconds of one run of a command on the text, read from the file
# ("file": command < text) or from a pipe ("pipe": cat text | command).
fromfile() { "$@" <"$text" >/dev/null; }
frompipe() { cat "$text" | "$@" >/dev/null; }
timeone() {
  local how=$1
  shift
  elapsed "from$how" "$@"
}

best() { sort -n | head -n 1; }

deflocale=${LC_ALL:-${LC_CTYPE:-${LANG:-POSIX}}}
[ -n "$deflocale" ] || deflocale=POSIX

printf 'text: %s (%d bytes), %d repetitions each, median (best) wall time in s\n' \
  "$text" "$size" "$reps"
printf 'wc: %s; default locale: %s\n' "$(wc --version 2>/dev/null | head -n 1 || echo wc)" \
  "$deflocale"
printf 'bin: %s\n\n' "$bindir"

record_machine counters
status=0
for how in file pipe; do
  [ "$how" = file ] && printf 'from the file (program < text):\n' ||
    printf '\nfrom a pipe (cat text | program):\n'
  printf '%-11s %-6s %16s %16s %16s %8s %8s  %s\n' program wc ours "wc ($deflocale)" "wc (C)" \
    "ratio" "ratio C" counts
  for pair in "termtally -w" "rowtally -l" "glyphtally -c"; do
    set -- $pair
    prog=$1
    flag=$2
    ours_count=$("$bindir/$prog" <"$text")
    wc_count=$(wc "$flag" <"$text" | tr -d ' ')
    wcc_count=$(LC_ALL=C wc "$flag" <"$text" | tr -d ' ')
    if [ "$ours_count" = "$wc_count" ] && [ "$ours_count" = "$wcc_count" ]; then
      agree="agree ($ours_count)"
    else
      agree="DIFFER: ours $ours_count, wc $wc_count, wc C $wcc_count"
      status=1
    fi
    ours=() wcd=() wcc=()
    for ((r = 0; r < reps; r++)); do
      ours+=("$(timeone "$how" "$bindir/$prog")")
      wcd+=("$(timeone "$how" wc "$flag")")
      wcc+=("$(timeone "$how" env LC_ALL=C wc "$flag")")
    done
    om=$(printf '%s\n' "${ours[@]}" | median)
    ob=$(printf '%s\n' "${ours[@]}" | best)
    dm=$(printf '%s\n' "${wcd[@]}" | median)
    db=$(printf '%s\n' "${wcd[@]}" | best)
    cm=$(printf '%s\n' "${wcc[@]}" | median)
    cb=$(printf '%s\n' "${wcc[@]}" | best)
    printf '%-11s %-6s %16s %16s %16s %8.2f %8.2f  %s\n' "$prog" "wc $flag" \
      "$(printf '%.3f (%.3f)' "$om" "$ob")" "$(printf '%.3f (%.3f)' "$dm" "$db")" \
      "$(printf '%.3f (%.3f)' "$cm" "$cb")" \
      "$(awk -v a="$om" -v b="$dm" 'BEGIN { print a / b }')" \
      "$(awk -v a="$om" -v b="$cm" 'BEGIN { print a / b }')" "$agree"
    record counters "$prog $how" "$om" "wc $flag" "$dm"
  done
done
printf '\nratio: median ours / median wc in the default locale; ratio C: with LC_ALL=C.\n'
printf 'For reference, reading alone (cat): from the file %.3f s, through a pipe %.3f s\n' \
  "$(for ((r = 0; r < reps; r++)); do timeone file cat; done | median)" \
  "$(for ((r = 0; r < reps; r++)); do timeone pipe cat; done | median)"
exit $status
