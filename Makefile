# Thin convenience layer over the CMake presets.
.PHONY: all demo check test tsan fuzz install package clean

all:
	cmake --preset release
	cmake --build --preset release

# Build, then run the demonstration on the bundled sample.
demo: all
	sh demo/demo.sh build/bin

# The loop while changing code: build, then run every test but the slow
# ones and the packaging check.
check:
	cmake --workflow --preset check

# Build and run the whole test suite, then again under the sanitizers.
test:
	cmake --workflow --preset release
	cmake --workflow --preset asan

# The whole suite under ThreadSanitizer.
tsan:
	cmake --workflow --preset tsan

# Install the build into PREFIX (default /usr/local), staged under DESTDIR
# when that is set: make install DESTDIR=/tmp/stage PREFIX=/usr
# The umask is set so that a restrictive one leaves no directory closed to
# the other users; the install gives the modes it wants explicitly.
PREFIX ?= /usr/local
install: all
	umask 022 && DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# The .deb as Debian builds it, through debian/rules (tests included; see
# packaging/deb.sh), and the relocatable .tar.gz from the release preset,
# both into build/.
package: all
	cmake --build --preset release --target package
	sh packaging/deb.sh

fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz

clean:
	rm -rf build build-asan build-tsan build-fuzz build-libcxx build-i386
