# Front door: make build | demo | test | windows | test-windows | gallery | bench | clean
BUILD_DIR   := build
WIN_DIR     := build-win
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps build windows test test-windows demo gallery bench clean

all: build

deps:
	@./scripts/install-deps.sh

$(BUILD_DIR)/CMakeCache.txt:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

build: deps $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Windows DLL and ffgl-render.exe, cross-built with mingw-w64; the check fails the build
# when the exports or the runtime dependencies are wrong.
windows: deps
	cmake -S . -B $(WIN_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DFX_BUILD_TESTS=OFF -DFX_BUILD_TOOLS=ON $(CMAKE_FLAGS)
	cmake --build $(WIN_DIR) -j $(JOBS)
	./scripts/check-dll.sh $(WIN_DIR)/QoriCindervale.dll

test: build windows
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	./scripts/test-windows.sh $(BUILD_DIR) $(WIN_DIR)

# The Windows binaries end to end under Wine, on a private virtual X server, against the
# Linux build.
test-windows: build windows
	./scripts/test-windows.sh $(BUILD_DIR) $(WIN_DIR)

demo: build
	./scripts/demo.sh $(BUILD_DIR)

gallery: build
	./scripts/gallery.sh $(BUILD_DIR)

# Frame time and peak memory through ffgl-render at 1080p and 4K.
bench: build
	./scripts/bench.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(WIN_DIR) out
