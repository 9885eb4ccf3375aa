# Thin front over CMake: `make run` builds the release tool and prints the report,
# `make check` builds the sanitized test tree with warnings as errors and runs the whole
# suite, `make lint` runs shellcheck and clang-tidy over the tree and checks the table of
# printed names.
BUILD_RELEASE := build/release
BUILD_CHECK   := build/check
JOBS ?= $(shell nproc)

.PHONY: all build run check lint format clean

all: build

# On a fresh machine what is missing is installed first where that needs no password (as
# root, or with such a sudo); elsewhere it is named in one line before CMake would stop on it.
build:
	@tools/prerequisites.sh install build
	@tools/prerequisites.sh need build
	cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

run: build
	./$(BUILD_RELEASE)/netinv

# The same for the suite's packages; a missing test tool only skips the cases that run it,
# except under CI.
check:
	@tools/prerequisites.sh install build suite test
	@tools/prerequisites.sh need build suite
	@tools/prerequisites.sh want test
	cmake -S . -B $(BUILD_CHECK) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNETINV_SANITIZE=ON -DBUILD_TESTING=ON -DNETINV_WERROR=ON
	cmake --build $(BUILD_CHECK) -j $(JOBS)
	ctest --test-dir $(BUILD_CHECK) --output-on-failure -j $(JOBS)

# shellcheck -S warning over every shell script, clang-tidy-19 over every product source, the
# table of printed names against the Unicode data files; any finding fails.
lint:
	@JOBS=$(JOBS) bash tools/lint.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf build
