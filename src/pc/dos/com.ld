/* A flat .COM: one 64 KB segment, loaded at offset 0x100 behind the PSP.
   Code and data are stored in the file; .bss follows them, is not stored,
   and is zeroed by the start-up. The heap runs from the end of .bss to the
   stack reserve below the top of the segment. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_RESERVE = 0x2000;

SECTIONS
{
    . = 0x100;
    .text : {
        *(.text.start)
        /* What a resident program keeps: its hook and the hook's data. */
        *(.text.resident)
        *(.data.resident)
        __resident_end = .;
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : {
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
        *(.data .data.*)
    }
    __file_end = .;
    .bss (NOLOAD) : {
        . = ALIGN(4);
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }
    __heap_start = __bss_end;
    __heap_end = 0x10000 - STACK_RESERVE;

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .dtors) }
}

ASSERT(__heap_start + 0x400 <= __heap_end, "the program leaves no room for its heap in the 64 KB segment")
