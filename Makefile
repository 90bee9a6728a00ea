# Thin convenience layer over the CMake presets.
.PHONY: all demo check test tsan fuzz install uninstall package clean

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
	sed 's|^|$(DESTDIR)|' build/install_manifest.txt >build/installed.txt

# Removes what the last make install put in place, as it listed it in
# build/installed.txt (CMake's own list, build/install_manifest.txt, is
# rewritten by every install, the tests' staged ones too), then the
# directories of ours that this leaves empty under PREFIX and DESTDIR.
uninstall:
	test -f build/installed.txt
	tr '\n' '\0' <build/installed.txt | xargs -0 rm -f --
	rm build/installed.txt
	for d in lib/bracetools/share/man/man1 lib/bracetools/share/man lib/bracetools/share \
	         lib/bracetools/bin lib/bracetools \
	         share/doc/bracetools share/zsh/vendor-completions share/zsh \
	         share/fish/vendor_completions.d share/fish; do \
	  rmdir "$(DESTDIR)$(PREFIX)/$$d" 2>/dev/null || true; \
	done

# The source and binary packages as Debian builds them, through
# debian/rules (tests included; see packaging/deb.sh), and the relocatable
# .tar.gz from the release preset, all into build/.
package: all
	cmake --build --preset release --target package
	sh packaging/deb.sh

fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz

clean:
	rm -rf build build-asan build-tsan build-fuzz build-libcxx build-i386
