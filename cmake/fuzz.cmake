# libFuzzer targets: the key script's parser (fuzz_keys) and the program's
# whole option parser with the adapter profiles (fuzz_options), built by
# clang (Debian's clang and libclang-rt-dev, which holds libFuzzer) when it
# is there, with AddressSanitizer and UBSan. They compile the parsers'
# sources alone. `./test` runs each for a fixed number of inputs from the
# seed corpus in fuzz/corpus; HACKING.md says how to run them longer.
if(BOOTSHOW_SANITIZE)
  return()  # the sanitizer build has its own sanitizers: the fuzz targets are the ordinary build's
endif()
find_program(BOOTSHOW_CLANGXX NAMES clang++)
set(FUZZ_FLAGS -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
  -fno-omit-frame-pointer -Wall -Wextra -I "${CMAKE_SOURCE_DIR}/src")
# libFuzzer itself is in libclang-rt-dev: a probe links a target.
set(_fuzz_linked OFF)
if(BOOTSHOW_CLANGXX)
  set(_fuzz_probe "${CMAKE_BINARY_DIR}/CMakeFiles/fuzzprobe.cpp")
  file(WRITE "${_fuzz_probe}" "#include <cstddef>\n#include <cstdint>\n"
    "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n")
  execute_process(COMMAND "${BOOTSHOW_CLANGXX}" ${FUZZ_FLAGS} "${_fuzz_probe}" -o "${_fuzz_probe}.out"
    RESULT_VARIABLE _fuzz_probe_status OUTPUT_QUIET ERROR_QUIET)
  if(_fuzz_probe_status EQUAL 0)
    set(_fuzz_linked ON)
  endif()
endif()
if(BOOTSHOW_CLANGXX)
  bootshow_needs(_fuzz "the fuzz targets (fuzz_*)" libclang-rt-dev _fuzz_linked)
else()
  bootshow_needs(_fuzz "the fuzz targets (fuzz_*)" clang BOOTSHOW_CLANGXX)
endif()
if(NOT _fuzz)
  return()
endif()

# fuzz_target(NAME RUNS SOURCES...): build/fuzz_NAME, and its smoke run of
# RUNS inputs as a test (a few seconds each).
function(fuzz_target name runs)
  set(out "${CMAKE_BINARY_DIR}/fuzz_${name}")
  add_custom_command(OUTPUT "${out}"
    COMMAND "${BOOTSHOW_CLANGXX}" ${FUZZ_FLAGS} -MD -MF "${out}.d" ${ARGN} -o "${out}"
    DEPENDS ${ARGN}
    DEPFILE "${out}.d"
    COMMENT "libFuzzer: fuzz_${name}"
    VERBATIM)
  add_custom_target(fuzz_${name}_target ALL DEPENDS "${out}")
  # A fixed number of inputs, from a seed of its own: new inputs go into a
  # scratch folder, never into the corpus in the tree.
  add_test(NAME fuzz_${name}_smoke
    COMMAND sh -c "d=$(mktemp -d) && trap 'rm -rf \"$d\"' EXIT && \"$0\" -runs=${runs} -seed=1 -max_len=256 \
-artifact_prefix=\"$1\" \"$d\" \"$2\"" "${out}" "${CMAKE_BINARY_DIR}/fuzz-${name}-" "${CMAKE_SOURCE_DIR}/fuzz/corpus/${name}")
  set_tests_properties(fuzz_${name}_smoke PROPERTIES TIMEOUT 120)
endfunction()

set(FUZZ_KEYS "${CMAKE_SOURCE_DIR}/src/common/keys.cpp" "${CMAKE_SOURCE_DIR}/src/common/keynames.cpp")
fuzz_target(keys 100000 "${CMAKE_SOURCE_DIR}/fuzz/keys_fuzz.cpp" ${FUZZ_KEYS})
fuzz_target(options 30000 "${CMAKE_SOURCE_DIR}/fuzz/options_fuzz.cpp" "${CMAKE_SOURCE_DIR}/src/host/options.cpp"
  "${CMAKE_SOURCE_DIR}/src/host/formats.cpp" "${CMAKE_SOURCE_DIR}/src/control/options.cpp"
  "${CMAKE_SOURCE_DIR}/src/common/settings.cpp" ${FUZZ_KEYS})
