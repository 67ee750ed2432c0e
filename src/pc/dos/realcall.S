// The door to real-mode services, for the DOS programs and for the boot
// image's resident layer alike: both run with DS = ES = SS = CS and keep
// the record realregs in that segment.
    .code16

// void realcall(uint32_t interrupt): an interrupt (pushf, then a far call
// through its vector) or a plain far call to realregs.target, with the
// registers of realregs, which take the results, the carry flag and the
// low byte of the flags. DOS 2 may lose SS:SP in an EXEC, so they are put
// back from CS, which is our segment, and the flags are read without the
// stack (LAHF).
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
    lahf                    // the moves leave the flags as the call did
    movzbw %ah, %ax
    movw %ax, %cs:realregs+22
    andw $1, %ax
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
