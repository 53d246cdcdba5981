# Cross-build of the macOS plugin on Linux, one architecture per build folder
# (scripts/build-macos.sh runs both and joins them):
#
#   cmake -S . -B build-mac/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/zig-macos.cmake -DFX_MACOS_ARCH=arm64
#
# Zig 0.11 (installed by scripts/install-deps.sh macos into .toolchain/) compiles with its
# own bundled macOS libc headers and builds the libc++ that goes into the plugin; no macOS
# SDK is involved. The plugin is linked by lld's Mach-O linker (cmake/zig-macos-link.cmake).
set(CMAKE_SYSTEM_NAME Darwin)

# The oldest macOS that Zig 0.11 carries headers and a libSystem for.
set(FX_MACOS_MIN_VERSION 11.0)

if(NOT FX_MACOS_ARCH)
  set(FX_MACOS_ARCH arm64)
endif()
if(FX_MACOS_ARCH STREQUAL "arm64")
  set(FX_ZIG_TARGET aarch64-macos.${FX_MACOS_MIN_VERSION})
elseif(FX_MACOS_ARCH STREQUAL "x86_64")
  set(FX_ZIG_TARGET x86_64-macos.${FX_MACOS_MIN_VERSION})
else()
  message(FATAL_ERROR "FX_MACOS_ARCH must be arm64 or x86_64, not '${FX_MACOS_ARCH}'")
endif()
set(CMAKE_SYSTEM_PROCESSOR ${FX_MACOS_ARCH})

get_filename_component(FX_ZIG "${CMAKE_CURRENT_LIST_DIR}/../.toolchain/zig-0.11.0/zig" ABSOLUTE)
if(NOT EXISTS "${FX_ZIG}")
  message(FATAL_ERROR "${FX_ZIG} is missing: scripts/install-deps.sh macos installs it")
endif()
# Zig's cache (its libc++ builds above all) lives in the build folder, so a clean clone
# builds the same way and nothing is shared with other checkouts.
if(NOT FX_ZIG_CACHE_DIR)
  set(FX_ZIG_CACHE_DIR "${CMAKE_BINARY_DIR}/zig-cache")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FX_MACOS_ARCH FX_ZIG_CACHE_DIR)

set(CMAKE_C_COMPILER "${FX_ZIG}" cc -target ${FX_ZIG_TARGET})
set(CMAKE_CXX_COMPILER "${FX_ZIG}" c++ -target ${FX_ZIG_TARGET})
# Zig compiles with debug information unless told not to, and a Mach-O link records the
# path of every object that has some: the release binary is to name no build path.
# Frame pointers stay, as Apple's arm64 calling convention requires and its tools expect on
# x86_64 too; they also let every function's unwind information take the compact form.
set(CMAKE_C_FLAGS_INIT "-g0 -fno-omit-frame-pointer")
set(CMAKE_CXX_FLAGS_INIT "-g0 -fno-omit-frame-pointer")
set(FX_ZIG_ENVIRONMENT ZIG_GLOBAL_CACHE_DIR=${FX_ZIG_CACHE_DIR} ZIG_LOCAL_CACHE_DIR=${FX_ZIG_CACHE_DIR})
set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${FX_ZIG_ENVIRONMENT})
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${FX_ZIG_ENVIRONMENT})

# The compiler is known (Zig 0.11 is clang 16). CMake's own probes would link test
# programs, and every such link makes Zig build a libc++ for it first: minutes each.
foreach(lang C CXX)
  set(CMAKE_${lang}_COMPILER_ID_RUN TRUE)
  set(CMAKE_${lang}_COMPILER_ID Clang)
  set(CMAKE_${lang}_COMPILER_VERSION 16.0.6)
  set(CMAKE_${lang}_COMPILER_FORCED TRUE)
endforeach()
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

find_program(FX_LLVM_AR NAMES llvm-ar-14 REQUIRED)
find_program(FX_LLVM_RANLIB NAMES llvm-ranlib-14 REQUIRED)
set(CMAKE_AR "${FX_LLVM_AR}")
set(CMAKE_RANLIB "${FX_LLVM_RANLIB}")
