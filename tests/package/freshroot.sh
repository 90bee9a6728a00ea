#!/bin/sh
# The README's set-up line followed literally on a fresh Debian: a root made
# by mmdebstrap (minbase, this machine's release and mirror), the line run
# there as root, then make test run by an ordinary user on a clone of the
# last commit, with no network but loopback. Passes when make test passes
# and its optimised run skipped no test (under the sanitizers a few skip by
# design, as the README says).
# Needs root (for mmdebstrap, chroot and unshare); exits 77 without it.
# Usage: freshroot.sh SOURCE_DIR
set -eu
src=$(cd "$1" && pwd)
if [ "$(id -u)" != 0 ] || ! command -v mmdebstrap >/dev/null 2>&1; then
  echo "skipped: needs root and mmdebstrap" >&2
  exit 77
fi
line=$(sed -n 's/^    \(s=$(command -v sudo); .*\)$/\1/p' "$src/README.md")
[ -n "$line" ] || { echo "freshroot: no set-up line in README.md" >&2; exit 1; }
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")

here=$(cd "$(dirname "$0")" && pwd)
. "$here/rootlib.sh"
work=$(mktemp -d)
root=$work/root
trap 'remove_root "$work"' EXIT
mmdebstrap --variant=minbase --include=ca-certificates "$suite" "$root" >"$work/mmdebstrap.log" 2>&1 || {
  tail -n 20 "$work/mmdebstrap.log" >&2
  echo "freshroot: mmdebstrap failed" >&2
  exit 1
}
git clone -q "$src" "$root/home/dev/bracetools"
chroot "$root" useradd -M -d /home/dev dev
chroot "$root" chown -R dev: /home/dev

echo "freshroot: $line"
in_root "$root" host root "$line" </dev/null >"$work/setup.log" 2>&1 || {
  tail -n 20 "$work/setup.log" >&2
  echo "freshroot: the set-up line failed" >&2
  exit 1
}
# make test as the user, with only loopback.
status=0
in_root "$root" loopback dev "cd /home/dev/bracetools && make test" </dev/null >"$work/test.log" 2>&1 ||
  status=$?
grep -E 'tests passed|tests failed|Skipped|Not Run' "$work/test.log" || true
if [ "$status" != 0 ]; then
  tail -n 60 "$work/test.log" >&2
  echo "freshroot: make test failed" >&2
  exit 1
fi
# The optimised run, before the sanitizers' build is configured, skips
# nothing; under the sanitizers a few tests skip, as the README says.
if sed '/build-asan/q' "$work/test.log" | grep 'Skipped'; then
  echo "freshroot: the release run of make test skipped the tests above" >&2
  exit 1
fi
echo "freshroot: make test passed in a fresh root"
