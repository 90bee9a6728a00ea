# Thin convenience layer over the CMake presets.
.PHONY: all demo test asan fuzz install clean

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

fuzz:
	cmake --preset fuzz
	cmake --build --preset fuzz

clean:
	rm -rf build build-asan build-fuzz
