# BounceBack: `make run` installs what is missing, builds and starts the game; `make test` does the
# same set-up and then runs every test. Build trees: build/ (normal), build-asan/ (sanitizers);
# CMakePresets.json names the same trees for cmake --preset (release, dev, asan, fuzz).

BUILD      ?= build
BUILD_TYPE ?= Release
WERROR     ?= OFF
SANITIZE   ?= OFF
BENCH      ?= ON
JOBS       ?= $(shell nproc)
ARGS       ?=
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")

.PHONY: all deps configure build build-game run demo test test-quick test-asan install package format format-check \
        bench fuzz fuzz-build fuzz-replay clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DBB_WERROR=$(WERROR) -DBB_SANITIZE=$(SANITIZE) -DBB_BENCH=$(BENCH) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the game (and the dev server for the demo): no tests, no benchmarks.
build-game: configure
	@cmake --build $(BUILD) -j $(JOBS) --target bounceback devserver

run: build-game
	./$(BUILD)/bounceback $(ARGS)

# The game against the local dev server (tools/devserver) with the sample online parameters.
demo: build-game
	@bash tools/devserver/demo $(BUILD) $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# Every test but the slow ones (labels: tests/Labels.cmake), for the edit-build-test loop.
test-quick: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600 -LE slow

# The game, its data and its desktop files under PREFIX (bin/, share/, libexec/).
PREFIX ?= /usr/local
install: build-game
	@cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package of the game (CPack), written to $(BUILD)/; dpkg -i installs it.
package: build-game
	@cmake --build $(BUILD) -j $(JOBS) --target package

# clang-format over the sources (.clang-format at the root); format-check only reports.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h' '*.hpp' '*.inl')
format:
	@clang-format-14 -i $(FORMAT_FILES)

format-check:
	@clang-format-14 --dry-run $(FORMAT_FILES)

# The sanitizers' settings are CI's, so a local run reports what CI reports (the suppressions
# cover leaks inside the font and window libraries, not the game's).
test-asan: export ASAN_OPTIONS ?= detect_leaks=1:abort_on_error=1
test-asan: export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1
test-asan: export LSAN_OPTIONS ?= suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0
test-asan:
	@$(MAKE) --no-print-directory test BUILD=build-asan SANITIZE=ON BUILD_TYPE=Debug BENCH=OFF

bench: build
	@bash scripts/run-benchmarks $(BUILD)

# libFuzzer targets (fuzz/README.md): built with clang into their own tree, never part of
# `make test`. `make fuzz FUZZ_SECONDS=600 FUZZ_TARGETS="records catalogue" FUZZ_JOBS=5` runs each
# target for that long, at most FUZZ_JOBS at a time, with its corpus in FUZZ_CORPUS (outside the
# sources); `make fuzz-replay` runs every target once over its seeds and fuzz/regressions/.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_JOBS    ?= 5
FUZZ_TARGETS ?= params records strategy catalogue templates inputscript image agent
FUZZ_CORPUS  ?= $(CURDIR)/$(FUZZ_BUILD)/corpus

fuzz-build: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE= \
	  -DBB_FUZZ=ON -DBUILD_TESTING=OFF -DBB_BENCH=OFF -DBB_WERROR=$(WERROR) -DCCACHE_PROGRAM=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))

fuzz: fuzz-build
	@bash fuzz/run-fuzz --build $(FUZZ_BUILD) --seconds $(FUZZ_SECONDS) --jobs $(FUZZ_JOBS) \
	  --corpus $(FUZZ_CORPUS) $(FUZZ_TARGETS)

fuzz-replay: fuzz-build
	@bash fuzz/run-fuzz --build $(FUZZ_BUILD) --replay $(FUZZ_TARGETS)

clean:
	rm -rf build build-asan build-fuzz
