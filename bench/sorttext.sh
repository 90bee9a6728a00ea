# The texts of the sort benchmarks, sourced after lib.sh: sorttext N makes
# $out/sort-N.txt, N lines of 1 to 98 characters from the 95 printable ones
# (about 48 MB for a million), unless it is there already from the same seed.
sortseed=20261220

generate() {
  awk -v seed="$sortseed" -v n="$1" "$AWK_TEXT"'
    BEGIN {
      x = seed
      for (c = 32; c < 127; c++) ch[c - 32] = sprintf("%c", c)
      for (i = 0; i < n; i++) {
        len = 1 + rnd(98)
        s = ""
        for (k = 0; k < len; k++) s = s ch[rnd(95)]
        print s
      }
    }'
}

sorttext() {
  keeptext "$out/sort-$1.txt" "$out/sort-$1.txt.seed" "$sortseed" generate "$1"
}
