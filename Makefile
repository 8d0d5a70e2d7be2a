# The two everyday commands: `make run` and `make test`.
BUILD_DIR      := build
TEST_BUILD_DIR := build-test
JOBS           ?= $(shell nproc)
# CTest's slots: three a core; a test that keeps a core busy takes three,
# one that mostly waits in real time takes one, so that up to three waiting
# tests share a core (tests/support/runner/gtestrun.cmake).
CTEST_SLOTS    := $(shell expr 3 \* $(JOBS))

.PHONY: run test build deps clean stamp

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZLKVG_WERROR=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS) --target zlkvg demosettings

# Starts the fail-safe program from its build folder, beside libvgcomm.so
# and the files of data/.  Before the first start the demo project is
# copied to build/demo and the program's settings name it; later runs, and
# a rebuild, leave both as the user left them.  The program runs as a job
# of its own in the terminal, so that its break key, Ctrl+C, does not
# interrupt make (scripts/run-program.sh).
run: build
	@$(BUILD_DIR)/tools/demosettings $(abspath $(BUILD_DIR)/bin) $(abspath data/demo) $(abspath $(BUILD_DIR)/demo)
	@bash scripts/run-program.sh $(BUILD_DIR)/bin FS

# The test build treats warnings as errors.
test: deps
	cmake -S . -B $(TEST_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZLKVG_SANITIZE=ON -DZLKVG_WERROR=ON
	cmake --build $(TEST_BUILD_DIR) -j $(JOBS)
	cd $(TEST_BUILD_DIR) && ctest --output-on-failure -j $(CTEST_SLOTS)

# Brings the stamps of the shipped catalogues (data/JEBKF.TXT, JEVKF.TXT) up
# to date after they were edited.
stamp: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) --target stamp

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR)
