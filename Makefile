# make        builds the release build in build/
# make run    installs what is missing, builds, starts the interactive tool
# make test   installs what is missing, builds, runs every test
# make test-clang  the same with clang++, in build-clang/
# make sanitize   the same with AddressSanitizer + UndefinedBehaviorSanitizer, in build-sanitize/
# make test-tsan   the same with ThreadSanitizer, in build-tsan/
# make check-format  fails when a .cpp or .h differs from clang-format's form of it
# make bench  builds and runs the benchmarks (bench/results.md)

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
TSAN_RUN = halt_on_error=1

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
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS) -LE timing
	ctest --test-dir build-sanitize --output-on-failure -j 1 -L timing

# A report ends the program at once (status 66), also one that a signal
# would end before its exit could report it. In both sanitized builds the
# timing tests (ctest label "timing": a bound on how long a stop takes)
# run after the rest, one at a time, so that the suite's own load cannot
# push them past their bounds; the fuzz test builds its targets with ASan,
# not TSan, and runs in the other builds.
test-tsan: deps
	cmake --preset tsan
	cmake --build build-tsan -j $(JOBS)
	TSAN_OPTIONS=$(TSAN_RUN) ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -LE 'timing|fuzz'
	TSAN_OPTIONS=$(TSAN_RUN) ctest --test-dir build-tsan --output-on-failure -j 1 -L timing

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
	rm -rf build build-debug build-sanitize build-tsan build-clang build-bench
