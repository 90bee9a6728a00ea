#!/bin/sh
# The cross build Debian's builders make for another architecture (arm64 by
# default): dpkg-buildpackage -a ARCH -P cross,nocheck on a clone of the last
# commit, which must build without running any program it built; the .deb
# must be of ARCH and hold programs for it. With the cross compiler on this
# machine it builds here; otherwise, as root with mmdebstrap, in a fresh
# root that gets crossbuild-essential-ARCH and the cross Build-Depends from
# apt-get build-dep (Debian's cross compilers conflict with gcc-multilib,
# which the 32-bit build needs, so one machine seldom has both).
# Exits 77 when it can do neither.
# Usage: cross.sh SOURCE_DIR [ARCH]
set -eu
src=$(cd "$1" && pwd)
arch=${2:-arm64}
gnu=$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/rootlib.sh"
work=$(mktemp -d)
root=$work/root
trap 'remove_root "$work"' EXIT
build="dpkg-buildpackage -a$arch -Pcross,nocheck -us -uc -B"

if command -v "$gnu-g++" >/dev/null 2>&1; then
  git clone -q "$src" "$work/build/bracetools"
  out=$work/build
  (cd "$work/build/bracetools" && $build) >"$work/cross.log" 2>&1 || status=$?
elif [ "$(id -u)" = 0 ] && command -v mmdebstrap >/dev/null 2>&1; then
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  mmdebstrap --variant=buildd --architectures="$(dpkg --print-architecture),$arch" \
    --include="crossbuild-essential-$arch,git,file" "$suite" "$root" >"$work/mmdebstrap.log" 2>&1 || {
    tail -n 20 "$work/mmdebstrap.log" >&2
    echo "cross: mmdebstrap failed" >&2
    exit 1
  }
  git clone -q "$src" "$root/build/bracetools"
  out=$root/build
  # As Debian's builders do: the cross Build-Depends, and the C and C++
  # libraries of the host architecture that every cross build gets.
  in_root "$root" host root "cd /build/bracetools && apt-get update -q &&
    apt-get build-dep -y -a$arch -Pcross,nocheck ./ &&
    apt-get satisfy -y -a$arch 'libc-dev, libstdc++-dev' && $build" </dev/null >"$work/cross.log" 2>&1 ||
    status=$?
else
  echo "skipped: no $gnu-g++ (crossbuild-essential-$arch), and no root with mmdebstrap to make one" >&2
  exit 77
fi
if [ "${status:-0}" != 0 ]; then
  tail -n 40 "$work/cross.log" >&2
  echo "cross: the $arch build failed" >&2
  exit 1
fi
deb=$(ls "$out"/bracetools_*_"$arch".deb)
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || { echo "cross: $deb is not $arch" >&2; exit 1; }
dpkg-deb -x "$deb" "$work/unpacked"
want=$(case $arch in arm64) echo aarch64 ;; armhf) echo ARM, ;; *) echo "$arch" ;; esac)
file -L "$work/unpacked/usr/lib/bracetools/bin/sort" | grep -q "$want" ||
  { echo "cross: sort in $deb is no $arch program" >&2; exit 1; }
echo "cross: $(basename "$deb") built for $arch"
