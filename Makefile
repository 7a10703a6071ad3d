# Single entry point: `make test` sets up, builds and runs every test; `make build` builds only.
BUILD ?= build
SAN_BUILD ?= build-san
THREAD_BUILD ?= build-thread
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release

.PHONY: setup configure build test test-sanitized test-thread fuzz clean run tui

setup:
	./scripts/setup

configure: setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitized: setup
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOV_SANITIZE=ON -DKOV_BENCH=OFF
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(JOBS)

# The kov-tui tests (unit and end-to-end, label "tui") under ThreadSanitizer: kov-tui runs the
# runtime, the run loop and the terminal input on three threads. Builds only what they need.
test-thread: setup
	cmake -S . -B $(THREAD_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKOV_THREAD_SANITIZE=ON -DKOV_BENCH=OFF
	cmake --build $(THREAD_BUILD) -j $(JOBS) --target tests_tui
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest --test-dir $(THREAD_BUILD) -L '^tui$$' --output-on-failure -j $(JOBS)

# Short bounded fuzz runs of the protocol decoder and the terminal emulator (clang + libFuzzer).
fuzz: setup
	./scripts/fuzz

# The main job: a script run through the front command, starting the local daemon (the stand-in
# next to the built programs) on demand; exits with the script's exit code.
run: build
	./$(BUILD)/bin/kov run examples/hello.kov

# kov-tui against the stand-in daemon: starts a stand-in on the default socket when none answers
# there, then runs the interface in this terminal.
tui: build
	BUILD=$(BUILD) ./scripts/tui

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(THREAD_BUILD) build-fuzz
