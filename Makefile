# Thin convenience layer over the CMake presets.
.PHONY: all demo test asan fuzz install package clean

all:
	cmake --preset release
	cmake --build --preset release

# Build, then run the demonstration on the bundled sample.
demo: all
	sh demo/demo.sh build/bin

# Build and run the whole test suite, then again under the sanitizers.
test:
	cmake --workflow --preset release
	cmake --workflow --preset asan

# Install the build into PREFIX (default /usr/local), staged under DESTDIR
# when that is set: make install DESTDIR=/tmp/stage PREFIX=/usr
PREFIX ?= /usr/local
install: all
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# The .deb as Debian builds it, through debian/rules (tests included), and
# the relocatable .tar.gz from the release preset, both into build/.
# dpkg-buildpackage writes beside the tree it builds, so it builds a copy of
# this one (the files git tracks or would add) in build/deb. The package's
# files carry the last commit's date unless SOURCE_DATE_EPOCH is set, so
# that one commit always gives the same bytes, wherever it is built.
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct)
package: all
	cmake --build --preset release --target package
	rm -rf build/deb && mkdir -p build/deb/bracetools
	git ls-files --cached --others --exclude-standard | \
	  while IFS= read -r f; do [ -e "$$f" ] && printf '%s\n' "$$f"; done | \
	  tar -cf - --verbatim-files-from -T - | tar -C build/deb/bracetools -xf -
	cd build/deb/bracetools && SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) dpkg-buildpackage -us -uc -b
	mv build/deb/*.deb build/

fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz

clean:
	rm -rf build build-asan build-fuzz build-libcxx build-i386
