# BOOTSHOW.ISO, made here and nowhere else: a CD image (ISO 9660) whose El
# Torito boot catalog has one entry, BOOTSHOW.IMG in floppy emulation (a
# BIOS boots it from a CD as from a floppy: its own boot sector and layer),
# and whose system area (its first 32 KB, which ISO 9660 leaves free)
# begins with our master boot record, src/boot/mbr.S. Written to a stick
# with dd (or taken for a hard disk), the BIOS starts that record, which
# finds BOOTSHOW.IMG through the same boot catalog and loads the layer from
# it by LBA. xorriso writes the partition table behind the record's code:
# one partition over the CD image (--protective-msdos-label), marked active
# for the BIOSes that boot only such a disk. tools/bootset finds the image
# through the catalog too, so the settings sector is one for all three ways.
#
# With BOOTSHOW.EFI built (cmake/uefi.cmake), UEFI PCs boot it too: its EFI
# System Partition goes behind the CD image as the partition table's second
# partition (type EFh, for a stick), and the boot catalog gets a second
# entry for UEFI that names the same sectors (for a CD). Never
# -boot-info-table: it would write into BOOTSHOW.IMG.

find_program(XORRISO xorriso)
if(NOT XORRISO)
  message(STATUS "xorriso is not installed: no BOOTSHOW.ISO (tools/install-deps test)")
  return()
endif()

boot_binary(mbr OUTPUT "${BOOT_DIR}/mbr.bin" SCRIPT "${BOOT_SRC}/bootsect.ld" SOURCES "${BOOT_SRC}/mbr.S")

# boot_iso(NAME ISO IMAGE): the CD image ISO of the floppy image IMAGE.
function(boot_iso name iso image)
  set(root "${BOOT_DIR}/${name}.root")
  set(efi "")
  if(UEFI_ESP)
    set(efi -append_partition 2 0xef "${UEFI_ESP}"
      -eltorito-alt-boot -e --interval:appended_partition_2:all:: -no-emul-boot)
  endif()
  add_custom_command(OUTPUT "${iso}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${root}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${root}"
    COMMAND "${CMAKE_COMMAND}" -E copy "${image}" "${root}/BOOTSHOW.IMG"
    COMMAND "${XORRISO}" -report_about SORRY -as mkisofs -o "${iso}.part" -V BOOTSHOW -R
      -G "${BOOT_DIR}/mbr.bin" --protective-msdos-label
      -b BOOTSHOW.IMG -c BOOT.CAT ${efi} "${root}"
    COMMAND "${CMAKE_COMMAND}" -E rename "${iso}.part" "${iso}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${root}"
    DEPENDS "${image}" "${BOOT_DIR}/mbr.bin" ${UEFI_ESP}
    COMMENT "Boot: ${name} (xorriso)"
    VERBATIM)
  add_custom_target(boot_${name} ALL DEPENDS "${iso}")
  if(UEFI_ESP)
    add_dependencies(boot_${name} uefi_esp)
  endif()
endfunction()

boot_iso(iso "${CMAKE_BINARY_DIR}/BOOTSHOW.ISO" "${CMAKE_BINARY_DIR}/BOOTSHOW.IMG")
add_dependencies(boot_iso boot_image)
