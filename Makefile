# Thin wrapper over CMake and CTest. `make run` and `make test` install what
# is missing first (scripts/install-deps.sh), so they work on a fresh machine.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc)
# Both builds use clang-14, which compiles this tree in half the time gcc 12
# takes. A build folder keeps the compiler it was first configured with.
CLANG := CC=clang-14 CXX=clang++-14
# The plain build shares precompiled headers too (the sanitizer build always
# does): half of each compile is reading Qt's and GoogleTest's headers.
PLAIN := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRECOMPILED_HEADERS=ON
# New build folders use Ninja: it starts a target's compiles as soon as the
# headers they need exist, where Make waits for every library the target
# links, and so keeps both cores busy. A folder keeps the generator it was
# first configured with.
generator = $(if $(wildcard $(1)/CMakeCache.txt),,-G Ninja)

.PHONY: all deps build run test test-fast test-system asan-build test-sanitize fuzz fuzz-build fuzz-long bench screenshots package clean

# `make` alone builds the programs and their tests.
all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	$(CLANG) cmake -S . -B $(BUILD) $(call generator,$(BUILD)) $(PLAIN)
	cmake --build $(BUILD) -j$(JOBS)

run: build
	bash scripts/run.sh $(BUILD)

# `make test` compiles the tree twice: once with clang-14 under
# AddressSanitizer and UndefinedBehaviorSanitizer, holding the whole test
# suite and the fuzz targets (build-asan/), and once plain (build/), where
# only the programs as they ship are checked: real windows, the package,
# real sound (test-system). Sanitizers and fuzzing first, the plain checks
# last so their summary closes the output.
test: test-sanitize fuzz test-system

# The whole suite in the plain build, for a quick check while working.
test-fast: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-system: deps
	$(CLANG) cmake -S . -B $(BUILD) $(call generator,$(BUILD)) $(PLAIN)
	cmake --build $(BUILD) -j$(JOBS) --target system_checks
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS) -L 'system|package'

ASAN_BUILD := build-asan
asan-build: deps
	$(CLANG) cmake -S . -B $(ASAN_BUILD) $(call generator,$(ASAN_BUILD)) -DSANITIZE=ON -DBUILD_FUZZERS=ON \
	  -DBUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(ASAN_BUILD) -j$(JOBS)

test-sanitize: asan-build
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

fuzz: asan-build
	bash scripts/fuzz-smoke.sh $(ASAN_BUILD)

fuzz-build: asan-build

# Every target for FUZZ_MINUTES (default 10) each; new finds join the corpus
# in fuzz/corpus/.
fuzz-long: asan-build
	bash scripts/fuzz-long.sh $(ASAN_BUILD)

bench: build
	bash scripts/bench.sh $(BUILD)

screenshots: build
	bash scripts/screenshots.sh $(BUILD)

# The Debian package, written into the build folder. Only what it holds is
# built (the programs, manual pages, change log): no tests, no benchmarks.
package: deps
	$(CLANG) cmake -S . -B $(BUILD) $(call generator,$(BUILD)) $(PLAIN)
	cmake --build $(BUILD) -j$(JOBS) --target package_contents
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf build build-asan
