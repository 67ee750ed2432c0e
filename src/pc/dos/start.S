// The start of a .COM (the door to real-mode services is realcall.S).
//
// DOS enters at CS:0100 with CS = DS = ES = SS = the PSP's segment. The
// program keeps exactly that one 64 KB segment: code, data, heap and stack.
// Compiled code runs with DS = ES = SS = CS and 32-bit registers whose high
// halves are zero wherever they hold addresses.
    .code16

    .section .text.start, "ax"
    .globl _start
_start:
    cld
    // PSP:0002 is the segment just past the memory DOS gave us.
    movw 2, %ax
    movw %cs, %bx
    subw %bx, %ax
    cmpw $0x1000, %ax
    jb nomemory
    // Keep 64 KB and give the rest back, so that a child program can be loaded.
    movw $0x1000, %bx
    movb $0x4a, %ah
    int $0x21
    jc nomemory
    movl $0xfffc, %esp
    // Zero .bss: it is not stored in the file.
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    fninit
    calll dosstart          // never returns
0:  hlt
    jmp 0b

nomemory:
    movb $0x40, %ah
    movw $2, %bx
    movw $nomemorytext, %dx
    movw $nomemoryend - nomemorytext, %cx
    int $0x21
    movw $0x4c01, %ax
    int $0x21

nomemorytext:
    .ascii "Not enough memory.\r\n"
nomemoryend:

    .section .note.GNU-stack, "", @progbits
