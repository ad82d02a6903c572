# BounceBack: `make run` installs what is missing, builds and starts the game; `make test` does the
# same set-up and then runs every test. Build trees: build/ (normal), build-asan/ (sanitizers).

BUILD      ?= build
BUILD_TYPE ?= Release
WERROR     ?= OFF
SANITIZE   ?= OFF
BENCH      ?= ON
JOBS       ?= $(shell nproc)
ARGS       ?=
GENERATOR  := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")

.PHONY: all deps configure build run demo test test-asan bench clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  -DBB_WERROR=$(WERROR) -DBB_SANITIZE=$(SANITIZE) -DBB_BENCH=$(BENCH) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/bounceback $(ARGS)

# The game against the local dev server (tools/devserver) with the sample online parameters.
demo: build
	@bash tools/devserver/demo $(BUILD) $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The sanitizers' settings are CI's, so a local run reports what CI reports (the suppressions
# cover leaks inside the font and window libraries, not the game's).
test-asan: export ASAN_OPTIONS ?= detect_leaks=1:abort_on_error=1
test-asan: export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1
test-asan: export LSAN_OPTIONS ?= suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0
test-asan:
	@$(MAKE) --no-print-directory test BUILD=build-asan SANITIZE=ON BUILD_TYPE=Debug BENCH=OFF

bench: build
	@bash scripts/run-benchmarks $(BUILD)

clean:
	rm -rf build build-asan
