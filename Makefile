# The two commands of the README (run, test) and a few for developers.
BUILD     ?= build
ASANBUILD ?= build-asan
BENCHBUILD ?= build-bench
# The browser build: objects in WEBBUILD, the page in WEBDIR.
WEBBUILD  ?= build-emscripten
WEBDIR    ?= build-web
WEBPORT   ?= 8085
FUZZBUILD ?= build-fuzz
# How long each fuzz target runs.
FUZZ_SECONDS ?= 60
JOBS      ?= $(shell nproc)
# Warnings are errors in CI.
WERROR    := $(if $(CI),ON,OFF)

CONFIGURE = cmake -S . -G Ninja -DTAVRO_WERROR=$(WERROR)

.PHONY: run test test-sanitize bench fuzz package deps build clean format format-check lint web web-serve test-web

deps:
	@scripts/install-deps

build: deps
	@$(CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/start-kit $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The Debian package build/tavro_<version>_<arch>.deb, from the programs of `make build`.
package: build
	@cd $(BUILD) && cpack

test-sanitize: deps
	@$(CONFIGURE) -B $(ASANBUILD) -DCMAKE_BUILD_TYPE=Debug -DTAVRO_SANITIZE=ON -DTAVRO_BENCH=OFF >/dev/null
	@cmake --build $(ASANBUILD) -j $(JOBS)
	@cd $(ASANBUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	@$(CONFIGURE) -B $(BENCHBUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BENCHBUILD) -j $(JOBS) --target benchmarks
	@for b in $(BENCHBUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# The kit as a static web page in $(WEBDIR). Debian's emscripten runs its
# JavaScript tools with the system's node modules.
web: export NODE_PATH := /usr/share/nodejs
web: deps
	@emcmake cmake -S . -B $(WEBBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DTAVRO_WEB_DIR=$(abspath $(WEBDIR)) >/dev/null
	@cmake --build $(WEBBUILD) -j $(JOBS)
	@echo "The page is in $(WEBDIR)/"

web-serve: web
	@scripts/serve-web $(WEBDIR) $(WEBPORT)

# The page in headless Chromium, compared with tavro-cli.
test-web: web build
	@TAVRO_WEB=$(abspath $(WEBDIR)) TAVRO_CLI=$(abspath $(BUILD))/src/cli/tavro-cli \
	  TAVRO_EXAMPLES=$(abspath $(BUILD))/examples node --test tests/web/
# Every fuzz target for FUZZ_SECONDS, built with clang, libFuzzer and the sanitizers.
fuzz: deps
	@$(CONFIGURE) -B $(FUZZBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DTAVRO_FUZZ=ON -DTAVRO_UI=OFF -DTAVRO_BENCH=OFF >/dev/null
	@cmake --build $(FUZZBUILD) -j $(JOBS) --target fuzz_all
	@scripts/fuzz $(FUZZBUILD) $(FUZZ_SECONDS)

# The C++ sources in the house style (.clang-format); format-check fails on any difference.
SOURCES = $(shell git ls-files '*.cpp' '*.h')

format:
	@clang-format -i $(SOURCES)

format-check:
	@clang-format --dry-run --Werror $(SOURCES)

# clang-tidy with the checks of .clang-tidy on every source the build
# compiles (the compile commands of $(BUILD)); any finding fails. The
# build's compiler is GCC: an option only GCC uses is passed over.
lint: build
	@run-clang-tidy -quiet -p $(BUILD) -j $(JOBS) -extra-arg=-Wno-unused-command-line-argument \
	  '$(CURDIR)/(src|tests|bench)/' >$(BUILD)/lint.txt 2>&1 \
	  || { grep -E '(warning|error):' $(BUILD)/lint.txt; exit 1; }

clean:
	rm -rf $(BUILD) $(ASANBUILD) $(BENCHBUILD) $(WEBBUILD) $(WEBDIR) $(FUZZBUILD)
