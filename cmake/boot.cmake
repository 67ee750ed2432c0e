# BOOTSHOW.IMG: a 1.44 MB floppy that boots a bare PC into BOOTSHOW.COM,
# through a boot sector and a resident layer of our own (src/boot), built
# with the DOS build's compiler settings. The image carries BOOTSHOW.COM's
# very bytes and the glyph tables of the virtual PC in the binary form of
# tools/mkglyphs --image. The QEMU and Bochs tests are registered here.

set(BOOT_DIR "${CMAKE_BINARY_DIR}/boot")
set(BOOT_SRC "${CMAKE_SOURCE_DIR}/src/boot")
file(MAKE_DIRECTORY "${BOOT_DIR}")

# A flat binary from real-mode sources and a linker script:
# boot_binary(NAME OUTPUT path SCRIPT ld SOURCES ... [OBJECTS ...]).
function(boot_binary name)
  cmake_parse_arguments(P "" "OUTPUT;SCRIPT" "SOURCES;OBJECTS" ${ARGN})
  set(objects ${P_OBJECTS})
  foreach(src ${P_SOURCES})
    dos_object("${src}" obj)
    list(APPEND objects "${obj}")
  endforeach()
  set(elf "${BOOT_DIR}/${name}.elf")
  add_custom_command(OUTPUT "${P_OUTPUT}"
    COMMAND "${DOS_CXX}" ${DOS_CXXFLAGS} -nostdlib -static -Wl,--build-id=none -Wl,--gc-sections
      -Wl,--no-warn-rwx-segments -Wl,-T,${P_SCRIPT} -Wl,-Map,${BOOT_DIR}/${name}.map -o "${elf}" ${objects}
    COMMAND "${DOS_OBJCOPY}" -O binary "${elf}" "${P_OUTPUT}"
    DEPENDS ${objects} "${P_SCRIPT}"
    COMMENT "Boot: linking ${name}"
    VERBATIM)
endfunction()

boot_binary(bootsect OUTPUT "${BOOT_DIR}/bootsect.bin" SCRIPT "${BOOT_SRC}/bootsect.ld"
  SOURCES "${BOOT_SRC}/bootsect.S")
# The resident layer takes the string functions, the door to real-mode
# services (realcall) and the seam's far memory and calls from the DOS runtime.
set(_boot_calls "${DOS_RUNTIME_OBJECTS}")
list(FILTER _boot_calls INCLUDE REGEX "/(calls\\.cpp|realcall\\.S|seam\\.cpp)\\.o$")
boot_binary(resident OUTPUT "${BOOT_DIR}/resident.bin" SCRIPT "${BOOT_SRC}/resident.ld"
  SOURCES "${BOOT_SRC}/start.S" "${BOOT_SRC}/resident.cpp" "${BOOT_SRC}/pace.cpp" OBJECTS ${_boot_calls})

set(BOOT_GLYPHS "${BOOT_DIR}/GLYPHS.BIN")
add_custom_command(OUTPUT "${BOOT_GLYPHS}"
  COMMAND mkglyphs --image "${BOOT_GLYPHS}" ${UNIFONT_JP} ${UNIFONT_BASE}
  DEPENDS mkglyphs ${UNIFONT_JP} ${UNIFONT_BASE}
  COMMENT "Glyph tables for the boot image"
  VERBATIM)

# Built once, by their own target, for every image.
add_custom_target(boot_pieces DEPENDS "${BOOT_DIR}/bootsect.bin" "${BOOT_DIR}/resident.bin" "${BOOT_GLYPHS}")
add_dependencies(boot_pieces dos_runtime)

add_executable(mkbootimg tools/mkbootimg.cpp)
target_include_directories(mkbootimg PRIVATE "${CMAKE_SOURCE_DIR}")
add_executable(bootset tools/bootset.cpp)
target_include_directories(bootset PRIVATE "${CMAKE_SOURCE_DIR}")
set_target_properties(bootset PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")

# An image of the boot sector, the layer, a program and the glyph tables.
function(boot_image name image program)
  add_custom_command(OUTPUT "${image}"
    COMMAND mkbootimg "${image}" "${BOOT_DIR}/bootsect.bin" "${BOOT_DIR}/resident.bin" "${program}" "${BOOT_GLYPHS}"
    DEPENDS mkbootimg "${BOOT_DIR}/bootsect.bin" "${BOOT_DIR}/resident.bin" "${program}" "${BOOT_GLYPHS}"
    COMMENT "Boot: ${name}"
    VERBATIM)
  add_custom_target(boot_${name} ALL DEPENDS "${image}")
  add_dependencies(boot_${name} boot_pieces dos_bootshow)
endfunction()

boot_image(image "${CMAKE_BINARY_DIR}/BOOTSHOW.IMG" "${CMAKE_BINARY_DIR}/BOOTSHOW.COM")
# BOOTSHOW.ISO: the same image for a CD and a stick.
include(cmake/iso.cmake)

# For the tests: an image whose program makes a DOS call that the layer does not give.
set(BOOT_TESTDIR "${CMAKE_SOURCE_DIR}/tests/boot")
dos_program(badcall OUTPUT "${BOOT_DIR}/BADCALL.COM" SOURCES "${BOOT_TESTDIR}/badcall.cpp")
boot_image(badcall "${BOOT_DIR}/BADCALL.IMG" "${BOOT_DIR}/BADCALL.COM")
add_dependencies(boot_badcall dos_badcall)

# The QEMU and Bochs tests: each run is bounded (60 s inside the script).
# They test the image, which a sanitizer build does not change, so they run
# in the ordinary build only; the tests of the settings tool and of the
# image's layout run in both.
foreach(case bootset image)
  add_test(NAME boot_${case} COMMAND "${BOOT_TESTDIR}/boot-test" ${case} "${CMAKE_BINARY_DIR}")
endforeach()
if(NOT BOOTSHOW_SANITIZE)
  set(_boot_cases std-k2 std-k2-biosfont std-start std-password cirrus-k2 novbe badcall badsettings unreadable fonts
      bochs-k2 bochs-timer bochs-novbe)
  if(XORRISO)
    list(APPEND _boot_cases iso-cd iso-disk iso-ehci iso-xhci)
  endif()
  foreach(case ${_boot_cases})
    string(REPLACE "-" "_" name "${case}")
    add_test(NAME boot_${name} COMMAND "${BOOT_TESTDIR}/boot-test" ${case} "${CMAKE_BINARY_DIR}")
    set_tests_properties(boot_${name} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
  endforeach()
  # The runs at the true pace (some 9 s each, 11 with the wait) time the
  # show against the clock on the wall: alone, so that the tests beside them
  # do not slow QEMU below the show's pace.
  foreach(case std-pace cirrus-pace cirrus-wait cirrus-stall)
    string(REPLACE "-" "_" name "${case}")
    add_test(NAME boot_${name} COMMAND "${BOOT_TESTDIR}/boot-test" ${case} "${CMAKE_BINARY_DIR}")
    set_tests_properties(boot_${name} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77 RUN_SERIAL ON)
  endforeach()
endif()

# And one whose program reads every glyph of the font service into memory.
dos_program(fonts OUTPUT "${BOOT_DIR}/FONTS.COM" SOURCES "${BOOT_TESTDIR}/fonts.cpp")
boot_image(fonts "${BOOT_DIR}/FONTS.IMG" "${BOOT_DIR}/FONTS.COM")
add_dependencies(boot_fonts dos_fonts)
# The unit tests compare the image's glyph tables with the virtual PC's.
if(TARGET bootshow_tests)
  add_dependencies(bootshow_tests boot_pieces)
endif()
