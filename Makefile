# A thin front over the CMake presets.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20
# WERROR=ON makes every compiler warning an error, as CI builds (.ci/run).
WERROR ?= OFF
MAKEFLAGS += --no-print-directory

PREFIX ?= /usr/local

CONFIGURE = cmake -DQUIZZEL_WERROR=$(WERROR) --preset

.PHONY: all build test clang demo call install uninstall bench bench-build fuzz sanitize format format-check clean

all: build

build:
	$(CONFIGURE) default >/dev/null
	cmake --build --preset default -j $(JOBS)

test: build
	ctest --test-dir build -j $(JOBS) --output-on-failure --timeout 300 --no-tests=error

# The same build and tests with clang, in build-clang/.
clang:
	$(CONFIGURE) clang >/dev/null
	cmake --build --preset clang -j $(JOBS)
	ctest --test-dir build-clang -j $(JOBS) --output-on-failure --timeout 300 --no-tests=error

# Only what they run: the door (and for call, the tools that set the call up).
demo:
	$(CONFIGURE) default >/dev/null
	cmake --build --preset default -j $(JOBS) --target quizzel
	sh tools/demo.sh

call:
	$(CONFIGURE) default >/dev/null
	cmake --build --preset default -j $(JOBS) --target quizzel quizzel-door make_board dial
	sh tools/call.sh

# PREFIX (default /usr/local) and DESTDIR as usual: make install DESTDIR=/tmp/stage PREFIX=/usr
# installs the programs stripped; make uninstall with the same PREFIX and DESTDIR removes exactly
# what install put there (cmake/uninstall.cmake learns the list from the same install rules).
INSTALLED_TARGETS = installed_programs

install:
	$(CONFIGURE) default >/dev/null
	cmake --build --preset default -j $(JOBS) --target $(INSTALLED_TARGETS)
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

uninstall:
	$(CONFIGURE) default >/dev/null
	cmake --build --preset default -j $(JOBS) --target $(INSTALLED_TARGETS)
	DESTDIR="$(DESTDIR)" cmake -D BUILD_DIR=build -D PREFIX="$(PREFIX)" -P cmake/uninstall.cmake

# bench-build only compiles the benchmarks (CI does); bench runs them too.
bench-build:
	$(CONFIGURE) bench >/dev/null
	cmake --build --preset bench -j $(JOBS)

bench: bench-build
	sh bench/run.sh

fuzz:
	$(CONFIGURE) fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)
	sh tests/fuzz/run.sh build-fuzz/fuzz $(FUZZ_SECONDS)

sanitize:
	$(CONFIGURE) sanitize >/dev/null
	cmake --build --preset sanitize -j $(JOBS)
	ctest --test-dir build-sanitize -j $(JOBS) --output-on-failure --timeout 600

# The house style (.clang-format, for clang-format 14) over every tracked C and C++ source of the
# program, the tools, the tests and the benchmarks: format rewrites the files in place,
# format-check changes nothing and fails, naming each place, when a file is not in the style
# (CI runs it; make test does not, so a style slip never fails a developer's tests).
CLANG_FORMAT ?= clang-format
FORMAT_DIRS = src launcher answers tools tests bench
FORMAT_SOURCES = $(shell git ls-files -- $(foreach d,$(FORMAT_DIRS),'$(d)/*.c' '$(d)/*.cpp' '$(d)/*.h'))
FORMAT_EACH = $(if $(FORMAT_SOURCES),,$(error no C or C++ sources listed: the format targets need a git checkout)) \
	printf '%s\n' $(FORMAT_SOURCES) | xargs -n 50 -P $(JOBS) $(CLANG_FORMAT)

format:
	@$(FORMAT_EACH) -i
	@echo "format: $(words $(FORMAT_SOURCES)) files in the house style"

format-check:
	@$(FORMAT_EACH) --dry-run -Werror
	@echo "format-check: $(words $(FORMAT_SOURCES)) files in the house style"

clean:
	rm -rf build build-bench build-sanitize build-fuzz build-clang
