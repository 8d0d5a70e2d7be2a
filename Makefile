# The two everyday commands: `make run` and `make test`.
BUILD_DIR      := build
TEST_BUILD_DIR := build-test
JOBS           ?= $(shell nproc)

.PHONY: run test build deps clean stamp

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS) --target zlkvg

# Starts the program from its build folder, beside libvgcomm.so and the
# copy of data/.  The program always ends with exit code 1, which is not a
# failure of `make run`.
run: build
	@cd $(BUILD_DIR)/bin && ./zlkvg || true

test: deps
	cmake -S . -B $(TEST_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZLKVG_SANITIZE=ON
	cmake --build $(TEST_BUILD_DIR) -j $(JOBS)
	cd $(TEST_BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Brings the stamps of the shipped catalogues (data/JEBKF.TXT, JEVKF.TXT) up
# to date after they were edited.
stamp: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) --target stamp

clean:
	rm -rf $(BUILD_DIR) $(TEST_BUILD_DIR)
