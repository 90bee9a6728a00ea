#!/bin/sh
# Runs an installed tree as a user would: the entry point names the version
# that the changelog's latest entry has, sort and rowtally work through it,
# detamp without arguments shows its usage, and every page given formats
# without a warning, names the family in its NAME line and the version in
# its title line. checkdeb.sh runs it on an unpacked .deb, the package's
# autopkgtest on the installed package.
# Usage: installed.sh USR VERSION PAGE...   (USR: the tree's usr directory)
set -eu
usr=$1 version=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "installed: $*" >&2
  exit 1
}

[ "$("$usr/bin/bracetools" --version)" = "bracetools $version" ] ||
  fail "bracetools --version does not say $version"
zcat "$usr/share/doc/bracetools/changelog.gz" | head -n 1 | grep -q "^bracetools ($version) " ||
  fail "the changelog's latest entry is not $version"

cd "$work"
printf 'pear\napple\nfig\n' >fruit.txt
"$usr/bin/bracetools" sort '{fruit.txt' '}sorted.txt'
[ "$(cat sorted.txt)" = "$(printf 'apple\nfig\npear')" ] || fail "bracetools sort did not sort"
[ "$("$usr/bin/bracetools" rowtally '{sorted.txt')" = 3 ] || fail "bracetools rowtally did not count 3"

status=0
"$usr/bin/detamp" >usage.txt 2>&1 || status=$?
[ "$status" = 1 ] || fail "detamp without arguments gave status $status, not 1"
grep -q "DETAMP command syntax" usage.txt || fail "detamp without arguments showed no usage"

[ $# -gt 0 ] || fail "no manual page given"
for page; do
  warnings=$(zcat "$page" | groff -ww -man -z 2>&1) || fail "groff failed on $page"
  [ -z "$warnings" ] || fail "groff warns on $page: $warnings"
  # What whatis and apropos index: the NAME line, which names the family.
  lexgrog "$page" | grep -q bracetools || fail "the NAME line of $page does not name bracetools"
  zcat "$page" | grep -q "^\.TH [^ ]* 1 [^ ]* \"bracetools $version\" " ||
    fail "the .TH line of $page does not carry bracetools $version"
done
echo "installed: $usr runs"
