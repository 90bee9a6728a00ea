#!/bin/sh
# Benchmark (not a test): restoring a squeezed 100 MB generated text with
# detamp, against gzip -d on a gzip of the same text. Both write a file.
#
#   sh bench/detamp.sh [build-dir]     (default: build, after `make`)
#
# The text is made by a fixed generator, so every run restores the same
# bytes. Generated files go to bench/out/.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
detamp=$build/bin/detamp
squeeze=$build/tests/squeeze
out=$root/bench/out
mkdir -p "$out"

for tool in "$detamp" "$squeeze"; do
  [ -x "$tool" ] || { echo "bench: $tool is missing; build first (make)" >&2; exit 1; }
done

text=$out/text.txt
if [ ! -f "$text" ] || [ "$(wc -c < "$text")" -ne 100000000 ]; then
  echo "generating 100 MB of text ..."
  # Words from a fixed list, chosen by a Park-Miller generator (exact in the
  # doubles of any awk), in lines of about 70 characters.
  awk 'BEGIN {
    n = split("the of and to in is was that for it with as his on be at by had " \
              "are but from or have an they which one you were all her she there " \
              "would their we him been has when who will no more if out so said " \
              "what up its about than into them can only other time new some could " \
              "these two may first then do any like my now over such our man me " \
              "even most made after also did many before must through back years " \
              "where much your way well down should because each just those people " \
              "squeeze restore archive header decoder checksum 1987 1990 2024", w, " ")
    x = 20240601; size = 0; line = ""
    while (size < 100000000) {
      x = (x * 16807) % 2147483647
      word = w[1 + int(x / 2147483647 * n)]
      if (length(line) + length(word) > 70) {
        printf "%s\n", line; size += length(line) + 1
        x = (x * 16807) % 2147483647
        line = (x % 9 == 0) ? "    " word : word
      } else {
        line = (line == "") ? word : line " " word
      }
    }
  }' | head -c 100000000 > "$text"
fi

echo "squeezing and gzipping ..."
"$squeeze" -p -n TEXT.TXT "$text" "$out/text.sq"
gzip -6 -c "$text" > "$out/text.gz"

now() { date +%s.%N; }

rm -f "$out/restored.txt" "$out/gunzipped.txt"
sync
# One untimed pass each, so that both read their input from the page cache.
cat "$out/text.sq" "$out/text.gz" > /dev/null

t0=$(now)
(cd "$out" && "$detamp" text.sq restored.txt /r > /dev/null 2>&1)
t1=$(now)
gzip -dc "$out/text.gz" > "$out/gunzipped.txt"
t2=$(now)

cmp "$text" "$out/restored.txt"
cmp "$text" "$out/gunzipped.txt"

awk -v a="$t0" -v b="$t1" -v c="$t2" \
    -v sq="$(wc -c < "$out/text.sq")" -v gz="$(wc -c < "$out/text.gz")" 'BEGIN {
  d = b - a; g = c - b
  printf "input text        100000000 bytes\n"
  printf "squeezed          %9d bytes    gzip -6  %9d bytes\n", sq, gz
  printf "detamp restore    %8.3f s\n", d
  printf "gzip -d           %8.3f s\n", g
  printf "ratio             %8.2f  (gzip -d time / detamp time; above 1 means detamp is faster)\n", g / d
}'
rm -f "$out/restored.txt" "$out/gunzipped.txt"
