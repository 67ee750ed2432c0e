# BOOTSHOW.EFI: the system on the virtual PC as an x86-64 UEFI application,
# compiled by clang for the firmware's target (PE/COFF, the Microsoft
# calling convention) and linked by lld-link. No C or C++ library of any
# host: src/uefi/include has the few headers the core includes, and
# src/uefi/rt.cpp their functions over the boot services.
# BOOTSHOW-UEFI.IMG and the QEMU + OVMF tests are registered here too.

find_program(BOOTSHOW_CLANGXX NAMES clang++ clang++-14)
find_program(BOOTSHOW_LLD_LINK NAMES lld-link lld-link-14)
bootshow_needs(BOOTSHOW_UEFI "BOOTSHOW.EFI" clang BOOTSHOW_CLANGXX lld BOOTSHOW_LLD_LINK)
if(NOT BOOTSHOW_UEFI)
  return()
endif()

set(UEFI_DIR "${CMAKE_BINARY_DIR}/uefi")
set(UEFI_CXXFLAGS
  -target x86_64-unknown-windows -std=c++20 -O2
  -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-stack-protector
  -mno-stack-arg-probe -nostdlibinc -nostdinc++
  -isystem "${CMAKE_SOURCE_DIR}/src/uefi/include"
  -I "${CMAKE_SOURCE_DIR}/src" -I "${BOOTSHOW_GENERATED_DIR}"
  -Wall -Wextra)

function(uefi_object src out)
  file(RELATIVE_PATH rel "${CMAKE_BINARY_DIR}" "${src}")
  if(rel MATCHES "^\\.\\.")
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${src}")
  endif()
  set(obj "${UEFI_DIR}/obj/${rel}.obj")
  get_filename_component(objdir "${obj}" DIRECTORY)
  file(MAKE_DIRECTORY "${objdir}")
  add_custom_command(OUTPUT "${obj}"
    COMMAND "${BOOTSHOW_CLANGXX}" ${UEFI_CXXFLAGS} -MD -MF "${obj}.d" -c "${src}" -o "${obj}"
    DEPENDS "${src}"
    DEPFILE "${obj}.d"
    COMMENT "UEFI: ${rel}"
    VERBATIM)
  set(${out} "${obj}" PARENT_SCOPE)
endfunction()

