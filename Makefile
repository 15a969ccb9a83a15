# Front door: `make run` plays, `make test` checks everything: under the
# sanitizers, and the generators' exhaustive checks optimised.
JOBS ?= $(shell nproc)
RELEASE_DIR := build
ASAN_DIR := build/asan
CHECKED_DIR := build/checked
DEBUG_DIR := build/debug
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 60
# Inputs each fuzz target gets in `make test`.
FUZZ_SMOKE_RUNS ?= 20000
# Targets whose every input opens files get fewer.
FUZZ_SLOW_TARGETS := fuzz_tablebase
FUZZ_SLOW_RUNS ?= 3000
# Longest smoke runs first: two run side by side.
FUZZ_TARGETS := fuzz_fen_moves fuzz_tablebase fuzz_commands fuzz_compressed fuzz_bitbase \
                fuzz_learning fuzz_pgn fuzz_book
FUZZ_SMOKE := $(addprefix fuzz-smoke-,$(FUZZ_TARGETS))

.PHONY: all deps release run book ready-book bitbases install uninstall test unit-test slow-test \
        fuzz-smoke $(FUZZ_SMOKE) debug fuzz fuzz-run clean

all: release

deps:
	@scripts/install-deps.sh

# The release binary, link-time optimised, for this machine's processor;
# ARCH=portable builds for any x86-64 (packages). It is built with clang,
# linked through lld: on this machine its node rate was 3-8 % above GCC's
# with the bench profile below, in interleaved bench runs. PGO=1 builds with
# GCC twice: once instrumented, to run the bench at PGO_DEPTH in a scratch
# folder, then optimised with that profile (the training runs again only
# when the instrumented binary has changed). RELEASE_CXX=g++ builds with GCC
# and no profile.
ARCH ?= native
PGO ?= 0
PGO_DEPTH ?= 9
PGO_DIR := build/pgo
RELEASE_CXX ?= clang++
ifeq ($(PGO),1)
RELEASE_CXX := g++
endif
# GCC's link-time optimisation needs its own linker plugin, which lld lacks.
RELEASE_LDFLAGS := $(if $(findstring clang,$(RELEASE_CXX)),-fuse-ld=lld,)
RELEASE_FLAGS := -DCMAKE_BUILD_TYPE=Release -DQUENWALD_ARCH=$(ARCH) \
                 -DCMAKE_CXX_COMPILER=$(RELEASE_CXX) -DCMAKE_EXE_LINKER_FLAGS=$(RELEASE_LDFLAGS)
PGO_DATA := $(abspath $(PGO_DIR))/data-$(ARCH)

release: deps
	@# Another compiler than the folder was set up with: start the folder afresh
	@# (CMake would drop its settings and keep going half-configured).
	@if [ -f $(RELEASE_DIR)/CMakeCache.txt ] && \
	    ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\?$(RELEASE_CXX)$$' $(RELEASE_DIR)/CMakeCache.txt; then \
	  echo "release build: compiler changed to $(RELEASE_CXX), configuring afresh"; \
	  rm -rf $(RELEASE_DIR)/CMakeCache.txt $(RELEASE_DIR)/CMakeFiles; \
	fi
ifeq ($(PGO),1)
	cmake -S . -B $(PGO_DIR)/$(ARCH) $(RELEASE_FLAGS) -DQUENWALD_PGO=generate \
	      -DQUENWALD_PGO_DATA=$(PGO_DATA) >/dev/null
	cmake --build $(PGO_DIR)/$(ARCH) --target quenwald -j $(JOBS)
	@if [ ! -f $(PGO_DATA)/trained ] || [ $(PGO_DIR)/$(ARCH)/quenwald -nt $(PGO_DATA)/trained ]; then \
	  echo "training the release build on bench $(PGO_DEPTH)"; \
	  rm -rf $(PGO_DATA) $(PGO_DIR)/scratch && mkdir -p $(PGO_DATA) $(PGO_DIR)/scratch && \
	  (cd $(PGO_DIR)/scratch && ../$(ARCH)/quenwald bench $(PGO_DEPTH) >/dev/null) && \
	  touch $(PGO_DATA)/trained; \
	fi
	cmake -S . -B $(RELEASE_DIR) $(RELEASE_FLAGS) -DQUENWALD_PGO=use -DQUENWALD_PGO_DATA=$(PGO_DATA) >/dev/null
else
	cmake -S . -B $(RELEASE_DIR) $(RELEASE_FLAGS) -DQUENWALD_PGO= >/dev/null
endif
	cmake --build $(RELEASE_DIR) --target quenwald -j $(JOBS)

run: ready-book
	./$(RELEASE_DIR)/quenwald

# The ready opening book, from Debian's gnuchess book through our importer,
# where `make run` (and a GUI started in this folder) finds it.
POLYGLOT_BOOK ?= /usr/share/games/gnuchess/book.bin
book: release
	./$(RELEASE_DIR)/quenwald book import-polyglot $(POLYGLOT_BOOK) quenwald.pbk

# The book when it is missing, so that the first game starts from it.
ready-book: release
	@[ -f quenwald.pbk ] || ./$(RELEASE_DIR)/quenwald book import-polyglot $(POLYGLOT_BOOK) quenwald.pbk

