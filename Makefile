# make        builds the release build in build/
# make run    installs what is missing, builds, starts the interactive tool
# make test   installs what is missing, builds, runs every test
# make test-clang  the same with clang++, in build-clang/
# make sanitize   the same with AddressSanitizer + UndefinedBehaviorSanitizer, in build-sanitize/
# make test-tsan   the same with ThreadSanitizer, in build-tsan/
# make check-format  fails when a .cpp or .h differs from clang-format's form of it
# make bench  builds and runs the benchmarks (bench/results.md)

JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build deps run test test-clang bench sanitize test-tsan check-format package fuzz clean

all: build

deps:
	@scripts/ensure-deps.sh

build/CMakeCache.txt:
	cmake --preset release

build: build/CMakeCache.txt
	cmake --build build -j $(JOBS)

run: deps build
	@build/hillcast

test: deps build
	ctest --test-dir build --output-on-failure -j $(JOBS)

test-clang: deps
	cmake --preset clang
	cmake --build build-clang -j $(JOBS)
	ctest --test-dir build-clang --output-on-failure -j $(JOBS)

sanitize: deps
	cmake --preset sanitize
	cmake --build build-sanitize -j $(JOBS)
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

check-format: deps
	scripts/check-format.sh

bench:
	@scripts/ensure-deps.sh --bench
	bench/run

package: deps build
	cd build && cpack -G DEB

fuzz:
	@scripts/ensure-deps.sh --fuzz
	fuzz/run $(FUZZ_SECONDS)

clean:
	rm -rf build build-debug build-sanitize build-clang build-bench
