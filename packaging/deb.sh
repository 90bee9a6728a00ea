#!/bin/sh
# Builds the .deb as Debian does, dpkg-buildpackage -us -uc -b over
# debian/rules, and moves it and its debug symbols into build/. The
# packaging tools write beside the tree they build, so they build a copy of
# this one in build/deb: the files git tracks or would add, or in a tree
# that is no git work tree (an unpacked copy), all but the build trees.
# The package's files carry the date of the last commit unless
# SOURCE_DATE_EPOCH says otherwise (outside git: the changelog's), so that
# one commit gives the same bytes wherever it is built.
# Usage: packaging/deb.sh, from the top of the tree.
set -eu
rm -rf build/deb
mkdir -p build/deb/bracetools
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  : "${SOURCE_DATE_EPOCH:=$(git log -1 --format=%ct)}"
  export SOURCE_DATE_EPOCH
  git ls-files --cached --others --exclude-standard |
    while IFS= read -r f; do [ -e "$f" ] && printf '%s\n' "$f"; done
else
  find . -path './build*' -prune -o \( -type f -o -type l \) -print
fi >build/deb/files
tar -cf - --verbatim-files-from -T build/deb/files | tar -C build/deb/bracetools -xf -
(cd build/deb/bracetools && dpkg-buildpackage -us -uc -b)
mv build/deb/*.deb build/
