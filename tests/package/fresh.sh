#!/bin/sh
# The packaging check: in a fresh copy of the source tree (the files git
# tracks or would add, nothing built), make package builds the .deb through
# debian/rules, the source package and the .tar.gz; checkdeb.sh lints,
# checks the hardening of and runs the unpacked .deb; the source package
# leaves the build trees out and, built from its .dsc without the tests in
# a directory of another name and depth, gives the same .debs (the build is
# reproducible); the entry point runs
# from the unpacked .tar.gz; make install DESTDIR=... PREFIX=/usr stages
# the same files the packages hold, and make uninstall removes them.
# The copy's release tree is configured without the tests: make package and
# make install need only the programs, and the tree that runs this check
# has built the tests and runs them; the package's build in debian/rules
# builds and runs them again, as Debian would.
# With KEEP_DIR, the source package and the .debs are left there, so that
# reproducible.sh can compare one more build with them.
# Exits 77 (skipped) when the tools it needs are absent.
# Usage: fresh.sh SOURCE_DIR [KEEP_DIR]
set -eu
src=$(cd "$1" && pwd)
keep=${2:-}
if [ -n "$keep" ]; then
  rm -rf "$keep"
fi
here=$(cd "$(dirname "$0")" && pwd)
for tool in git dpkg-buildpackage dh hardening-check lintian groff lexgrog; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed" >&2
    exit 77
  fi
done
if ! git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "skipped: $src is not a git work tree, so there is no fresh copy to make" >&2
  exit 77
fi

# debian/ holds copies of the changelog and the copyright, as Debian's
# tools want real files there.
cmp "$src/changelog" "$src/debian/changelog" || { echo "debian/changelog differs from changelog" >&2; exit 1; }
cmp "$src/packaging/copyright" "$src/debian/copyright" ||
  { echo "debian/copyright differs from packaging/copyright" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src" "$work/stage"
git -C "$src" ls-files --cached --others --exclude-standard |
  while IFS= read -r f; do [ -e "$src/$f" ] && printf '%s\n' "$f"; done >"$work/files"
tar -C "$src" -cf - -T "$work/files" | tar -C "$work/src" -xf -

(cd "$work/src" && cmake --preset release -DBRACETOOLS_TESTS=OFF && make package) >"$work/package.log" 2>&1 || {
  tail -n 40 "$work/package.log" >&2
  echo "make package failed" >&2
  exit 1
}
deb=$(ls "$work"/src/build/bracetools_*.deb)
sh "$here/checkdeb.sh" "$deb"

# The source package made in the worked-in tree leaves its build trees out.
(cd "$work" && dpkg-source -b src >/dev/null)
if tar -tf "$work"/bracetools_*.tar.* | grep -E '^[^/]+/build(-[^/]*)?/'; then
  echo "the source package holds a build tree" >&2
  exit 1
fi
# Built from its .dsc without the tests, in a directory of another name and
# depth and with no SOURCE_DATE_EPOCH in the environment, it gives the same
# bytes as make package did with them, debug symbols included: the dates
# come from the changelog, no path is recorded, and the tests change
# nothing.
other=$work/from/the/dsc
mkdir -p "$other"
dpkg-source -x "$work"/src/build/bracetools_*.dsc "$other/unpacked" >/dev/null
(cd "$other/unpacked" &&
  env -u SOURCE_DATE_EPOCH DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:+$DEB_BUILD_OPTIONS }nocheck" \
    dpkg-buildpackage -us -uc -b) >"$work/dsc.log" 2>&1 || {
  tail -n 40 "$work/dsc.log" >&2
  echo "the build from the .dsc failed" >&2
  exit 1
}
for built in "$work"/src/build/bracetools*_*.deb; do
  cmp "$built" "$other/$(basename "$built")" || {
    echo "$(basename "$built") from the .dsc differs from make package's" >&2
    exit 1
  }
done

# The .tar.gz is the same tree under a top directory, to unpack anywhere.
mkdir "$work/unpacked"
tar -C "$work/unpacked" -xzf "$work"/src/build/bracetools-*.tar.gz
top=$(ls -d "$work"/unpacked/bracetools-*)
[ "$("$top/bin/bracetools" --bindir)" = "$top/lib/bracetools/bin" ] || {
  echo "the unpacked .tar.gz's bracetools does not find its programs" >&2
  exit 1
}
[ "$("$top/bin/bracetools" parrox unpacked)" = unpacked ] || {
  echo "the unpacked .tar.gz's bracetools does not run parrox" >&2
  exit 1
}

make -C "$work/src" install DESTDIR="$work/stage" PREFIX=/usr >/dev/null
(cd "$work/stage" && find . ! -type d | sort) >"$work/staged"
# debhelper adds to make install's tree only lintian's override, and
# compresses the README, as policy asks of a document of its size.
# The runner's package adds its copyright and changelog.
for built in "$deb" "$work"/src/build/bracetools-dask_*.deb; do
  dpkg-deb -c "$built"
done | awk '$1 !~ /^d/ { print $6 }' |
  grep -v -e '^\./usr/share/lintian/overrides/' -e '^\./usr/share/doc/bracetools-dask/' |
  sed 's/README\.md\.gz$/README.md/' | sort >"$work/packaged"
diff "$work/packaged" "$work/staged" || {
  echo "make install stages other files than the package holds" >&2
  exit 1
}
"$work/stage/usr/bin/bracetools" --version
# make uninstall takes all of it away again.
make -C "$work/src" uninstall DESTDIR="$work/stage" PREFIX=/usr >/dev/null
left=$(cd "$work/stage" && find . ! -type d)
[ -z "$left" ] || {
  echo "make uninstall left: $left" >&2
  exit 1
}
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  cp "$work"/src/build/bracetools*_*.deb "$work"/src/build/bracetools_*.dsc \
     "$work"/src/build/bracetools_*.tar.* "$keep/"
fi
echo "package check passed"
