#!/bin/sh
# Checks a built .deb without installing it into this machine: lintian finds
# no warning in it, nor in the .changes beside it when there is one (the
# source package and every binary package it lists), every program has the
# hardening Debian asks for, and from the tree unpacked with dpkg-deb -x
# the entry point and two filters run, detamp shows its usage, and every
# manual page formats without a warning, names the family in its NAME line
# and the version in its title line.
# Usage: checkdeb.sh bracetools_VERSION_ARCH.deb
set -eu
deb=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "checkdeb: $*" >&2
  exit 1
}

changes=$(ls "$(dirname "$deb")"/bracetools_*.changes 2>/dev/null || true)
lintian --fail-on warning ${changes:-"$deb"} || fail "lintian reports a warning (or could not run)"

# The runner's package, built beside it, is unpacked into the same tree.
for d in "$deb" "$(dirname "$deb")"/bracetools-dask_*.deb; do
  [ -f "$d" ] && dpkg-deb -x "$d" "$work/root"
done
usr=$work/root/usr

# Stack protector, fortify, RELRO, bind-now and PIE, on every compiled
# program (bracetools-dask is a Python script). Not control-flow protection:
# this release's C library start files lack the marks, so no program linked
# with them can have it.
programs=$(find "$usr" -type f -perm -u+x ! -name bracetools-dask | sort)
[ "$(echo "$programs" | wc -l)" = 10 ] || fail "expected 10 compiled programs, found: $programs"
[ -x "$usr/bin/bracetools-dask" ] || fail "bracetools-dask is missing"
for program in $programs; do
  hardening-check --quiet --nocfprotection "$program" || fail "$program lacks hardening"
done
version=$(dpkg-deb -f "$deb" Version)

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
status=0
"$usr/bin/bracetools-dask" >usage.txt 2>&1 || status=$?
[ "$status" = 1 ] && grep -q "^usage: bracetools-dask" usage.txt ||
  fail "bracetools-dask without arguments gave status $status and no usage line"

pages=$(find "$usr" -name '*.1.gz' | sort)
[ "$(echo "$pages" | wc -l)" = 12 ] || fail "expected 12 manual pages, found: $pages"
for page in $pages; do
  warnings=$(zcat "$page" | groff -ww -man -z 2>&1) || fail "groff failed on $page"
  [ -z "$warnings" ] || fail "groff warns on $page: $warnings"
  # What whatis and apropos index: the NAME line, which names the family.
  lexgrog "$page" | grep -q bracetools || fail "the NAME line of $page does not name bracetools"
  zcat "$page" | grep -q "^\.TH [^ ]* 1 [^ ]* \"bracetools $version\" " ||
    fail "the .TH line of $page does not carry bracetools $version"
done
echo "checkdeb: $deb is clean"