# The system (CMakeLists.txt's SYSTEM_SOURCES), the virtual PC and the shell.
file(GLOB_RECURSE UEFI_SOURCES CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/src/pc/virt/*.cpp" "${CMAKE_SOURCE_DIR}/src/uefi/*.cpp")
list(APPEND UEFI_SOURCES ${SYSTEM_SOURCES})
list(SORT UEFI_SOURCES)
list(APPEND UEFI_SOURCES
  "${CMAKE_SOURCE_DIR}/src/pc/format.cpp"
  "${CMAKE_SOURCE_DIR}/src/common/keynames.cpp" "${CMAKE_SOURCE_DIR}/src/common/keyscript.cpp"
  "${CMAKE_SOURCE_DIR}/src/common/picture.cpp" "${CMAKE_SOURCE_DIR}/src/common/realtime.cpp"
  "${CMAKE_SOURCE_DIR}/src/common/sjis.cpp" "${BOOTSHOW_GENERATED_DIR}/sjistable.cpp" "${GLYPH_TABLES}")
set(UEFI_OBJECTS "")
foreach(src ${UEFI_SOURCES})
  uefi_object("${src}" obj)
  list(APPEND UEFI_OBJECTS "${obj}")
endforeach()

set(BOOTSHOW_EFI "${CMAKE_BINARY_DIR}/BOOTSHOW.EFI")
add_custom_command(OUTPUT "${BOOTSHOW_EFI}"
  COMMAND "${BOOTSHOW_LLD_LINK}" /nologo /subsystem:efi_application /entry:efi_main /nodefaultlib
    /out:${BOOTSHOW_EFI} ${UEFI_OBJECTS}
  DEPENDS ${UEFI_OBJECTS}
  COMMENT "UEFI: linking BOOTSHOW.EFI"
  VERBATIM)
add_custom_target(uefi_efi ALL DEPENDS "${BOOTSHOW_EFI}")

# For the tests, boot service drivers that the UEFI shell loads first:
# HIDE640.EFI hides the firmware's 640 x 480 mode, KEYWAIT.EFI tells QEMU's
# debug console when a program sleeps until a key.
function(uefi_test_driver name)
  string(TOLOWER "${name}" src)
  uefi_object("${CMAKE_SOURCE_DIR}/tests/uefi/${src}.cpp" obj)
  add_custom_command(OUTPUT "${UEFI_DIR}/${name}.EFI"
    COMMAND "${BOOTSHOW_LLD_LINK}" /nologo /subsystem:efi_boot_service_driver /entry:efi_main /nodefaultlib
      /out:${UEFI_DIR}/${name}.EFI ${obj}
    DEPENDS ${obj}
    COMMENT "UEFI: linking ${name}.EFI"
    VERBATIM)
  add_custom_target(uefi_${src} ALL DEPENDS "${UEFI_DIR}/${name}.EFI")
endfunction()
uefi_test_driver(HIDE640)
uefi_test_driver(KEYWAIT)
# The generated tables come from the targets that make them.
add_dependencies(uefi_efi bootshow_common)

# The EFI System Partition: FAT16 (dosfstools) with the application at
# \EFI\BOOT\BOOTX64.EFI, the name firmware boots from removable media
# (mtools). BOOTSHOW-UEFI.IMG, a disk for a USB stick or a hard disk, holds
# it behind our own master boot record (tools/mkuefiimg); BOOTSHOW.ISO
# carries it too (cmake/iso.cmake), for a CD and a stick.
add_executable(mkuefiimg tools/mkuefiimg.cpp)
find_program(BOOTSHOW_MKFS_FAT NAMES mkfs.fat mkfs.vfat PATHS /sbin /usr/sbin)
find_program(BOOTSHOW_MMD mmd)
find_program(BOOTSHOW_MCOPY mcopy)
bootshow_needs(BOOTSHOW_UEFI_IMAGE "BOOTSHOW-UEFI.IMG" dosfstools BOOTSHOW_MKFS_FAT mtools BOOTSHOW_MMD mtools BOOTSHOW_MCOPY)
if(NOT BOOTSHOW_UEFI_IMAGE)
  return()
endif()
set(UEFI_ESP "${UEFI_DIR}/ESP.IMG")
set(UEFI_ESP_KB 3072)
add_custom_command(OUTPUT "${UEFI_ESP}"
  COMMAND "${CMAKE_COMMAND}" -E rm -f "${UEFI_ESP}.part"
  COMMAND "${BOOTSHOW_MKFS_FAT}" -C -F 16 -s 1 -i 51425348 -n BOOTSHOW "${UEFI_ESP}.part" ${UEFI_ESP_KB}
  COMMAND "${BOOTSHOW_MMD}" -i "${UEFI_ESP}.part" ::/EFI ::/EFI/BOOT
  COMMAND "${BOOTSHOW_MCOPY}" -m -i "${UEFI_ESP}.part" "${BOOTSHOW_EFI}" ::/EFI/BOOT/BOOTX64.EFI
  COMMAND "${CMAKE_COMMAND}" -E rename "${UEFI_ESP}.part" "${UEFI_ESP}"
  DEPENDS "${BOOTSHOW_EFI}"
  COMMENT "UEFI: the EFI System Partition"
  VERBATIM)
add_custom_target(uefi_esp DEPENDS "${UEFI_ESP}")
add_dependencies(uefi_esp uefi_efi)

set(UEFI_IMAGE "${CMAKE_BINARY_DIR}/BOOTSHOW-UEFI.IMG")
add_custom_command(OUTPUT "${UEFI_IMAGE}"
  COMMAND mkuefiimg "${UEFI_IMAGE}" "${UEFI_ESP}"
  DEPENDS mkuefiimg "${UEFI_ESP}"
  COMMENT "UEFI: BOOTSHOW-UEFI.IMG"
  VERBATIM)
add_custom_target(uefi_image ALL DEPENDS "${UEFI_IMAGE}")
add_dependencies(uefi_image uefi_esp)

# The QEMU + OVMF tests (tests/uefi/uefi-test): each run is bounded (120 s
# inside the script). They test the application, which a sanitizer build
# does not change, so they run in the ordinary build only; the test of the
# settings tool runs in both.
add_test(NAME uefi_bootset COMMAND "${CMAKE_SOURCE_DIR}/tests/uefi/uefi-test" bootset "${CMAKE_BINARY_DIR}")
if(NOT BOOTSHOW_SANITIZE)
  set(_uefi_cases k2 shell start password pace badcfg no640)
  find_program(XORRISO xorriso)
  if(XORRISO)
    list(APPEND _uefi_cases iso-cd iso-disk)  # BOOTSHOW.ISO carries the EFI System Partition
  endif()
  foreach(case ${_uefi_cases})
    string(REPLACE "-" "_" name "${case}")
    add_test(NAME uefi_${name} COMMAND "${CMAKE_SOURCE_DIR}/tests/uefi/uefi-test" ${case} "${CMAKE_BINARY_DIR}")
    set_tests_properties(uefi_${name} PROPERTIES TIMEOUT 200 SKIP_RETURN_CODE 77)
  endforeach()
  # The pace is timed against the clock on the wall: alone, so that the
  # tests beside it do not slow QEMU below the show's pace.
  set_tests_properties(uefi_pace PROPERTIES RUN_SERIAL ON)
endif()
