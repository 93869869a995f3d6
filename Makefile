# A thin front over the CMake presets.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20

.PHONY: all build test demo bench fuzz sanitize clean

all: build

build:
	cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

test: build
	ctest --test-dir build -j $(JOBS) --output-on-failure --timeout 300

demo: build
	sh tools/demo.sh

bench:
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	sh bench/run.sh

fuzz:
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	sh tests/fuzz/run.sh build-fuzz/fuzz $(FUZZ_SECONDS)

sanitize:
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --test-dir build-sanitize -j $(JOBS) --output-on-failure --timeout 600

clean:
	rm -rf build build-bench build-sanitize build-fuzz build-clang
