# Thin wrapper over CMake: `make demo` and `make test` are the two commands.
BUILD   ?= build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan

.PHONY: all build test test-asan test-tsan demo bench fuzz clean deps test-deps install package

all: build

deps:
	@scripts/ensure-deps.sh

test-deps:
	@scripts/ensure-deps.sh test

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The tests' builds treat warnings as errors (QUILLORY_WERROR); `make build`
# and `make demo` on a fresh tree leave warnings as warnings.
test: test-deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DQUILLORY_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory test-asan
	@$(MAKE) --no-print-directory test-tsan

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: test-deps
	cmake -S . -B $(ASAN_BUILD) -DQUILLORY_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DQUILLORY_WERROR=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS)

# Every test again, built with ThreadSanitizer: any data race fails it. All of
# them, not a chosen few, so a new test that starts threads is never left out.
test-tsan: test-deps
	cmake -S . -B $(TSAN_BUILD) -DQUILLORY_SANITIZE_THREADS=ON -DQUILLORY_WERROR=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1:exitcode=66 ctest --output-on-failure -j $(JOBS)

# Installs bin/quillory, bin/quillory-mkhost, the manual page, the README and
# the bash completion under PREFIX.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# build/quillory_<version>_<arch>.deb (CPack): the programs, manual pages,
# completion, README and the systemd examples under /usr.
package: build
	cd $(BUILD) && cpack -G DEB

demo: build
	@scripts/demo.sh $(BUILD)

# Listing benchmarks on generated hosts (bench/run.sh); never part of `test`.
bench: build
	@scripts/ensure-deps.sh bench
	bench/run.sh $(BUILD)

# libFuzzer targets in build-fuzz (clang); FUZZ_SECONDS per target.
FUZZ_SECONDS ?= 60
fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
