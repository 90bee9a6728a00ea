# What the sort benchmarks share, sourced after lib.sh.
#
# sorttext N makes $out/sort-N.txt, N lines of 1 to 98 characters from the
# 95 printable ones (about 48 MB for a million), unless it is there already
# from the same seed. compare N TEXT sorts TEXT with our sort ($bindir) and
# the host's LC_ALL=C sort side by side, $reps times, and prints a row of
# the median wall times, their ratio, both peak resident sets and whether
# the outputs are identical (status is set to 1 when they are not); it
# leaves our median in ours_median.
sortseed=20261220

generate() { printable_lines "$1" "$sortseed"; }

sorttext() {
  keeptext "$out/sort-$1.txt" "$out/sort-$1.txt.seed" "$sortseed" generate "$1"
}

# "seconds peak-KB" of one run of the command with the text on standard input.
measure() {
  local text=$1
  shift
  /usr/bin/time -f '%e %M' -o "$out/time.txt" "$@" <"$text" >/dev/null
  cat "$out/time.txt"
}

header() {
  printf 'bin: %s; host: LC_ALL=C sort; %d repetitions, median wall time\n' "$bindir" "$reps"
  printf '%10s %10s %10s %8s %12s %12s  %s\n' lines ours host ratio "ours KB" "host KB" outputs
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
  printf '%10d %10.3f %10.3f %8.2f %12d %12d  %s\n' "$n" "$ours_median" "$hm" \
    "$(awk -v a="$ours_median" -v b="$hm" 'BEGIN { print a / b }')" "$omem" "$hmem" "$same"
}
