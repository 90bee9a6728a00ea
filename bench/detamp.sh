#!/bin/sh
# Benchmark (not a test): restoring squeezed files with detamp, against
# gzip -d on a gzip of the same data, side by side. Both write a file.
#
#   sh bench/detamp.sh [build-dir]     (default: build, after `make`)
#
# Environment: BENCH_REPS (runs of each command per case, default 5; the
# median is reported).
#
# Two cases, each made by a fixed generator with a fixed seed, so that every
# run restores the same bytes:
#   text    100 MB of English-like text in lines of about 70 characters;
#   binary  16 MiB of random blocks, runs of one byte (0x00, 0xFF and 0x90
#           among them), stretches over small alphabets and text with CR LF
#           line ends. Every byte value occurs, so its tree is the full one
#           of 256 nodes, with codes longer than the decoder's table bits.
# Generated files go to bench/out/.
set -eu

. "$(dirname "$0")/lib.sh"
build=$(cd "${1:-$root/build}" && pwd)
detamp=$build/bin/detamp
squeeze=$build/tests/squeeze
reps=${BENCH_REPS:-5}
needs "$detamp" "$squeeze"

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

binary=$out/binary.dat
if [ ! -f "$binary" ] || [ "$(wc -c < "$binary")" -ne 16777216 ]; then
  echo "generating 16 MiB of binary-ish data (a few seconds) ..."
  # The same generator, lib.sh's rnd; LC_ALL=C makes awk write every byte
  # value as itself.
  LC_ALL=C awk "$AWK_TEXT"'
  BEGIN {
    x = 19870601
    for (i = 0; i < 256; i++) chr[i] = sprintf("%c", i)
    nw = split("the of and to in is was that for it with as on be at by had are but " \
               "from or have an they which one you were all her she there would their", w, " ")
    size = 0
    while (size < 16777216) {
      kind = rnd(4)
      if (kind == 0) {            # random bytes
        n = 512 + rnd(16384)
        for (i = 0; i < n; i++) printf "%s", chr[rnd(256)]
      } else if (kind == 1) {     # a run of one byte, often 0x00, 0xFF or 0x90
        k = rnd(4); b = k == 0 ? 0 : k == 1 ? 255 : k == 2 ? 144 : rnd(256)
        n = 3 + rnd(600)
        for (i = 0; i < n; i++) printf "%s", chr[b]
      } else if (kind == 2) {     # a stretch over a small alphabet
        base = rnd(241); a = 2 + rnd(15)
        n = 256 + rnd(8192)
        for (i = 0; i < n; i++) printf "%s", chr[base + rnd(a)]
      } else {                    # text with CR LF line ends
        n = 512 + rnd(8192); len = 0
        for (i = 0; i < n; ) {
          word = w[1 + rnd(nw)]
          if (len + length(word) > 64) { printf "\r\n"; i += 2; len = 0 }
          printf "%s ", word; i += length(word) + 1; len += length(word) + 1
        }
        n = i
      }
      size += n
    }
  }' | head -c 16777216 > "$binary"
fi

# The node count word of a plain squeezed file: after the magic, the checksum
# and the stored name with its zero byte.
node_count() {
  od -An -tu1 -v "$1" | tr -s ' ' '\n' | awk 'NF {
    b[++n] = $1
    if (n > 4 && !named && b[n] == 0) { named = n }
    if (named && n == named + 2) { print b[n - 1] + 256 * b[n]; exit }
  }'
}

# The two timed commands, each writing a new file from case name's input.
run_detamp() { (cd "$out" && "$detamp" "$1.sq" restored > /dev/null 2>&1); }
run_gzip() { gzip -dc "$out/$1.gz" > "$out/gunzipped"; }

# bench name file stored-name: squeezes and gzips the file, then times
# detamp and gzip -d alternately, each writing a new file.
bench() {
  name=$1 data=$2 stored=$3
  "$squeeze" -p -n "$stored" "$data" "$out/$name.sq"
  gzip -6 -c "$data" > "$out/$name.gz"
  cat "$out/$name.sq" "$out/$name.gz" > /dev/null  # into the page cache
  : > "$out/times.d"
  : > "$out/times.g"
  r=0
  while [ "$r" -lt "$reps" ]; do
    # Written-back output of the run before would slow down the next one.
    rm -f "$out/restored" "$out/gunzipped"
    sync
    elapsed run_detamp "$name" >> "$out/times.d"
    sync
    elapsed run_gzip "$name" >> "$out/times.g"
    r=$((r + 1))
  done
  cmp "$data" "$out/restored"
  cmp "$data" "$out/gunzipped"
  d=$(median < "$out/times.d")
  g=$(median < "$out/times.g")
  awk -v name="$name" -v size="$(wc -c < "$data")" -v sq="$(wc -c < "$out/$name.sq")" \
      -v gz="$(wc -c < "$out/$name.gz")" -v nodes="$(node_count "$out/$name.sq")" \
      -v d="$d" -v g="$g" 'BEGIN {
    printf "%-7s %10d bytes  squeezed %10d (%d nodes)  gzip -6 %10d\n", name, size, sq, nodes, gz
    printf "        detamp %7.3f s   gzip -d %7.3f s   ratio detamp / gzip -d %5.2f\n", d, g, d / g
  }'
  rm -f "$out/restored" "$out/gunzipped" "$out/times.d" "$out/times.g"
}

echo "median of $reps runs each, wall time; a ratio below 1 means detamp is faster"
bench text "$text" TEXT.TXT
bench binary "$binary" BINARY.DAT
