# Front door: `make run` plays, `make test` checks everything under sanitizers.
JOBS ?= $(shell nproc)
RELEASE_DIR := build
ASAN_DIR := build/asan
DEBUG_DIR := build/debug
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 60

.PHONY: all deps release run test debug fuzz fuzz-run clean

all: release

deps:
	@scripts/install-deps.sh

release: deps
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(RELEASE_DIR) --target quenwald -j $(JOBS)

run: release
	./$(RELEASE_DIR)/quenwald

# Asserts stay on; -O1 keeps the sanitized perft and search tests quick.
test: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	      -DQUENWALD_SANITIZE=ON >/dev/null
	cmake --build $(ASAN_DIR) -j $(JOBS)
	UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(ASAN_DIR) --output-on-failure \
	      -j $(JOBS) --timeout 600

debug: deps
	cmake -S . -B $(DEBUG_DIR) -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build $(DEBUG_DIR) -j $(JOBS)

fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	      -DCMAKE_CXX_COMPILER=clang++ -DQUENWALD_TESTS=OFF -DQUENWALD_FUZZ=ON >/dev/null
	cmake --build $(FUZZ_DIR) -j $(JOBS)

# Runs the command-line fuzzer for FUZZ_SECONDS from the checked-in seeds.
fuzz-run: fuzz
	mkdir -p $(FUZZ_DIR)/corpus
	$(FUZZ_DIR)/fuzz_commands $(FUZZ_DIR)/corpus tests/fuzz/seeds \
	      -max_total_time=$(FUZZ_SECONDS) -max_len=8192

clean:
	rm -rf $(RELEASE_DIR)
