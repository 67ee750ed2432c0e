// The start of a .COM and the door to real-mode services.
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

// void realcall(uint32_t interrupt): an interrupt (pushf, then a far call
// through its vector) or a plain far call to realregs.target, with the
// registers of realregs, which take the results and the flags. DOS 2 may
// lose SS:SP in an EXEC, so they are put back from CS, which is our segment.
    .text
    .globl realcall
realcall:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl %esp, %cs:savedesp
    movl 20(%esp), %eax
    movw realregs+2, %bx
    movw realregs+4, %cx
    movw realregs+6, %dx
    movw realregs+8, %si
    movw realregs+10, %di
    movw realregs+12, %bp
    movw realregs+14, %es
    testl %eax, %eax
    movw realregs+0, %ax
    jz 1f
    pushfw
1:  lcallw *%cs:realregs+18
    movw %ax, %cs:realregs+0
    movw %bx, %cs:realregs+2
    movw %cx, %cs:realregs+4
    movw %dx, %cs:realregs+6
    movw %si, %cs:realregs+8
    movw %di, %cs:realregs+10
    movw %bp, %cs:realregs+12
    movw %es, %cs:realregs+14
    movw $0, %ax
    adcw $0, %ax
    movw %ax, %cs:realregs+16
    movw %cs, %ax
    movw %ax, %ss
    movl %cs:savedesp, %esp
    movw %ax, %ds
    movw %ax, %es
    cld
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

    .bss
    .balign 4
savedesp:
    .long 0

    .section .note.GNU-stack, "", @progbits
