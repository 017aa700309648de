# A thin front for CMake.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all test demo asan-test bench clean

all:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: all
	$(BUILD)/minihost run examples/world.prog --out out

# Steps over the 1:10m world map and a generated response, against a bare
# parse of the same files (the data goes into the build folder).
BENCH_ROWS ?= 1000000,5000000
BENCH_RUNS ?= 5
bench: all
	$(BUILD)/step_bench --minihost $(BUILD)/minihost --map bench/data/world10m.csv \
	  --dir $(BUILD)/bench-data --rows $(BENCH_ROWS) --runs $(BENCH_RUNS)

asan-test:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKAV_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) out
