#!/bin/sh
# The main demonstration: a permuted index of the bundled titles made with
# rotix, sort and ixlay, through files with the library's brace redirection and
# again through pipes; then sort, the counters, parrox and find on the bundled
# sample, and detamp restoring a squeezed sample.
# Usage: demo.sh [bindir]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build/bin}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/sample.txt" "$work/ledger.txt"
cp "$here/titles.txt" "$work/titles.txt"
cd "$work"

# Shows a command as typed, then runs the program of that name from $bin.
show() {
  prog=$1
  shift
  printf '$ %s' "$prog"
  printf " '%s'" "$@"
  printf '\n'
  case $prog in
    cat) cat "$@" ;;
    *) "$bin/$prog" "$@" ;;
  esac
}

# The main job: a permuted index in three runs, each reading the file the one
# before it wrote, then the same through pipes.
show cat titles.txt
show rotix '{titles.txt' '}rot'
show sort '{rot' '}sorted'
show ixlay '{sorted' '}index'
show cat index
printf '$ rotix <titles.txt | sort | ixlay | cmp - index && echo "the same index through pipes"\n'
"$bin/rotix" <titles.txt | "$bin/sort" | "$bin/ixlay" | cmp - index && echo "the same index through pipes"

show parrox counting '"the harbour ledger"' with '\{in' and '\}out'
show termtally '{ledger.txt'
show rowtally '{ledger.txt'
show glyphtally '{ledger.txt'
show rowtally '{ledger.txt' '}lines.txt'
show cat lines.txt
show parrox 'files here:' '*.txt'

# sort reads and writes through brace redirection too: the ledger ordered on
# its whole lines, then on the characters from position 5 on.
show sort '{ledger.txt' '}sorted.txt'
show cat sorted.txt
show sort '{ledger.txt' 5

# find prints the numbered lines that match a pattern; one holding * or ?
# is quoted for find as well, or it would be taken for a file-name wildcard.
show find ledger '{ledger.txt'
show find '"%[a-z]?*,$"' ledger.txt
show find '%$' ledger.txt lines.txt

# detamp restores the bundled squeezed sample (made by the project's squeezer)
# under its stored name, with its stored date, and then refuses to overwrite it.
cp "$here/detamp/harbour.tqt" .
show detamp harbour.tqt
show cat HARBOUR.TXT
cmp "$here/detamp/harbour.txt" HARBOUR.TXT && echo "HARBOUR.TXT is the original, byte for byte"
date -r HARBOUR.TXT '+HARBOUR.TXT is dated %Y-%m-%d %H:%M:%S, as stored'
show detamp harbour.tqt || echo "(exit status $?: the existing file is kept)"
show detamp harbour.tqt con: /r
