#!/bin/sh
# Reproducibility: two clones of the last commit, in directories of other
# names and depths, each packaged as make package does (packaging/deb.sh,
# without the .tar.gz) with no SOURCE_DATE_EPOCH in the environment, give
# the same bytes: the source package and the .debs, debug symbols
# included. The tests are left out of these two builds (nocheck): they
# change no byte.
# Usage: reproducible.sh SOURCE_DIR
set -eu
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for place in one two/at/another/depth; do
  git clone -q "$src" "$work/$place"
  (cd "$work/$place" && env -u SOURCE_DATE_EPOCH DEB_BUILD_OPTIONS=nocheck sh packaging/deb.sh) \
    >"$work/package.log" 2>&1 || {
    tail -n 40 "$work/package.log" >&2
    echo "reproducible: the package build failed in $work/$place" >&2
    exit 1
  }
done
debs=$(cd "$work/one/build" && ls ./*.deb ./*.dsc ./*.tar.xz)
[ -n "$debs" ] || { echo "reproducible: no .deb was built" >&2; exit 1; }
for deb in $debs; do
  cmp "$work/one/build/$deb" "$work/two/at/another/depth/build/$deb" || {
    echo "reproducible: $deb differs between the two builds" >&2
    exit 1
  }
done
echo "reproducible:" $debs "identical"
