# make run [FILE=camp.chl]: build the three programs, then edit FILE (a new campaign when it
# does not exist). make test: build everything from nothing and run every test, again under
# the sanitizers, and the fuzz targets for a short while, and the libraries' unit tests built to
# WebAssembly under Node, side by side, then the Windows build's tests; the plain build's tests
# include the web page's in headless Chromium. make fuzz [SECONDS=90]: the fuzz targets at
# once, each for SECONDS from the end of its own build. make windows: the three programs as
# Windows programs (WINDOWS_BUILD/bin/*.exe, cross-built with MinGW-w64). make web: the browser
# edition, one static page in WEB_BUILD/page/ (open its index.html, or make serve [PORT=8000]
# to serve it on 127.0.0.1). make dist: what a user downloads, into dist/: quibstrike-tools-VERSION-win64.zip,
# quibstrike-tools_VERSION_amd64.deb and quibstrike-tools-VERSION-web.zip.
#
# Each asks only for what it needs. make build, run and install set up (tools/setup) and build
# only the three programs: no GoogleTest, tmux or clang. Every test target first sets up what
# the tests need too (tools/setup --tests).
#
# BUILD holds the programs and the tests. make build and make run configure it only when it
# was never configured, then with BUILD_TESTING=OFF, and build just the three program targets:
# in a folder that a test target configured with tests on, they still build those three alone.
# Each kind of test build has a target that configures its folder (tests on) and builds it,
# and a target that runs its tests, which builds it first: plain-build and test-plain (BUILD),
# sanitize-build and test-sanitize (SANITIZE_BUILD), fuzz-build, fuzz and fuzz-NAME
# (FUZZ_BUILD), windows-tests-build and test-windows (WINDOWS_BUILD, the tests under Wine, in a
# prefix inside it), web-units-build and test-web-units (WEB_TESTS_BUILD, emscripten); web-build
# (make web's, WEB_BUILD) builds the page the plain build's tests open. Each builds on what its
# folder holds and does the same whether run alone or by make test; make test removes the test
# builds' folders first (of FUZZ_BUILD all but the corpus earlier fuzz runs found), so that
# nothing of an earlier build is used. make windows configures WINDOWS_BUILD once with tests
# off. make test also makes the downloads and tests them (test-dist: lintian; dpkg -i,
# --version, the man pages and docs and dpkg -r in a private root, never on this machine; the
# zip).
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
SECONDS ?= 90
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

.PHONY: setup setup-dist setup-tests setup-web build run test plain-build test-plain \
        sanitize-build test-sanitize fuzz-configure fuzz-build fuzz install clean windows \
        windows-tests-build test-windows web-units-build test-web-units web-configure web-build \
        web serve dist test-dist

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

# make test removes the test builds' folders; builds the fuzz targets first, alone on every
# core, as their runs (SECONDS from the end of that build) are its longest part; then runs the
# fuzz targets while it builds the other four side by side, and runs the plain, sanitizer and
# WebAssembly tests as each build ends (a sub-make with -j6, the plain build and the page it
# tests built at once; each step's output shown whole once it ends, --output-sync; every part
# run to its end, -k, a failed fuzz build failing in its part); each builds with half of JOBS,
# as they share the cores. The Windows tests run after them, alone (Wine starts programs slowly on a machine that
# is busy), then the downloads; any failure fails make test.
TEST_FOLDERS = $(BUILD) $(SANITIZE_BUILD) $(WINDOWS_BUILD) $(WEB_BUILD) $(WEB_TESTS_BUILD)
test: setup-tests
	@rm -rf $(TEST_FOLDERS)
	@[ ! -d $(FUZZ_BUILD) ] || find $(FUZZ_BUILD) -mindepth 1 -maxdepth 1 ! -name corpus \
	  -exec rm -rf {} +
	@$(MAKE) --no-print-directory fuzz-build BUILD_JOBS=$(JOBS) || true
	@$(MAKE) --no-print-directory -k -j6 --output-sync=target \
	  BUILD_JOBS=$$(( ($(JOBS) + 1) / 2 )) \
	  test-plain test-sanitize fuzz windows-tests-build test-web-units; \
	  parts=$$?; $(MAKE) --no-print-directory test-windows && [ $$parts -eq 0 ]
	@$(MAKE) --no-print-directory test-dist

# How many compile jobs each build runs (empty: the build tool's own default).
BUILD_JOBS ?=
BUILD_PARALLEL = $(if $(BUILD_JOBS),--parallel $(BUILD_JOBS))

