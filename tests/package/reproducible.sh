#!/bin/sh
# Reproducibility: clones of the last commit, in directories of other names
# and depths, each packaged as make package does (packaging/deb.sh, without
# the .tar.gz) with no SOURCE_DATE_EPOCH in the environment, give the same
# bytes: the source package and the .debs, debug symbols included. The
# tests are left out of these builds (nocheck): they change no byte.
# With BUILT_DIR, the source package and .debs already built from that
# commit (the packaging check keeps them in the release tree's package/,
# built in a fresh copy with its tests) are compared with one clone's build;
# without it, two clones are built and compared.
# Usage: reproducible.sh SOURCE_DIR [BUILT_DIR]
set -eu
src=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build() {
  git clone -q "$src" "$work/$1"
  (cd "$work/$1" && env -u SOURCE_DATE_EPOCH DEB_BUILD_OPTIONS=nocheck sh packaging/deb.sh) \
    >"$work/package.log" 2>&1 || {
    tail -n 40 "$work/package.log" >&2
    echo "reproducible: the package build failed in $work/$1" >&2
    exit 1
  }
}
if [ -n "${2:-}" ]; then
  one=$(cd "$2" && pwd)
else
  build one
  one=$work/one/build
fi
build two/at/another/depth
two=$work/two/at/another/depth/build

debs=$(cd "$one" && ls ./*.deb ./*.dsc ./*.tar.xz)
[ -n "$debs" ] || { echo "reproducible: no .deb was built" >&2; exit 1; }
for deb in $debs; do
  cmp "$one/$deb" "$two/$deb" || {
    echo "reproducible: $deb differs between the two builds" >&2
    exit 1
  }
done
echo "reproducible:" $debs "identical"
