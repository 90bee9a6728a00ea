# What the sort benchmarks share, sourced after lib.sh.
#
# sorttext N makes $out/sort-N.txt, N lines of 1 to 98 characters from the
# 95 printable ones (about 48 MB for a million), unless it is there already
# from the same seed. compare N TEXT sorts TEXT with our sort ($bindir) and
# the host's LC_ALL=C sort side by side, $reps times, and prints a row of
# the median wall times, their ratio, both peak resident sets and whether
# the outputs are identical (status is set to 1 when they are not); it
# leaves our median in ours_median. With pin set (a taskset -c list of
# processors), both sorts run on those processors alone; labelwidth is the
# width and labelname the heading of the first column (the label compare
# is given, N for sort.sh). With basebin set (another build's bindir), its
# sort is timed too, in each repetition beside ours, and a row for it,
# labelled base, comes first.
#
# shapedtext SHAPE N makes $out/sort-SHAPE-N.txt, N lines of shaped_lines
# (lib.sh); the shape random is the text of sorttext.
sortseed=20261220
pin=
basebin=
labelwidth=10
labelname=lines

generate() { printable_lines "$1" "$sortseed"; }

sorttext() {
  keeptext "$out/sort-$1.txt" "$out/sort-$1.txt.seed" "$sortseed" generate "$1"
}

shapedtext() {
  if [ "$1" = random ]; then
    sorttext "$2"
    shaped=$out/sort-$2.txt
  else
    shaped=$out/sort-$1-$2.txt
    keeptext "$shaped" "$shaped.seed" "$sortseed" shaped_lines "$1" "$2" "$sortseed"
  fi
}

# "seconds peak-KB" of one run of the command with the text on standard input:
# the wall time to the microsecond (time's %e has hundredths only).
measure() {
  local text=$1 start end
  shift
  if [ -n "$pin" ]; then set -- taskset -c "$pin" "$@"; fi
  start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$out/time.txt" "$@" <"$text" >/dev/null
  end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" -v m="$(cat "$out/time.txt")" 'BEGIN { printf "%.6f %d\n", b - a, m }'
}

header() {
  printf 'bin: %s; host: LC_ALL=C sort; %d repetitions, median wall time\n' "$bindir" "$reps"
  printf "%${labelwidth}s %10s %10s %8s %12s %12s  %s\n" "$labelname" ours host ratio "ours KB" "host KB" outputs
}

compare() {
  local n=$1 text=$2 same t m r
  cat "$text" >/dev/null  # into the page cache, as far as it fits
  LC_ALL=C sort <"$text" >"$out/host.txt"
  same=identical
  for b in "$bindir" ${basebin:+"$basebin"}; do
    "$b/sort" <"$text" >"$out/ours.txt"
    cmp -s "$out/ours.txt" "$out/host.txt" || { same=DIFFER; status=1; }
  done
  rm -f "$out/ours.txt" "$out/host.txt"
  local ours=() host=() oursm=() hostm=() base=() basem=()
  for ((r = 0; r < reps; r++)); do
    if [ -n "$basebin" ]; then
      read -r t m < <(measure "$text" "$basebin/sort")
      base+=("$t") basem+=("$m")
    fi
    read -r t m < <(measure "$text" "$bindir/sort")
    ours+=("$t") oursm+=("$m")
    read -r t m < <(measure "$text" env LC_ALL=C sort)
    host+=("$t") hostm+=("$m")
  done
  local hm hmem
  hm=$(printf '%s\n' "${host[@]}" | median)
  hmem=$(printf '%s\n' "${hostm[@]}" | sort -n | tail -n 1)
  if [ -n "$basebin" ]; then row "$n base" "$hm" "$hmem" "$same" base basem; fi
  row "$n" "$hm" "$hmem" "$same" ours oursm
  ours_median=$(printf '%s\n' "${ours[@]}" | median)
}

# row LABEL HOST-MEDIAN HOST-KB OUTPUTS TIMES KBS: the row of the sort whose
# times and peaks are in the arrays named TIMES and KBS.
row() {
  local -n times=$5 kbs=$6
  local med mem
  med=$(printf '%s\n' "${times[@]}" | median)
  mem=$(printf '%s\n' "${kbs[@]}" | sort -n | tail -n 1)
  printf "%${labelwidth}s %10.3f %10.3f %8.2f %12d %12d  %s\n" "$1" "$med" "$2" \
    "$(awk -v a="$med" -v b="$2" 'BEGIN { print a / b }')" "$mem" "$3" "$4"
}
