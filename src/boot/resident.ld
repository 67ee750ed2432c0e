/* The resident layer: one segment at 0050h, whose first 512 bytes are the
   settings sector; the layer is loaded behind it and entered at 0200h. Its
   .bss and stack follow; all of it stays below the boot sector at 7C00h
   (0050:7700), which is still running while the layer is read. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

settings = 0;
STACK_BYTES = 0x800;

SECTIONS
{
    . = 0x200;
    .text : {
        *(.text.start)
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    __file_end = .;
    .bss (NOLOAD) : {
        . = ALIGN(4);
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }
    . = ALIGN(16) + STACK_BYTES;
    __stack_top = .;

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.init_array .ctors .fini_array .dtors) }
}

ASSERT(runstate == 0x210, "the state record must lie at 0050:0210")
ASSERT(__file_end <= 0x7700, "the resident layer would overwrite the boot sector while it is read")
ASSERT(__stack_top <= 0xFB00, "the resident layer would reach the glyph tables at 1000:0000")
