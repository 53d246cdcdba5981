# Front door: make build | demo | test | windows | macos | test-windows | test-zink |
# test-maclike | dist | gallery | bench | bench-fields | test-sanitize | fuzz | soak | clean
BUILD_DIR   := build
WIN_DIR     := build-win
MAC_DIR     := build-mac
JOBS        ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

SAN_DIR     := build-sanitize
FUZZ_DIR    := build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_SEED   ?= 0
FUZZ_RUNS   ?=

.PHONY: all deps build windows macos dist test test-windows demo gallery bench bench-fields bench-render test-sanitize fuzz soak soak-short clean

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

# The macOS bundle build-mac/QoriCindervale.bundle, universal (x86_64 + arm64), cross-built
# with Zig's compiler and libc++ and linked by lld; the check fails the build when the
# architectures, exports, libraries, minimum macOS, signatures or Info.plist are wrong
# (scripts/build-macos.sh, scripts/check-macos.sh). The first build makes Zig's libc++ for
# both targets into build-mac/zig-cache/ (about two minutes of CPU); later builds reuse it.
macos:
	./scripts/install-deps.sh macos
	./scripts/build-macos.sh $(MAC_DIR) $(JOBS)

# The release packages in dist/: the Windows zip, the Linux tar.gz, the macOS zip and
# SHA256SUMS, named after VERSION and the same bytes for the same commit
# (scripts/make-dist.sh).
dist: deps $(BUILD_DIR)/CMakeCache.txt windows macos
	cmake --build $(BUILD_DIR) -j $(JOBS) --target QoriCindervale ffgl-render
	./scripts/make-dist.sh $(BUILD_DIR) $(WIN_DIR) $(MAC_DIR) dist

# What CI runs: the Linux tests, the Windows suite, the pixel suites on zink and on a
# Mac-like GL, the release packages unpacked on their own (scripts/check-dist.sh), then the
# sanitizer suite, about a minute of fuzzing (80,000 inputs from a fixed seed, the same work
# on any machine; the time limit only bounds a slow one) and the short soak.
test: build windows
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	./scripts/test-windows.sh $(BUILD_DIR) $(WIN_DIR)
	$(MAKE) test-zink
	$(MAKE) test-maclike
	$(MAKE) dist && ./scripts/check-dist.sh $(BUILD_DIR) $(WIN_DIR) $(MAC_DIR) dist
	$(MAKE) test-sanitize
	$(MAKE) fuzz FUZZ_SEED=1 FUZZ_RUNS=80000 FUZZ_SECONDS=180
	$(MAKE) soak-short

# The Windows binaries end to end under Wine, on a private virtual X server, against the
# Linux build.
test-windows: build windows
	./scripts/test-windows.sh $(BUILD_DIR) $(WIN_DIR)

# The formula-level pixel suites again on Mesa's zink over lavapipe, a second OpenGL
# implementation (about a minute).
.PHONY: test-zink
test-zink: build
	./scripts/test-zink.sh $(BUILD_DIR)

# The pixel suites and two ffgl-render clips on a Mac-like GL (4.1 core forward-compatible,
# GLSL 4.10, no parallel shader compilation) against the ordinary run: the same bytes.
.PHONY: test-maclike
test-maclike: build
	./scripts/test-maclike.sh $(BUILD_DIR)

demo: build
	./scripts/demo.sh $(BUILD_DIR)

gallery: build
	./scripts/gallery.sh $(BUILD_DIR)

# Frame time against a copy and a bare grade at 720p to 8K, instances, first uses and
# memory: writes bench/latest.json and BENCHMARKS.md. BENCH_FLAGS=--full for more rounds;
# BENCH_FLAGS="--frames-only --scenarios debris --json /tmp/b.json --markdown /tmp/b.md" for
# the debris rows (with the references) alone, without touching the committed figures.
# Mesa's shader disk cache is off so that first uses show the cost of a cold compile.
bench: build
	LIBGL_ALWAYS_SOFTWARE=$${LIBGL_ALWAYS_SOFTWARE-1} GALLIUM_DRIVER=$${GALLIUM_DRIVER-llvmpipe} MESA_SHADER_CACHE_DISABLE=true \
	  $(BUILD_DIR)/qori-bench $(BENCH_FLAGS)

# The time of each pass of the "fields" stage on its own at the field size of 720p, 1080p
# and 4K host pictures (bench/field_pass_cost.cpp); prints a table, touches no file.
bench-fields: build
	LIBGL_ALWAYS_SOFTWARE=$${LIBGL_ALWAYS_SOFTWARE-1} GALLIUM_DRIVER=$${GALLIUM_DRIVER-llvmpipe} \
	  $(BUILD_DIR)/qori-field-passes $(BENCH_FLAGS)

# Frame time and peak memory of the plugin binary through ffgl-render at 1080p and 4K.
bench-render: build
	./scripts/bench.sh $(BUILD_DIR)

# The whole test suite under AddressSanitizer and UndefinedBehaviorSanitizer (clang).
test-sanitize: deps
	./scripts/test-sanitize.sh $(SAN_DIR) $(JOBS) "$(CMAKE_FLAGS)"

# libFuzzer over plugMain from the committed seeds, FUZZ_SECONDS long (default a minute), or
# FUZZ_RUNS inputs if that comes first.
fuzz: deps
	FUZZ_SEED=$(FUZZ_SEED) FUZZ_RUNS=$(FUZZ_RUNS) ./scripts/fuzz.sh $(FUZZ_DIR) $(JOBS) $(FUZZ_SECONDS) "$(CMAKE_FLAGS)"

# 16 instances, 2000 frames each, random changes; soak-short is the quick form for CI.
SOAK_ENV := LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe
soak: build
	$(SOAK_ENV) $(BUILD_DIR)/tests/soak --instances 16 --frames 2000 --checkpoint 250

soak-short: build
	$(SOAK_ENV) $(BUILD_DIR)/tests/soak --instances 16 --frames 120 --checkpoint 40

clean:
	rm -rf $(BUILD_DIR) $(WIN_DIR) $(MAC_DIR) $(SAN_DIR) $(FUZZ_DIR) out dist
