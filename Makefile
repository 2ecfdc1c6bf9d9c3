# make run [FILE=camp.chl]: build, then edit FILE (a new campaign when it does not exist).
# make test: build from nothing and run every test.
BUILD ?= build
FILE ?= camp.chl
JOBS ?= $(shell nproc)

.PHONY: setup build run test install clean

setup:
	@tools/setup

build: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD)

run: build
	@$(BUILD)/bin/quibtask $(FILE)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

install: build
	cmake --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)

clean:
	rm -rf $(BUILD)
