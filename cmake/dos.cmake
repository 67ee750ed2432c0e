# BOOTSHOW.COM: the system for DOS, compiled by this machine's g++ as real-mode
# code with 32-bit prefixes for a 386, linked (through g++, for the link-time
# optimisation) by GNU ld with our own script into a flat .COM. The small DOS
# programs of the tests (tests/dos) are built the same way, and the DOSBox
# tests are registered here.
#
# Run as a script (cmake -P) it checks the size of a built program.

if(CMAKE_SCRIPT_MODE_FILE)
  file(SIZE "${FILE}" _dos_size)
  if(_dos_size GREATER LIMIT)
    message(FATAL_ERROR "${FILE} has ${_dos_size} bytes; at most ${LIMIT} are allowed")
  endif()
  return()
endif()

set(DOS_SIZE_LIMIT 32768)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(DOS_CXX "${CMAKE_CXX_COMPILER}")
else()
  find_program(DOS_CXX NAMES g++ REQUIRED)
endif()
find_program(DOS_OBJCOPY NAMES objcopy REQUIRED)
execute_process(COMMAND "${DOS_CXX}" -print-file-name=include
  OUTPUT_VARIABLE DOS_GCC_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)

# Freestanding: only GCC's own headers (stdint.h, stddef.h, stdarg.h), no
# host library, no exceptions, no unwind tables. -fcheck-new: a failed new
# gives null. min-pagesize=0: addresses near 0 are ordinary memory here.
# -flto: the seam's byte writes and small helpers are inlined into the
# drawing loops across files, which a 386 at 20 MHz needs.
set(DOS_CXXFLAGS
  -m16 -march=i386 -std=c++20 -O2 -flto -DBOOTSHOW_DOS
  -ffreestanding -fno-exceptions -fno-rtti -fno-pie -fno-pic
  -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector
  -fcf-protection=none -fno-threadsafe-statics -fcheck-new
  -mpreferred-stack-boundary=2 --param=min-pagesize=0
  -ffunction-sections -fdata-sections
  -nostdinc -nostdinc++ -isystem "${DOS_GCC_INCLUDE}"
  -Wall -Wextra -Werror
  -I "${CMAKE_SOURCE_DIR}/src" -I "${CMAKE_SOURCE_DIR}")
if(BOOTSHOW_GENERATED_DIR)
  list(APPEND DOS_CXXFLAGS -I "${BOOTSHOW_GENERATED_DIR}")
endif()

set(DOS_DIR "${CMAKE_BINARY_DIR}/dos")
set(DOS_LINKER_SCRIPT "${CMAKE_SOURCE_DIR}/src/pc/dos/com.ld")

# The object of one source (C++ or assembler), in DOS_DIR by its path.
function(dos_object src out)
  file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${src}")
  set(obj "${DOS_DIR}/obj/${rel}.o")
  get_filename_component(objdir "${obj}" DIRECTORY)
  file(MAKE_DIRECTORY "${objdir}")
  # What the final code generation calls by name must not be optimised away before it.
  set(extra "")
  if(src MATCHES "/calls\\.cpp$")
    set(extra -fno-lto)
  endif()
  add_custom_command(OUTPUT "${obj}"
    COMMAND "${DOS_CXX}" ${DOS_CXXFLAGS} ${extra} -MD -MF "${obj}.d" -c "${src}" -o "${obj}"
    DEPENDS "${src}"
    DEPFILE "${obj}.d"
    COMMENT "DOS: ${rel}"
    VERBATIM)
  set(${out} "${obj}" PARENT_SCOPE)
endfunction()

# A .COM from sources and the shared runtime objects, with the system's
# objects too when SYSTEM is given:
# dos_program(NAME OUTPUT path [SYSTEM] SOURCES ... [LIMIT bytes]).
function(dos_program name)
  cmake_parse_arguments(P "SYSTEM" "OUTPUT;LIMIT" "SOURCES" ${ARGN})
  set(objects "")
  foreach(src ${P_SOURCES})
    dos_object("${src}" obj)
    list(APPEND objects "${obj}")
  endforeach()
  if(P_SYSTEM)
    list(APPEND objects ${DOS_SYSTEM_OBJECTS})
  endif()
  set(elf "${DOS_DIR}/${name}.elf")
  set(check "")
  if(P_LIMIT)
    set(check COMMAND "${CMAKE_COMMAND}" -DFILE=${P_OUTPUT} -DLIMIT=${P_LIMIT}
      -P "${CMAKE_SOURCE_DIR}/cmake/dos.cmake")
  endif()
  add_custom_command(OUTPUT "${P_OUTPUT}"
    COMMAND "${DOS_CXX}" ${DOS_CXXFLAGS} -nostdlib -static -Wl,--build-id=none -Wl,--gc-sections
      -Wl,--no-warn-rwx-segments -Wl,-T,${DOS_LINKER_SCRIPT} -Wl,-Map,${DOS_DIR}/${name}.map
      -o "${elf}" ${objects} ${DOS_RUNTIME_OBJECTS}
    COMMAND "${DOS_OBJCOPY}" -O binary "${elf}" "${P_OUTPUT}"
    ${check}
    DEPENDS ${objects} ${DOS_RUNTIME_OBJECTS} "${DOS_LINKER_SCRIPT}"
    COMMENT "DOS: linking ${name}"
    VERBATIM)
  add_custom_target(dos_${name} ALL DEPENDS "${P_OUTPUT}")
  # The runtime's and the system's objects are built once, by targets of their
  # own: an object that two programs' targets both made could be written by
  # one while the other links it (an LTO "resolution ... not in object file").
  add_dependencies(dos_${name} dos_runtime)
  if(P_SYSTEM)
    add_dependencies(dos_${name} dos_system)
  endif()
