// The resident part of KEYFEED.COM: a hook on INT 21h that, after the
// n-th call of function 0Ch (flush the keyboard buffer), puts the keys of
// slot n into the BIOS keyboard buffer. It runs on the caller's stack and
// reaches its own data through CS.
    .code16
    .set KEYSLOTS, 16

    .section .text.resident, "ax"
    .globl keyhook
keyhook:
    cmpb $0x0c, %ah
    je 1f
    ljmpw *%cs:keyold
1:  pushfw
    lcallw *%cs:keyold
    pushw %ax
    pushw %bx
    pushw %cx
    pushw %si
    pushw %di
    pushw %es
    movw %cs:keyflushes, %bx
    incw %bx
    movw %bx, %cs:keyflushes
    cmpw $KEYSLOTS, %bx
    jae 9f
    shlw $1, %bx
    movw %cs:keycount(%bx), %cx
    jcxz 9f
    movw %cs:keyfirst(%bx), %si
    movw $0x40, %ax
    movw %ax, %es
    movw %es:0x1c, %di          // the buffer's tail: where the next key goes
2:  movw %di, %bx
    addw $2, %bx
    cmpw %es:0x82, %bx          // past the buffer's end: wrap to its start
    jb 3f
    movw %es:0x80, %bx
3:  cmpw %es:0x1a, %bx          // tail meets head: the buffer is full
    je 4f
    movw %cs:keywords(%si), %ax
    movw %ax, %es:(%di)
    movw %bx, %di
    addw $2, %si
    loop 2b
4:  movw %di, %es:0x1c
9:  popw %es
    popw %di
    popw %si
    popw %cx
    popw %bx
    popw %ax
    iret

    .section .data.resident, "aw"
    .balign 2
    .globl keyold, keyflushes, keyfirst, keycount, keywords
keyold:
    .long 0
keyflushes:
    .word 0
keyfirst:
    .fill KEYSLOTS, 2, 0
keycount:
    .fill KEYSLOTS, 2, 0
keywords:
    .fill 128, 2, 0

    .section .note.GNU-stack, "", @progbits
