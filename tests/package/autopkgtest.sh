#!/bin/sh
# The package's autopkgtest (debian/tests/) on the packages a .changes
# lists, installed into a fresh root made by mmdebstrap, as Debian's
# testing migration runs it.
# Needs root, mmdebstrap and autopkgtest; exits 77 without them.
# Usage: autopkgtest.sh bracetools_VERSION_ARCH.changes
set -eu
changes=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
for tool in mmdebstrap autopkgtest; do
  if [ "$(id -u)" != 0 ] || ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: needs root and $tool" >&2
    exit 77
  fi
done
here=$(cd "$(dirname "$0")" && pwd)
. "$here/rootlib.sh"
work=$(mktemp -d)
root=$work/root
trap 'remove_root "$work"' EXIT
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
mmdebstrap --variant=apt "$suite" "$root" >"$work/mmdebstrap.log" 2>&1 || {
  tail -n 20 "$work/mmdebstrap.log" >&2
  echo "autopkgtest: mmdebstrap failed" >&2
  exit 1
}
# autopkgtest runs outside the root and enters it with chroot, so the
# root's mounts are made in a namespace that holds both.
unshare --mount --propagation private --fork sh -c '
  set -e
  mount -t proc proc "$1/proc"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$1/dev/pts"
  mount --bind "$1/dev/pts/ptmx" "$1/dev/ptmx"
  chroot "$1" apt-get update -q >/dev/null
  exec autopkgtest "$2" -- chroot "$1"
' autopkgtest "$root" "$changes" >"$work/autopkgtest.log" 2>&1 || {
  tail -n 40 "$work/autopkgtest.log" >&2
  echo "autopkgtest: the package's tests failed" >&2
  exit 1
}
sed -n '/@@@@ summary/,$p' "$work/autopkgtest.log"
