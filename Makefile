# Front door: make build | demo | test | windows | gallery | bench | clean
BUILD_DIR   := build
WIN_DIR     := build-win
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps build windows test demo gallery bench bench-render clean

all: build

deps:
	@./scripts/install-deps.sh

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Windows DLL, cross-built with mingw-w64; the check fails the build when the exports
# or the runtime dependencies are wrong.
windows: deps
	cmake -S . -B $(WIN_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DFX_BUILD_TESTS=OFF -DFX_BUILD_TOOLS=OFF
	cmake --build $(WIN_DIR) -j $(JOBS)
	./scripts/check-dll.sh $(WIN_DIR)/QoriCindervale.dll

test: build windows
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

demo: build
	./scripts/demo.sh $(BUILD_DIR)

gallery: build
	./scripts/gallery.sh $(BUILD_DIR)

# Frame time against a copy and a bare grade at 720p to 8K, instances, first uses and
# memory: writes bench/latest.json and BENCHMARKS.md. BENCH_FLAGS=--full for more rounds.
bench: build
	LIBGL_ALWAYS_SOFTWARE=$${LIBGL_ALWAYS_SOFTWARE-1} GALLIUM_DRIVER=$${GALLIUM_DRIVER-llvmpipe} \
	  $(BUILD_DIR)/qori-bench $(BENCH_FLAGS)

# Frame time and peak memory of the plugin binary through ffgl-render at 1080p and 4K.
bench-render: build
	./scripts/bench.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(WIN_DIR) out