# The plain build's tests include the web page's, on the page web-build makes: the plain
# build is configured once the page's folder is (the web build's configure makes it), then each is
# built (at once under make -j).
plain-build: setup-tests web-configure
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBUILD_TESTING=ON -DQUIB_TOOLS_REQUIRED=ON \
	  -DQUIB_WEB_PAGE_FOLDER=$(abspath $(WEB_BUILD))/page >/dev/null
	@cmake --build $(BUILD) $(BUILD_PARALLEL)

test-plain: plain-build web-build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# AddressSanitizer and UndefinedBehaviorSanitizer over the same suites; any report fails.
sanitize-build: setup-tests
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DBUILD_TESTING=ON -DQUIB_SANITIZE=ON -DQUIB_TOOLS_REQUIRED=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) $(BUILD_PARALLEL)

test-sanitize: sanitize-build
	ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# libFuzzer with clang; the targets, their libraries and flags are listed in
# tests/fuzz/CMakeLists.txt, each run by tests/fuzz/run.sh: from its committed seeds and what
# earlier runs found (FUZZ_BUILD/corpus/NAME); a crash, a sanitizer report, a broken rule or an
# input running over 10 s fails, its input kept in FUZZ_BUILD/artifacts; its log goes to
# FUZZ_BUILD/fuzz_NAME.log, of which a failure shows the tail, a success the final stats. The
# build tool starts each target's run as soon as that target is built (fuzz_run_NAME), the
# others still building: make fuzz gives it one job more per target, so that the runs never
# hold back a build, and -k 0 so that a failure stops no other target.
fuzz-configure: setup-tests
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=ON -DQUIB_FUZZ=ON >/dev/null

fuzz-build: fuzz-configure
	@cmake --build $(FUZZ_BUILD) $(BUILD_PARALLEL) --target fuzz_programs

fuzz: fuzz-configure
	@targets=$$(cat $(FUZZ_BUILD)/fuzz_targets.txt); \
	  echo "fuzz: $$targets at once, each for $(SECONDS) s from the end of its build"; \
	  QUIB_FUZZ_SECONDS=$(SECONDS) cmake --build $(FUZZ_BUILD) --target fuzz_run \
	    --parallel $$(( $(or $(BUILD_JOBS),$(JOBS)) + $$(echo $$targets | wc -w) )) -- -k 0

fuzz-%: fuzz-configure
	@echo "fuzz_$* for $(SECONDS) s"
	@QUIB_FUZZ_SECONDS=$(SECONDS) cmake --build $(FUZZ_BUILD) $(BUILD_PARALLEL) \
	  --target fuzz_run_$*

# The Windows programs, statically linked: each .exe needs only Windows' own DLLs.
windows: setup-dist
	@[ -f $(WINDOWS_BUILD)/build.ninja ] || cmake -S . -B $(WINDOWS_BUILD) -G Ninja \
	  -DCMAKE_TOOLCHAIN_FILE=$(WINDOWS_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release \
	  -DBUILD_TESTING=OFF >/dev/null
	@cmake --build $(WINDOWS_BUILD) --target $(PROGRAMS)

# The Windows build with its tests (they run under Wine, test-windows).
windows-tests-build: setup-tests
	@cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(WINDOWS_TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON >/dev/null
	@cmake --build $(WINDOWS_BUILD) $(BUILD_PARALLEL)

# The Windows build's unit tests, its file layer's tests on the Wine disk, and the process and
# tmux suites on the .exe programs, all under Wine. A test that fails is run once more: Wine
# can fail to start a program under load (no output at all); a real fault fails twice.
test-windows: windows-tests-build
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS) --repeat until-pass:2

# The web edition with Debian's emscripten (tests off: only the page and its modules;
# Release, for size: cmake/emscripten-wasm.cmake).
web-configure: setup-web
	@cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(WEB_TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null

web-build: web-configure
	@cmake --build $(WEB_BUILD) $(BUILD_PARALLEL) --target page

web: web-build
	@echo "The page: $(WEB_BUILD)/page/index.html (open it, or make serve)"

serve: web
	@echo "Serving $(WEB_BUILD)/page at http://127.0.0.1:$(PORT)/ (Ctrl+C stops)"
	@cd $(WEB_BUILD)/page && exec python3 -m http.server --bind 127.0.0.1 $(PORT)

# The libraries' unit tests built to WebAssembly with emscripten, each test program run once
# under Node over the browser's in-memory file system (the page, web-build's, and the
# end-to-end tests are not in this build; its optimisation level, for speed, in
# cmake/emscripten-wasm.cmake).
web-units-build: setup-tests
	@cmake -S . -B $(WEB_TESTS_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(WEB_TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DQUIB_WEB_PAGE=OFF >/dev/null
	@cmake --build $(WEB_TESTS_BUILD) $(BUILD_PARALLEL)

test-web-units: web-units-build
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
