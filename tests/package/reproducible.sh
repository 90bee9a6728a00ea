#!/bin/sh
# Reproducibility: clones of the last commit, in directories of other names
# and depths, each packaged as make package does (packaging/deb.sh, without
# the .tar.gz) with no SOURCE_DATE_EPOCH in the environment, give the same
# bytes: the source package and the .debs, debug symbols included. The
# tests are left out of these builds (nocheck): they change no byte.
# With BUILT_DIR, the source package and .debs of the packaging check
# (kept in the release tree's package/): the check has built that source
# package again elsewhere and compared its .debs, so one clone gives its
# source package alone (no compiling) to compare with the check's. Without
# it, two clones are built in full and compared.
# Usage: reproducible.sh SOURCE_DIR [BUILT_DIR]
set -eu
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

package() {
  place=$1
  shift
  git clone -q "$src" "$work/$place"
  (cd "$work/$place" && env -u SOURCE_DATE_EPOCH DEB_BUILD_OPTIONS=nocheck sh packaging/deb.sh "$@") \
    >"$work/package.log" 2>&1 || {
    tail -n 40 "$work/package.log" >&2
    echo "reproducible: the package build failed in $work/$place" >&2
    exit 1
  }
}
if [ -n "${2:-}" ]; then
  one=$(cd "$2" && pwd)
  package two/at/another/depth --build=source
  made="./*.dsc ./*.tar.xz"
else
  package one
  one=$work/one/build
  package two/at/another/depth
  made="./*.deb ./*.dsc ./*.tar.xz"
fi
two=$work/two/at/another/depth/build

# ls fails, and with it this script, when a kind of file was not made.
files=$(cd "$two" && ls $made)
for f in $files; do
  cmp "$one/$f" "$two/$f" || {
    echo "reproducible: $f differs between the two builds" >&2
    exit 1
  }
done
echo "reproducible:" $files "identical"