endfunction()

# The DOS runtime: start-up, seam, library (with the formatter it shares with
# the UEFI application).
file(GLOB DOS_RUNTIME CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/src/pc/dos/*.cpp" "${CMAKE_SOURCE_DIR}/src/pc/dos/*.S")
list(APPEND DOS_RUNTIME "${CMAKE_SOURCE_DIR}/src/pc/format.cpp")
set(DOS_RUNTIME_OBJECTS "")
foreach(src ${DOS_RUNTIME})
  dos_object("${src}" obj)
  list(APPEND DOS_RUNTIME_OBJECTS "${obj}")
endforeach()
add_custom_target(dos_runtime DEPENDS ${DOS_RUNTIME_OBJECTS})

# The system (CMakeLists.txt's SYSTEM_SOURCES), for BOOTSHOW.COM and the roads test.
set(DOS_SYSTEM_OBJECTS "")
foreach(src ${SYSTEM_SOURCES})
  dos_object("${src}" obj)
  list(APPEND DOS_SYSTEM_OBJECTS "${obj}")
endforeach()
add_custom_target(dos_system DEPENDS ${DOS_SYSTEM_OBJECTS})

# The program: the system and its entry (src/dos).
file(GLOB DOS_ENTRY CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/dos/*.cpp")
dos_program(bootshow OUTPUT "${CMAKE_BINARY_DIR}/BOOTSHOW.COM" LIMIT ${DOS_SIZE_LIMIT}
  SYSTEM SOURCES ${DOS_ENTRY})

# The test programs that run beside it in DOSBox.
set(DOS_TESTDIR "${CMAKE_SOURCE_DIR}/tests/dos")
dos_program(launch OUTPUT "${DOS_DIR}/LAUNCH.COM" SOURCES "${DOS_TESTDIR}/launch.cpp")
dos_program(dump OUTPUT "${DOS_DIR}/DUMP.COM" SOURCES "${DOS_TESTDIR}/dump.cpp")
dos_program(keyfeed OUTPUT "${DOS_DIR}/KEYFEED.COM"
  SOURCES "${DOS_TESTDIR}/keyfeed.cpp" "${DOS_TESTDIR}/keyhook.S")
dos_program(rttest OUTPUT "${DOS_DIR}/RTTEST.COM" SOURCES "${DOS_TESTDIR}/rttest.cpp")
# The raster routines alone, for the roads comparison test's DOS leg.
dos_program(roads OUTPUT "${DOS_DIR}/ROADS.COM" SYSTEM SOURCES "${DOS_TESTDIR}/roads.cpp")
dos_program(profile OUTPUT "${DOS_DIR}/PROFILE.COM"
  SOURCES "${DOS_TESTDIR}/profile.cpp" "${DOS_TESTDIR}/profhook.S")

# The same runs on the virtual PC, for the comparison.
add_executable(bootshow_dosref "${DOS_TESTDIR}/reference.cpp")
target_link_libraries(bootshow_dosref PRIVATE bootshow_core)  # the core links alone

# The DOSBox tests: each run is bounded (120 s inside the script). They test
# the DOS program, which a sanitizer build does not change, so they run in
# the ordinary build only.
add_test(NAME dos_com_size COMMAND "${CMAKE_COMMAND}" -DFILE=${CMAKE_BINARY_DIR}/BOOTSHOW.COM
  -DLIMIT=${DOS_SIZE_LIMIT} -P "${CMAKE_SOURCE_DIR}/cmake/dos.cmake")
if(NOT BOOTSHOW_SANITIZE)
  foreach(case runtime nomemory k2 k2swap vgaonly finalkey password)
    add_test(NAME dosbox_${case}
      COMMAND bash "${DOS_TESTDIR}/dosbox-test" ${case} "${CMAKE_BINARY_DIR}")
    set_tests_properties(dosbox_${case} PROPERTIES TIMEOUT 200 SKIP_RETURN_CODE 77)
  endforeach()
endif()

# The benchmark: the emblem's pace in DOSBox at fixed CPU speeds.
add_custom_target(bench_dos_pace
  COMMAND bash "${CMAKE_SOURCE_DIR}/bench/dos-pace" "${CMAKE_BINARY_DIR}"
  DEPENDS dos_bootshow dos_launch bootshow_dosref
  USES_TERMINAL VERBATIM)
