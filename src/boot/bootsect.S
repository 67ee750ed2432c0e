// The boot sector of BOOTSHOW.IMG. The BIOS loads it at 0000:7C00 and
// enters it with DL = the boot drive. It loads the settings sector and the
// resident layer (LBA 1 onwards, as many sectors as loadcount says) to
// 0050:0000 and enters the layer at 0050:0200 with DL = the drive, SI = the
// sectors a track, DI = the heads and EBX = 0, the image's first sector. The layer's sectors must sum to
// layersum (layout.h's check word): a disk shorter than the image reads
// back zeros there, or what the buffer held, and says so.
//
// The parameter block describes a 1.44 MB FAT12 floppy whose reserved
// sectors hold everything of ours, so that a BIOS takes the image (or a
// stick it was written to) for a floppy, and an operating system for an
// empty file system. tools/mkbootimg fills in the reserved sectors and
// loadcount.
#include "records.inc"
    .code16
    .section .text, "ax"
    .globl start
start:
    jmp begin
    nop
    .ascii "BOOTSHOW"       // OEM name
bytespersector: .word 512
    .byte 1                 // sectors a cluster
reserved:    .word 1        // patched
    .byte 2                 // FATs
    .word 224               // root directory entries
    .word 2880              // sectors
    .byte 0xF0              // media: 1.44 MB floppy
    .word 9                 // sectors a FAT
spt:        .word 18
heads:      .word 2
    .long 0                 // hidden sectors
    .long 0                 // sectors (32-bit)
drive:      .byte 0
    .byte 0
    .byte 0x29              // extended boot signature
    .long 0x51424f54        // volume serial number
    .ascii "BOOTSHOW   "    // volume label
    .ascii "FAT12   "

begin:
    cli
    xorw %ax, %ax
    movw %ax, %ds
    movw %ax, %ss
    movw $0x7C00, %sp
    sti
    cld
    movb %dl, drive
    // The drive's own geometry where the BIOS gives one (a stick taken for
    // a hard disk has another); the parameter block's otherwise.
    movb $0x08, %ah
    xorw %di, %di
    movw %di, %es
    int $0x13
    jc readall
    andw $0x3F, %cx
    jz readall
    movw %cx, spt
    movb %dh, %al
    xorb %ah, %ah
    incw %ax
    movw %ax, heads

readall:
    movw $0x0050, %ax
    movw %ax, %es
    movw $1, %bp            // LBA of the next sector
    movw loadcount, %cx
next:
    pushw %cx
    movb $3, %cl            // tries
try:
    pushw %cx
    // LBA -> cylinder, head, sector.
    movw %bp, %ax
    xorw %dx, %dx
    divw spt
    incw %dx
    movw %dx, %cx           // CL = sector
    xorw %dx, %dx
    divw heads              // AX = cylinder, DX = head
    movb %al, %ch
    shlb $6, %ah
    orb %ah, %cl
    movb %dl, %dh
    movb drive, %dl
    xorw %bx, %bx
    movw $0x0201, %ax
    int $0x13
    popw %cx
    jnc read
    RETRY try, failed
read:
    movw %es, %ax
    addw $0x20, %ax
    movw %ax, %es
    incw %bp
    popw %cx
    loop next

    movw loadcount, %cx
    CHECKLAYER layersum, failed

    movb drive, %dl
    movw spt, %si
    movw heads, %di
    xorl %ebx, %ebx         // the image begins at the disk's first sector
    ljmp $0x0050, $0x0200

failed:
    movw $message, %si
    SAYANDRESTART

message:
    .asciz "BOOTSHOW.IMG: the disk cannot be read. Press a key to restart.\r\n"

    .org 0x1FA
layersum:  .word 0          // patched
loadcount: .word 1          // patched
    .word 0xAA55
