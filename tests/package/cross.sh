#!/bin/sh
# The cross build Debian's builders make for another architecture (arm64 by
# default): dpkg-buildpackage -a ARCH -P cross,nocheck on a clone of the last
# commit, which must build without running any program it built; the .deb
# must be of ARCH and hold programs for it.
# Needs crossbuild-essential-ARCH; exits 77 without it.
# Usage: cross.sh SOURCE_DIR [ARCH]
set -eu
src=$(cd "$1" && pwd)
arch=${2:-arm64}
gnu=$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
if ! command -v "$gnu-g++" >/dev/null 2>&1; then
  echo "skipped: no $gnu-g++ (apt-get install crossbuild-essential-$arch)" >&2
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q "$src" "$work/bracetools"
(cd "$work/bracetools" && dpkg-buildpackage -a"$arch" -Pcross,nocheck -us -uc -B) \
  >"$work/cross.log" 2>&1 || {
  tail -n 40 "$work/cross.log" >&2
  echo "cross: the $arch build failed" >&2
  exit 1
}
deb=$(ls "$work"/bracetools_*_"$arch".deb)
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || { echo "cross: $deb is not $arch" >&2; exit 1; }
dpkg-deb -x "$deb" "$work/root"
want=$(case $arch in arm64) echo aarch64 ;; armhf) echo ARM, ;; *) echo "$arch" ;; esac)
file -L "$work/root/usr/bin/bracetools" | grep -q "$want" ||
  { echo "cross: bracetools in $deb is no $arch program" >&2; exit 1; }
echo "cross: $deb built"
