#!/usr/bin/env bash
# Benchmark, not a test: a permuted index of a generated text of 100,000 lines
# made with "rotix | sort | ixlay" and with the host's "LC_ALL=C ptx -w 79",
# side by side in one run. Prints the median wall times, the ratio ours / ptx,
# and each stage's share of the pipeline, the stages timed one by one through
# files (the last writing to /dev/null, as the timed pipeline does).
#
# Usage: bench/permindex.sh [bindir]        (default: build/bin)
# Environment: BENCH_LINES (lines of text, default 100000), BENCH_REPS
# (repetitions of each command, default 5; the median is reported).
#
# The text is generated once with a fixed seed into bench/out/ and reused
# while its size and seed are unchanged: lines of 1 to 98 characters, words of
# letters separated by blanks and now and then by a comma or a period, so that
# both indexes have one entry per word and their entry counts must agree.
set -euo pipefail
export LC_NUMERIC=C

. "$(dirname "$0")/lib.sh"
bindir=$(cd "${1:-$root/build/bin}" && pwd)
lines=${BENCH_LINES:-100000}
reps=${BENCH_REPS:-5}
seed=20261220
needs "$bindir/rotix" "$bindir/sort" "$bindir/ixlay"
text=$out/permindex-$lines.txt

generate() {
  awk -v seed="$seed" -v lines="$lines" "$AWK_TEXT"'
    BEGIN {
      x = seed
      vocabulary(8192, 10)
      for (l = 0; l < lines; l++) {
        target = 1 + rnd(98)
        line = vocab[rnd(8192)]
        while (length(line) < target) {
          s = rnd(16)
          line = line (s == 0 ? ", " : s == 1 ? ". " : " ") vocab[rnd(8192)]
        }
        print substr(line, 1, target)
      }
    }'
}

keeptext "$text" "$out/permindex-$lines.seed" "$seed" generate
rot=$out/permindex.rot
sorted=$out/permindex.sorted
index=$out/permindex.index
cat "$text" >/dev/null  # into the page cache

# Wall-clock seconds of one run of a shell command string.
timeone() { elapsed eval "$1"; }

pipeline='"$bindir/rotix" <"$text" | "$bindir/sort" | "$bindir/ixlay" >/dev/null'
ptx='LC_ALL=C ptx -w 79 <"$text" >/dev/null'
stage_rotix='"$bindir/rotix" <"$text" >"$rot"'
stage_sort='"$bindir/sort" <"$rot" >"$sorted"'
stage_ixlay='"$bindir/ixlay" <"$sorted" >/dev/null'

# The index through files must be the one through pipes, and both indexes
# must have one entry per word.
eval "$stage_rotix"; eval "$stage_sort"; "$bindir/ixlay" <"$sorted" >"$index"
status=0
if "$bindir/rotix" <"$text" | "$bindir/sort" | "$bindir/ixlay" | cmp -s - "$index"; then
  same="the same through pipes and through files"
else
  same="DIFFERS between pipes and files"
  status=1
fi
ours_n=$(wc -l <"$index")
ptx_n=$(LC_ALL=C ptx -w 79 <"$text" | wc -l)
if [ "$ours_n" -eq "$ptx_n" ]; then agree="agree ($ours_n)"; else agree="DIFFER: ours $ours_n, ptx $ptx_n"; status=1; fi

t_pipe=() t_ptx=() t_rotix=() t_sort=() t_ixlay=()
for ((r = 0; r < reps; r++)); do
  t_pipe+=("$(timeone "$pipeline")")
  t_ptx+=("$(timeone "$ptx")")
  t_rotix+=("$(timeone "$stage_rotix")")
  t_sort+=("$(timeone "$stage_sort")")
  t_ixlay+=("$(timeone "$stage_ixlay")")
done
m_pipe=$(printf '%s\n' "${t_pipe[@]}" | median)
m_ptx=$(printf '%s\n' "${t_ptx[@]}" | median)
m_rotix=$(printf '%s\n' "${t_rotix[@]}" | median)
m_sort=$(printf '%s\n' "${t_sort[@]}" | median)
m_ixlay=$(printf '%s\n' "${t_ixlay[@]}" | median)

printf 'text: %s (%d lines, %d bytes), %d repetitions each, median wall time\n' \
  "$text" "$(wc -l <"$text")" "$(wc -c <"$text")" "$reps"
printf 'ptx: %s\nbin: %s\n\n' "$(command -v ptx)" "$bindir"
printf '%-36s %8.3f s\n' "rotix | sort | ixlay (pipes)" "$m_pipe"
printf '%-36s %8.3f s\n' "LC_ALL=C ptx -w 79" "$m_ptx"
printf '%-36s %8.2f   (goal: at most 0.25)\n\n' "ratio ours / ptx" \
  "$(awk -v a="$m_pipe" -v b="$m_ptx" 'BEGIN { print a / b }')"
printf 'stages one by one, each reading the file of the one before (%s bytes of rotations);\n' \
  "$(wc -c <"$rot")"
printf 'ixlay writes to /dev/null, as the pipeline does:\n'
total=$(awk -v a="$m_rotix" -v b="$m_sort" -v c="$m_ixlay" 'BEGIN { print a + b + c }')
for stage in rotix sort ixlay; do
  v=m_$stage
  printf '  %-6s %8.3f s  %5.1f %%\n' "$stage" "${!v}" \
    "$(awk -v a="${!v}" -v t="$total" 'BEGIN { print 100 * a / t }')"
done
printf '  %-6s %8.3f s\n\n' total "$total"
printf 'index: %s; entries: %s\n' "$same" "$agree"
exit $status
