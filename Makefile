# Single entry point: `make test` sets up, builds and runs every test; `make build` builds only.
BUILD ?= build
SAN_BUILD ?= build-san
THREAD_BUILD ?= build-thread
JOBS ?= $(shell nproc)
# Most tests wait on the programs they start rather than compute: run at least four at once.
TEST_JOBS ?= $(shell n=$$(nproc); [ $$n -lt 4 ] && n=4; echo $$n)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
# The sanitized builds: line tables are all a sanitizer report needs, and full debug information
# costs more to compile than the sanitizers themselves; built once from scratch, they compile in
# large unity batches (a third less CPU than the default of 8).
SAN_FLAGS ?= -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DKOV_BENCH=OFF \
  -DKOV_UNITY_BATCH_SIZE=32

.PHONY: setup configure build test test-sanitized test-thread fuzz clean run tui stop

setup:
	./scripts/setup

configure: setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(TEST_JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitized: setup
	cmake -S . -B $(SAN_BUILD) -G Ninja $(SAN_FLAGS) -DKOV_SANITIZE=ON
	cmake --build $(SAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SAN_BUILD) --output-on-failure -j $(TEST_JOBS)

# The kov-tui tests (unit and end-to-end, label "tui", with the daemon link of tests/client/live
# that kov-tui runs on its runtime thread) under ThreadSanitizer: kov-tui runs the runtime, the run
# loop and the terminal input on three threads. Builds only what they need.
test-thread: setup
	cmake -S . -B $(THREAD_BUILD) -G Ninja $(SAN_FLAGS) -DKOV_THREAD_SANITIZE=ON
	cmake --build $(THREAD_BUILD) -j $(JOBS) --target tests_tui
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest --test-dir $(THREAD_BUILD) -L '^tui$$' --output-on-failure -j $(TEST_JOBS)

# Short bounded fuzz runs of the protocol decoder and the terminal emulator (clang + libFuzzer).
fuzz: setup
	./scripts/fuzz

# The programs the main job runs, and kov-tui with them for `make tui`: a first run builds only
# these, not the tests and benchmarks. stand_in_kovd copies the stand-in next to them.
RUN_TARGETS = kov kov_client_program stand_in_kovd
TUI_TARGETS = $(RUN_TARGETS) kov_tui_main

# The main job: a script run through the front command, starting the local daemon (the stand-in
# next to the built programs) on demand; exits with the script's exit code.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)
	./$(BUILD)/bin/kov run examples/hello.kov

# kov-tui against the stand-in daemon: starts a stand-in on the default socket when none answers
# there, then runs the interface in this terminal.
tui: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(TUI_TARGETS)
	BUILD=$(BUILD) ./scripts/tui

# Stops the stand-in daemon that `make run` or `make tui` started on the default socket.
stop:
	./stand-in/kovd stop

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(THREAD_BUILD) build-fuzz
