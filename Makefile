# make run [FILE=camp.chl]: build the three programs, then edit FILE (a new campaign when it
# does not exist). make test: build everything from nothing and run every test, again under
# the sanitizers, and the fuzz targets for a short while, and the libraries' unit tests built to
# WebAssembly under Node, side by side, then the Windows build's tests; the plain build's tests
# include the browser page's in headless Chromium. make fuzz [SECONDS=90]: the fuzz targets at
# once for SECONDS. make windows: the three programs as Windows programs
# (WINDOWS_BUILD/bin/*.exe, cross-built with MinGW-w64). make web: the browser edition, one
# static page in WEB_BUILD/site/ (open its index.html, or make serve [PORT=8000] to serve it on
# 127.0.0.1). make dist: what a user downloads, into dist/: quibstrike-tools-VERSION-win64.zip,
# quibstrike-tools_VERSION_amd64.deb and quibstrike-tools-VERSION-web.zip.
#
# Each asks only for what it needs. make build, run and install set up (tools/setup) and build
# only the three programs: no GoogleTest, tmux or clang. Every test target first sets up what
# the tests need too (tools/setup --tests).
#
# BUILD holds the programs and the tests. make build and make run configure it only when it
# was never configured, then with BUILD_TESTING=OFF, and build just the three program targets:
# in a folder that a test target configured with tests on, they still build those three alone.
# test-plain configures BUILD with BUILD_TESTING=ON, test-sanitize SANITIZE_BUILD and
# fuzz-build FUZZ_BUILD likewise; alone, each builds on what its folder holds. make test
# configures all three afresh (cmake --fresh: a new cache) and compiles them anew
# (--clean-first): nothing of an earlier build is used but the corpus earlier fuzz runs found.
# WINDOWS_BUILD likewise: make windows configures it once with tests off, test-windows with
# tests on (they run under Wine, in a prefix inside WINDOWS_BUILD); test-web-units configures
# WEB_TESTS_BUILD (emscripten, tests on) likewise. make test also makes the downloads and
# tests them (test-dist: lintian; dpkg -i, --version, the man pages and docs and
# dpkg -r in a private root, never on this machine; the zip).
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
SECONDS ?= 90
FUZZ_TARGETS := challenge_file editor_keys patch json report
FILE ?= camp.chl
JOBS ?= $(shell nproc)
PROGRAMS := quibtask quibpatch quibchl
WINDOWS_BUILD ?= build-windows
WINDOWS_TOOLCHAIN := cmake/mingw-w64-x86_64.cmake
WEB_BUILD ?= build-web
WEB_TESTS_BUILD ?= build-web-tests
WEB_TOOLCHAIN := cmake/emscripten-wasm.cmake
PORT ?= 8000
DIST ?= dist

.PHONY: setup setup-dist setup-tests build run test test-plain web-build test-sanitize fuzz \
        fuzz-build install clean windows windows-tests-build test-windows test-web-units dist \
        test-dist setup-web web serve

setup:
	@tools/setup

setup-dist:
	@tools/setup --dist

setup-tests:
	@tools/setup --tests

setup-web:
	@tools/setup --web

build: setup
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(BUILD) --target $(PROGRAMS)

run: build
	@$(BUILD)/bin/quibtask $(FILE)

# make test builds its five builds side by side and runs the plain, sanitizer, fuzz and
# WebAssembly tests as each build ends (a sub-make with -j5; each part's output shown whole once
# the part ends, --output-sync; every part run to its end, -k); each builds with half of JOBS,
# as they share the cores. The Windows tests run after them, alone (Wine starts programs
# slowly on a machine that is busy), then the downloads; any failure fails make test. FRESH
# and CLEAN_FIRST are set for the builds only.
test: setup-tests
	@$(MAKE) --no-print-directory -k -j5 --output-sync=target FRESH=--fresh \
	  CLEAN_FIRST=--clean-first BUILD_JOBS=$$(( ($(JOBS) + 1) / 2 )) \
	  test-plain test-sanitize fuzz windows-tests-build test-web-units; \
	  parts=$$?; $(MAKE) --no-print-directory test-windows && [ $$parts -eq 0 ]
	@$(MAKE) --no-print-directory test-dist

# How many compile jobs each build runs (empty: the build tool's own default).
BUILD_JOBS ?=
BUILD_PARALLEL = $(if $(BUILD_JOBS),--parallel $(BUILD_JOBS))

# The plain build's tests include the browser page's, on the site web-build makes.
test-plain: setup-tests web-build
	@cmake $(FRESH) -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBUILD_TESTING=ON -DQUIB_WEB_SITE=$(abspath $(WEB_BUILD))/site >/dev/null
	@cmake --build $(BUILD) $(CLEAN_FIRST) $(BUILD_PARALLEL)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# AddressSanitizer and UndefinedBehaviorSanitizer over the same suites; any report fails.
test-sanitize: setup-tests
	@cmake $(FRESH) -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DBUILD_TESTING=ON -DQUIB_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) $(CLEAN_FIRST) $(BUILD_PARALLEL)
	ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# libFuzzer with clang: each target from its committed seeds (tests/fuzz/corpus/NAME, only
