/* The boot sector: 512 bytes at 0000:7C00. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(start)
SECTIONS
{
    . = 0x7C00;
    .text : { *(.text) }
    /DISCARD/ : { *(.note .note.*) *(.comment) }
}
ASSERT(SIZEOF(.text) == 512, "the boot sector must be 512 bytes")
