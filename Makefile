# A thin front for CMake.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all configure host test demo examples asan-test bench fuzz clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

# Only the module and minihost, for running programs.
host: configure
	cmake --build $(BUILD) -j $(JOBS) --target minihost

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: host
	$(BUILD)/minihost run examples/world.prog --out out

# Every example program; the graphs of examples/NAME.prog go to out/NAME/,
# and the picture of its first graph is kept as examples/pictures/NAME.png,
# which the README shows.
examples: host
	@set -e; mkdir -p examples/pictures; for p in examples/*.prog; do \
	  n=$$(basename $$p .prog); echo "== $$p"; \
	  $(BUILD)/minihost run $$p --out out/$$n; \
	  cp out/$$n/tervo-1.png examples/pictures/$$n.png; \
	done

# Steps over the 1:10m world map and a generated response, against a bare
# parse of the same files, limits held on the user CPU ratio; then BY mode
# with distinct group values, a KEYLEGEND over many plots, a RATTRMAP= of
# many color-model columns and a DATTRMAP= of many distinct colors, each
# at two sizes with its growth (the data goes into the build folder); last,
# what the picture costs in instructions under callgrind (valgrind).
BENCH_ROWS ?= 1000000,5000000
BENCH_RUNS ?= 5
bench: all
	$(BUILD)/step_bench --minihost $(BUILD)/minihost --map bench/data/world10m.csv \
	  --dir $(BUILD)/bench-data --rows $(BENCH_ROWS) --runs $(BENCH_RUNS)
	$(BUILD)/page_bench --markers 100000,200000 --dir $(BUILD)/bench-data/page

asan-test:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKAV_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Fuzz targets (libFuzzer, built with clang), each run for FUZZ_SECONDS seconds
# from seeds made of tests/cases; a finding fails the run.
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DKAV_FUZZ=ON $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_program fuzz_data fuzz_run
	tests/fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) out
