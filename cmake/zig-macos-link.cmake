# Links the macOS plugin of one architecture (cmake/zig-macos.cmake) with lld's Mach-O
# linker, from Debian's lld-14. Zig 0.11's own linker has no exported-symbols list, so the
# whole C++ runtime would be exported with the plugin, and it signs arm64 output only;
# ld64.lld exports exactly what ffgl/exports/plugin.exports lists and signs both slices
# ad hoc, which macOS requires of arm64 code.
#
# The C++ runtime is the one Zig builds for the target: libc++, libc++abi and Zig's
# compiler runtime, made once into Zig's cache when a stub library is first linked (the
# minutes of a first build), and named by that link's --verbose-link line.
find_program(FX_LD64 NAMES ld64.lld-14 ld64.lld REQUIRED)

set(runtime_dir "${CMAKE_BINARY_DIR}/zig-runtime")
file(MAKE_DIRECTORY "${runtime_dir}")
file(WRITE "${runtime_dir}/stub.c" "int fx_runtime_stub;\n")
message(STATUS "Zig's C++ runtime for ${FX_ZIG_TARGET} (built once into ${FX_ZIG_CACHE_DIR}; minutes the first time)")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${FX_ZIG_ENVIRONMENT}
          "${FX_ZIG}" build-lib -target ${FX_ZIG_TARGET} -O ReleaseFast -fstrip -fno-omit-frame-pointer -dynamic -lc++ --verbose-link
          --name stub stub.c -femit-bin=${runtime_dir}/libstub.dylib
  WORKING_DIRECTORY "${runtime_dir}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Zig could not build its C++ runtime for ${FX_ZIG_TARGET}:\n${out}${err}")
endif()
set(FX_MACOS_RUNTIME "")
foreach(name "c\\+\\+" "c\\+\\+abi" "compiler_rt")
  string(REGEX MATCH "[^ \t\r\n]+/lib${name}\\.a" archive "${out}${err}")
  if(NOT archive)
    message(FATAL_ERROR "Zig's link line for ${FX_ZIG_TARGET} names no lib${name}.a:\n${out}${err}")
  endif()
  list(APPEND FX_MACOS_RUNTIME "${archive}")
endforeach()
string(REGEX MATCH "[0-9]+" major "${FX_MACOS_MIN_VERSION}")
get_filename_component(FX_MACOS_LIBSYSTEM "${FX_ZIG}/../lib/libc/darwin/libSystem.${major}.tbd" ABSOLUTE)
if(NOT EXISTS "${FX_MACOS_LIBSYSTEM}")
  message(FATAL_ERROR "${FX_MACOS_LIBSYSTEM} is missing from the Zig toolchain")
endif()
string(REPLACE ";" " " runtime "${FX_MACOS_RUNTIME}")

# A loadable bundle (MH_BUNDLE) for each architecture.
set(CMAKE_CXX_CREATE_SHARED_MODULE
  "${FX_LD64} -arch ${FX_MACOS_ARCH} -platform_version macos ${FX_MACOS_MIN_VERSION} ${FX_MACOS_MIN_VERSION} -bundle <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES> ${runtime} ${FX_MACOS_LIBSYSTEM}")
