# Entry points: `make run` (Release build, starts the program), `make test` (sanitizer build, every
# test) and `make bench` (Release benchmarks).
JOBS ?= $(shell nproc)
ASAN_DIR := build/asan
RELEASE_DIR := build/release
CMAKE_COMMON := -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
# Paths relative to the checkout, so that ccache serves every clone of the project.
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: deps run test bench clean

deps:
	@./scripts/install-deps.sh

run: deps
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DVANTU_BUILD_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	$(RELEASE_DIR)/bin/vantu2

# The benchmarks are built here too, so that they keep compiling; `make bench` runs them.
test: deps
	cmake -S . -B $(ASAN_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DVANTU_SANITIZE=ON -DVANTU_BUILD_TESTS=ON -DVANTU_BUILD_BENCH=ON
	cmake --build $(ASAN_DIR) -j $(JOBS)
	ctest --test-dir $(ASAN_DIR) --output-on-failure --no-tests=error -j $(JOBS)

bench: deps
	cmake -S . -B $(RELEASE_DIR) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DVANTU_BUILD_TESTS=OFF -DVANTU_BUILD_BENCH=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	@for b in $(RELEASE_DIR)/bin/bench_*; do echo "== $$b"; QT_QPA_PLATFORM=offscreen $$b || exit 1; done

clean:
	rm -rf build
