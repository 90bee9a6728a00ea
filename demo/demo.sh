#!/bin/sh
# The main demonstration: the counters and parrox on the bundled sample,
# with the library's brace redirection. Usage: demo.sh [bindir]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${1:-$here/../build/bin}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/sample.txt" "$work/ledger.txt"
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

show parrox counting '"the harbour ledger"' with '\{in' and '\}out'
show termtally '{ledger.txt'
show rowtally '{ledger.txt'
show glyphtally '{ledger.txt'
show rowtally '{ledger.txt' '}lines.txt'
show cat lines.txt
show parrox 'files here:' '*.txt'
