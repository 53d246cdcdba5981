# AddressSanitizer and UndefinedBehaviorSanitizer over everything this tree builds, for
# clang. The plugin links with --no-undefined, so the sanitizer runtime is the shared one
# (-shared-libasan): the plugin then resolves its sanitizer calls against that library,
# and test programs that load the plugin share one runtime with it. Undefined behaviour
# stops the program (no recovery), so a test cannot pass over it.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "FX_SANITIZE needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
endif()

set(FX_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
if(FX_BUILD_FUZZER)
  # Coverage for libFuzzer in all code; the fuzzer's own main comes with the harness.
  list(APPEND FX_SANITIZER_FLAGS -fsanitize=fuzzer-no-link)
endif()
add_compile_options(${FX_SANITIZER_FLAGS})
if(FX_BUILD_FUZZER)
  # The harness links the plugin's code itself and loads no plugin binary: the static
  # runtime, which libFuzzer expects to come first.
  add_link_options(-fsanitize=address,undefined)
  return()
endif()
add_link_options(-fsanitize=address,undefined -shared-libasan)

# Programs find the shared runtime next to the compiler's other runtimes.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so
                OUTPUT_VARIABLE FX_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(FX_ASAN_RUNTIME_DIR "${FX_ASAN_RUNTIME}" DIRECTORY)
add_link_options(-Wl,-rpath,${FX_ASAN_RUNTIME_DIR})