# read) and what earlier runs found (FUZZ_BUILD/corpus/NAME); a crash, a sanitizer report, a
# broken rule or an input running over 10 s fails, its input kept in FUZZ_BUILD/artifacts.
# make fuzz runs every target at once, make fuzz-NAME one; each target's log goes to
# FUZZ_BUILD/fuzz_NAME.log, of which a failure shows the tail, a success the final stats.
FUZZ_FLAGS_editor_keys := -max_len=4096 -len_control=0
FUZZ_FLAGS_json := -dict=tests/fuzz/json.dict
fuzz_run = ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  $(FUZZ_BUILD)/bin/fuzz_$(1) -max_total_time=$(SECONDS) -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/artifacts/$(1)- $(FUZZ_FLAGS_$(1)) \
  $(FUZZ_BUILD)/corpus/$(1) tests/fuzz/corpus/$(1) 2>$(FUZZ_BUILD)/fuzz_$(1).log
fuzz_report = if [ "$$(cat $(FUZZ_BUILD)/fuzz_$(1).status)" = 0 ]; then \
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' \
      $(FUZZ_BUILD)/fuzz_$(1).log | sed 's/^/fuzz_$(1): /'; \
  else echo "fuzz_$(1) failed:"; tail -40 $(FUZZ_BUILD)/fuzz_$(1).log; false; fi

fuzz: fuzz-build
	@mkdir -p $(addprefix $(FUZZ_BUILD)/corpus/,$(FUZZ_TARGETS)) $(FUZZ_BUILD)/artifacts
	@echo "fuzz: $(FUZZ_TARGETS) at once for $(SECONDS) s"
	@$(foreach t,$(FUZZ_TARGETS),{ $(call fuzz_run,$(t)); echo $$? >$(FUZZ_BUILD)/fuzz_$(t).status; } &) \
	  wait; failed=0; \
	  $(foreach t,$(FUZZ_TARGETS),{ $(call fuzz_report,$(t)); } || failed=1;) \
	  exit $$failed

fuzz-build: setup-tests
	@cmake $(FRESH) -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=ON -DQUIB_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) $(CLEAN_FIRST) $(BUILD_PARALLEL) \
	  --target $(addprefix fuzz_,$(FUZZ_TARGETS))

fuzz-%: fuzz-build
	@mkdir -p $(FUZZ_BUILD)/corpus/$* $(FUZZ_BUILD)/artifacts
	@echo "fuzz_$* for $(SECONDS) s"
	@$(call fuzz_run,$*); echo $$? >$(FUZZ_BUILD)/fuzz_$*.status; $(call fuzz_report,$*)

# The Windows programs, statically linked: each .exe needs only Windows' own DLLs.
windows: setup-dist
	@[ -f $(WINDOWS_BUILD)/build.ninja ] || cmake -S . -B $(WINDOWS_BUILD) -G Ninja \
	  -DCMAKE_TOOLCHAIN_FILE=$(WINDOWS_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release \
	  -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(WINDOWS_BUILD) --target $(PROGRAMS)

# The Windows build with its tests (they run under Wine, test-windows).
windows-tests-build: setup-tests
	@cmake $(FRESH) -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(WINDOWS_TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
	@cmake --build $(WINDOWS_BUILD) $(CLEAN_FIRST) $(BUILD_PARALLEL)

# The Windows build's unit tests, its file layer's tests on the Wine disk, and the process and
# tmux suites on the .exe programs, all under Wine. A test that fails is run once more: Wine
# can fail to start a program under load (no output at all); a real fault fails twice.
test-windows: windows-tests-build
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS) --repeat until-pass:2

# The browser edition with Debian's emscripten, configured once (tests off: only the page and
# its modules; the toolchain builds Release for size, -Os). web-build does the same for the
# tests: configured afresh and compiled anew under make test, as the other builds are.
web: setup-web
	@[ -f $(WEB_BUILD)/build.ninja ] || cmake -S . -B $(WEB_BUILD) -G Ninja \
	  -DCMAKE_TOOLCHAIN_FILE=$(WEB_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release \
	  -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(WEB_BUILD) --target site
	@echo "The page: $(WEB_BUILD)/site/index.html (open it, or make serve)"

web-build: setup-web
	@cmake $(FRESH) -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(WEB_TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(WEB_BUILD) $(CLEAN_FIRST) $(BUILD_PARALLEL) --target site

serve: web
	@echo "Serving $(WEB_BUILD)/site at http://127.0.0.1:$(PORT)/ (Ctrl+C stops)"
	@cd $(WEB_BUILD)/site && exec python3 -m http.server --bind 127.0.0.1 $(PORT)

# The libraries' unit tests built to WebAssembly with emscripten, each test program run once
# under Node over the browser's in-memory file system (the page, web-build's, and the
# end-to-end tests are not in this build). Compiled at -O2, not the page's -Os: the tests then
# run five times faster (the install stopped at each of its operations: 3 s against 16 s).
test-web-units: setup-tests
	@cmake $(FRESH) -S . -B $(WEB_TESTS_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(WEB_TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DBUILD_TESTING=ON \
	  -DQUIB_WEB_PAGE=OFF >/dev/null
	@cmake --build $(WEB_TESTS_BUILD) $(CLEAN_FIRST) $(BUILD_PARALLEL)
	ctest --test-dir $(WEB_TESTS_BUILD) --output-on-failure -j $(JOBS)

dist: build windows web
	@cmake --build $(BUILD) --target package_files
	@tools/dist $(BUILD) $(WINDOWS_BUILD) $(DIST) $(WEB_BUILD)

test-dist: setup-tests dist
	@tests/package_test.sh $(DIST)
	@tests/package_lint.sh $(DIST) $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD) $(WEB_BUILD) \
	  $(WEB_TESTS_BUILD) $(DIST)
