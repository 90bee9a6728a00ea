#!/bin/sh
# Checks a built .deb without installing it into this machine: lintian finds
# no warning in it, nor in the .changes beside it when there is one (the
# source package and every binary package it lists), every program has the
# hardening Debian asks for, and the tree unpacked with dpkg-deb -x passes
# installed.sh (the entry point, two filters, detamp's usage, every page)
# and the runner shows its usage.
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

status=0
"$usr/bin/bracetools-dask" >"$work/usage.txt" 2>&1 || status=$?
[ "$status" = 1 ] && grep -q "^usage: bracetools-dask" "$work/usage.txt" ||
  fail "bracetools-dask without arguments gave status $status and no usage line"

pages=$(find "$usr" -name '*.1.gz' | sort)
[ "$(echo "$pages" | wc -l)" = 12 ] || fail "expected 12 manual pages, found: $pages"
# shellcheck disable=SC2086 # one page a word; no page name holds a blank
sh "$(dirname "$0")/installed.sh" "$usr" "$version" $pages || fail "the unpacked tree fails"
echo "checkdeb: $deb is clean"
