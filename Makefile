# Thin wrapper over CMake and CTest. `make run` and `make test` install what
# is missing first (scripts/install-deps.sh), so they work on a fresh machine.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build run test test-fast test-sanitize fuzz fuzz-build fuzz-long bench screenshots package clean

# `make` alone builds the programs and their tests.
all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS)

run: build
	bash scripts/run.sh $(BUILD)

# Sanitizers and fuzzing first, the plain suite last so its summary closes
# the output.
test: test-sanitize fuzz test-fast

test-fast: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-sanitize: deps
	cmake -S . -B build-asan -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
	cmake --build build-asan -j$(JOBS)
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-asan --output-on-failure -j$(JOBS)

fuzz: fuzz-build
	bash scripts/fuzz-smoke.sh build-fuzz

fuzz-build: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DBUILD_FUZZERS=ON \
	  -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build-fuzz -j$(JOBS) --target fuzzers

# Every target for FUZZ_MINUTES (default 10) each; new finds join the corpus
# in fuzz/corpus/.
fuzz-long: fuzz-build
	bash scripts/fuzz-long.sh build-fuzz

bench: build
	bash scripts/bench.sh $(BUILD)

screenshots: build
	bash scripts/screenshots.sh $(BUILD)

# The Debian package, written into the build folder. Only what it holds is
# built (the programs, manual pages, change log): no tests, no benchmarks.
package: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j$(JOBS) --target package_contents
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf build build-asan build-fuzz
