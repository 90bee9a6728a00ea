#!/bin/sh
# Builds the source and binary packages as Debian does, dpkg-buildpackage
# -us -uc over debian/rules, and moves the .debs (the runner's and its
# debug symbols' too), the .dsc, the source tarball, the .buildinfo and the
# .changes into build/. The packaging tools write beside the tree they
# build, so they build a copy of this one in build/deb: the files git
# tracks or would add, or in a tree that is no git work tree (an unpacked
# copy), all but the build trees. The package's files carry the date of the
# changelog's latest entry, as in a build from the .dsc, unless
# SOURCE_DATE_EPOCH says otherwise. Arguments go to dpkg-buildpackage
# (--build=source: the source package alone).
# Usage: packaging/deb.sh [OPTION...], from the top of the tree.
set -eu
rm -rf build/deb
mkdir -p build/deb/bracetools
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files --cached --others --exclude-standard |
    while IFS= read -r f; do [ -e "$f" ] && printf '%s\n' "$f"; done
else
  find . -path './build*' -prune -o \( -type f -o -type l \) -print
fi >build/deb/files
tar -cf - --verbatim-files-from -T build/deb/files | tar -C build/deb/bracetools -xf -
# As many jobs as processors, the tests' included, unless parallel=N says.
case " ${DEB_BUILD_OPTIONS:-} " in
  *" parallel="*) jobs= ;;
  *) jobs=-Jauto ;;
esac
(cd build/deb/bracetools && dpkg-buildpackage -us -uc $jobs "$@")
rm -f build/bracetools*_*.deb build/bracetools_*.dsc build/bracetools_*.tar.* \
  build/bracetools_*.buildinfo build/bracetools_*.changes
for made in build/deb/*.deb build/deb/*.dsc build/deb/*.tar.* build/deb/*.buildinfo \
            build/deb/*.changes; do
  if [ -e "$made" ]; then mv "$made" build/; fi
done