# The 3- and 4-piece bitbases in quenwaldbases/, where the engine looks by
# default; the distance-to-mate tables they come from stay in tb/.
bitbases: release
	./$(RELEASE_DIR)/quenwald bitbase generate all3 all4 --dir quenwaldbases --tb-dir tb

# The engine in PREFIX/bin, its book and (once made) the bitbases in
# PREFIX/share/quenwald, where it looks when its working folder has none.
# DESTDIR stages the tree for a package.
PREFIX ?= /usr/local
BINDIR = $(DESTDIR)$(PREFIX)/bin
DATADIR = $(DESTDIR)$(PREFIX)/share/quenwald

install: ready-book
	install -d $(BINDIR) $(DATADIR)
	install -m 755 $(RELEASE_DIR)/quenwald $(BINDIR)/quenwald
	install -m 644 quenwald.pbk $(DATADIR)/quenwald.pbk
	@if [ -f quenwaldbases/bases.ini ]; then \
	  echo "install quenwaldbases"; \
	  install -d $(DATADIR)/quenwaldbases && \
	  install -m 644 quenwaldbases/bases.ini quenwaldbases/*.tbe $(DATADIR)/quenwaldbases/; \
	fi

uninstall:
	rm -f $(BINDIR)/quenwald $(DATADIR)/quenwald.pbk
	rm -rf $(DATADIR)/quenwaldbases
	rmdir $(DATADIR) 2>/dev/null || true

test: unit-test slow-test fuzz-smoke

# ctest starts the costliest tests first, by the times of earlier runs; a
# fresh build folder starts from ours, so that the longest test does not
# begin last on one core while the other idles.
seed-costs = mkdir -p $(1)/Testing/Temporary && \
	{ [ -f $(1)/Testing/Temporary/CTestCostData.txt ] || \
	  cp tests/ctest-costs.txt $(1)/Testing/Temporary/CTestCostData.txt; }

# Asserts stay on; -O1 keeps the sanitized perft and search tests quick.
# The test files themselves build unoptimised with line tables only: twice
# as fast to compile, and their own code is not where the time goes.
TEST_CODE_FLAGS := -O0;-g1
unit-test: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
	      -DQUENWALD_SANITIZE=ON -DQUENWALD_TEST_SET=quick \
	      -DQUENWALD_TEST_CODE_FLAGS="$(TEST_CODE_FLAGS)" >/dev/null
	cmake --build $(ASAN_DIR) -j $(JOBS)
	@$(call seed-costs,$(ASAN_DIR))
	UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir $(ASAN_DIR) --output-on-failure \
	      -j $(JOBS) --timeout 600

# The generators' exhaustive checks, optimised with assertions on.
slow-test: deps
	cmake -S . -B $(CHECKED_DIR) -DCMAKE_BUILD_TYPE=Checked -DCMAKE_CXX_FLAGS_CHECKED="-O2" \
	      -DQUENWALD_TEST_SET=slow -DQUENWALD_TEST_CODE_FLAGS="-O0" -DQUENWALD_ARCH=native >/dev/null
	cmake --build $(CHECKED_DIR) -j $(JOBS) --target egtb_tests e2e_tests
	@$(call seed-costs,$(CHECKED_DIR))
	ctest --test-dir $(CHECKED_DIR) --output-on-failure -j $(JOBS) --timeout 600

# QUENWALD_CHECKS compares the incremental board with a from-scratch build
# after every make and unmake: slow, so only here.
debug: deps
	cmake -S . -B $(DEBUG_DIR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS="-DQUENWALD_CHECKS" >/dev/null
	cmake --build $(DEBUG_DIR) -j $(JOBS)

fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
	      -DCMAKE_CXX_COMPILER=clang++ -DQUENWALD_TESTS=OFF -DQUENWALD_FUZZ=ON >/dev/null
	cmake --build $(FUZZ_DIR) -j $(JOBS)

# Runs every fuzz target for FUZZ_SECONDS from its checked-in seeds.
fuzz-run: fuzz
	for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_DIR)/corpus/$$t && \
	  $(FUZZ_DIR)/$$t $(FUZZ_DIR)/corpus/$$t tests/fuzz/seeds/$$t \
	      -max_total_time=$(FUZZ_SECONDS) -max_len=8192 || exit 1; \
	done

# A short, repeatable run of every target: fixed seed and run count, from
# the checked-in seeds into a scratch corpus.
fuzz-smoke: fuzz
	@$(MAKE) --no-print-directory -j $(JOBS) $(FUZZ_SMOKE)

$(FUZZ_SMOKE): fuzz-smoke-%:
	@runs=$(FUZZ_SMOKE_RUNS); \
	case " $(FUZZ_SLOW_TARGETS) " in *" $* "*) runs=$(FUZZ_SLOW_RUNS);; esac; \
	echo "fuzz smoke: $* ($$runs inputs)"; \
	rm -rf $(FUZZ_DIR)/smoke/$* && mkdir -p $(FUZZ_DIR)/smoke/$* && \
	$(FUZZ_DIR)/$* $(FUZZ_DIR)/smoke/$* tests/fuzz/seeds/$* -seed=1 -runs=$$runs \
	    -max_len=8192 2>$(FUZZ_DIR)/$*.log || { tail -40 $(FUZZ_DIR)/$*.log; exit 1; }

clean:
	rm -rf $(RELEASE_DIR)
