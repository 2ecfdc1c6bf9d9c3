# make run [FILE=camp.chl]: build, then edit FILE (a new campaign when it does not exist).
# make test: build from nothing and run every test, then again under the sanitizers, then each
# fuzz target for a short while. make fuzz [SECONDS=30]: each fuzz target for SECONDS.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
SECONDS ?= 30
FUZZ_TARGETS := challenge_file editor_keys patch
FILE ?= camp.chl
JOBS ?= $(shell nproc)

.PHONY: setup build run test test-plain test-sanitize fuzz fuzz-build install clean

setup:
	@tools/setup

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD)

run: build
	@$(BUILD)/bin/quibtask $(FILE)

test: test-plain test-sanitize fuzz

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# AddressSanitizer and UndefinedBehaviorSanitizer over the same suites; any report fails.
test-sanitize: setup
	@cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUIB_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD)
	ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# libFuzzer with clang: each target from its committed seeds (tests/fuzz/corpus/NAME, only
# read) and what earlier runs found (FUZZ_BUILD/corpus/NAME); a crash, a sanitizer report, a
# broken rule or an input running over 10 s fails, its input kept in FUZZ_BUILD/artifacts.
FUZZ_FLAGS_editor_keys := -max_len=4096 -len_control=0
fuzz: $(addprefix fuzz-,$(FUZZ_TARGETS))

fuzz-build: setup
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DQUIB_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) --target $(addprefix fuzz_,$(FUZZ_TARGETS))

fuzz-%: fuzz-build
	@mkdir -p $(FUZZ_BUILD)/corpus/$* $(FUZZ_BUILD)/artifacts
	@echo "fuzz_$* for $(SECONDS) s"
	@ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  $(FUZZ_BUILD)/bin/fuzz_$* -max_total_time=$(SECONDS) -timeout=10 -rss_limit_mb=2048 \
	  -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/artifacts/$*- $(FUZZ_FLAGS_$*) \
	  $(FUZZ_BUILD)/corpus/$* tests/fuzz/corpus/$* 2>$(FUZZ_BUILD)/fuzz_$*.log \
	  || { tail -40 $(FUZZ_BUILD)/fuzz_$*.log; exit 1; }
	@grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' $(FUZZ_BUILD)/fuzz_$*.log

install: build
	cmake --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
