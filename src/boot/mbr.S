// The master boot record of BOOTSHOW.ISO, for the same file written to a
// stick (or taken for a hard disk): the BIOS loads it at 0000:7C00 with
// DL = the drive (80h and up). It finds BOOTSHOW.IMG inside the CD image as
// a BIOS finds a CD's boot image, through the El Torito boot record (CD
// sector 17) and the boot catalog's first entry, reads the image's boot
// sector for the sectors to load and their check word, loads the settings
// sector and the resident layer (the image's LBA 1 onwards) to 0050:0000
// with INT 13h's extended reads, checks them as the floppy's boot sector
// does, and enters the layer at 0050:0200 with DL = the drive, SI = 0 (the
// layer reads by LBA, with the extended reads, too) and EBX = the image's
// first sector on the disk (layout.h has the offsets).
//
// xorriso puts it in the CD image's system area (cmake/iso.cmake) and
// writes the partition table behind the code; the code stays below 440.
#include "records.inc"
    .code16
    .section .text, "ax"
    .globl start
start:
    cli
    xorw %ax, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movw $0x7C00, %sp
    sti
    cld
    movb %dl, drive
    movb $0x41, %ah         // are the extended reads there?
    movw $0x55AA, %bx
    int $0x13
    jc failed
    cmpw $0xAA55, %bx
    jne failed
    testb $1, %cl
    jz failed

    // The boot record volume descriptor, CD sector 17 (LBA 68): its
    // identifier, and the boot catalog's CD sector.
    movl $17 * 4, %eax
    call readscratch
    movw $bootrecord, %si
    movw $SCRATCH, %di
    movw $bootrecordend - bootrecord, %cx
    repe cmpsb
    jne failed
    movl SCRATCH + 0x47, %eax
    shll $2, %eax
    call readscratch
    // The catalog: a validation entry (header 01h, key 55h AAh), then the
    // default entry: bootable (88h), a 1.44 MB floppy (02h), its CD sector.
    cmpb $0x01, SCRATCH
    jne failed
    cmpw $0xAA55, SCRATCH + 0x1E
    jne failed
    cmpw $0x0288, SCRATCH + 0x20
    jne failed
    movl SCRATCH + 0x28, %eax
    shll $2, %eax
    movl %eax, image
    call readscratch        // the image's boot sector: what to load

    movw SCRATCH + 0x1FC, %cx
    movw SCRATCH + 0x1FA, %ax
    movw %ax, layersum
    movl image, %eax
    incl %eax               // the settings sector
    movw %cx, dap + 2
    movw $0x0050, dap + 6
    movw $0x0000, dap + 4
    call readsectors

    movw dap + 2, %cx
    CHECKLAYER layersum, failed

    movb drive, %dl
    xorw %si, %si
    xorw %di, %di
    movl image, %ebx
    ljmp $0x0050, $0x0200

// One sector from LBA EAX to SCRATCH.
readscratch:
    movw $1, dap + 2
    movw $SCRATCH, dap + 4
    movw $0, dap + 6
// dap's count of sectors from LBA EAX to dap's buffer, three tries.
readsectors:
    movl %eax, dap + 8
    movb $3, %cl
1:  pushw %cx
    movw $dap, %si
    movb drive, %dl
    movb $0x42, %ah
    int $0x13
    popw %cx
    jnc 2f
    RETRY 1b, failed
2:  ret

failed:
    movw $message, %si
    SAYANDRESTART

SCRATCH = 0x7E00

// The disk address packet of INT 13h AH = 42h.
    .balign 4
dap:
    .byte 16, 0
    .word 0                 // sectors
    .word 0, 0              // buffer: offset, segment
    .long 0, 0              // LBA
image:    .long 0
layersum: .word 0
drive:    .byte 0

bootrecord:
    .byte 0
    .ascii "CD001"
    .byte 1
    .ascii "EL TORITO SPECIFICATION"
bootrecordend:

message:
    .asciz "BOOTSHOW.ISO: the disk cannot be read. Press a key to restart.\r\n"

    .org 440
    // The disk signature and the partition table: xorriso's.
    .fill 510 - 440, 1, 0
    .word 0xAA55
