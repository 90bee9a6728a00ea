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
# is given, N for sort.sh).
#
# shapedtext SHAPE N makes $out/sort-SHAPE-N.txt, N lines of shaped_lines
# (lib.sh); the shape random is the text of sorttext.
sortseed=20261220
pin=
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
  "$bindir/sort" <"$text" >"$out/ours.txt"
  LC_ALL=C sort <"$text" >"$out/host.txt"
  if cmp -s "$out/ours.txt" "$out/host.txt"; then same=identical; else same=DIFFER; status=1; fi
  rm -f "$out/ours.txt" "$out/host.txt"
  local ours=() host=() oursm=() hostm=()
  for ((r = 0; r < reps; r++)); do
    read -r t m < <(measure "$text" "$bindir/sort")
    ours+=("$t") oursm+=("$m")
    read -r t m < <(measure "$text" env LC_ALL=C sort)
    host+=("$t") hostm+=("$m")
  done
  ours_median=$(printf '%s\n' "${ours[@]}" | median)
  local hm omem hmem
  hm=$(printf '%s\n' "${host[@]}" | median)
  omem=$(printf '%s\n' "${oursm[@]}" | sort -n | tail -n 1)
  hmem=$(printf '%s\n' "${hostm[@]}" | sort -n | tail -n 1)
  printf "%${labelwidth}s %10.3f %10.3f %8.2f %12d %12d  %s\n" "$n" "$ours_median" "$hm" \
    "$(awk -v a="$ours_median" -v b="$hm" 'BEGIN { print a / b }')" "$omem" "$hmem" "$same"
}
