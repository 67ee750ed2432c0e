// The resident part of PROFILE.COM: a hook on the timer interrupt (INT 08h,
// reprogrammed to 1 kHz) that records the interrupted CS:IP, and passes
// every 55th tick on to the BIOS so that its clock keeps time.
    .code16
    .set MAXSAMPLES, 16383

    .section .text.resident, "ax"
    .globl profhook
profhook:
    pushw %ax
    pushw %bx
    pushw %es
    pushw %bp
    movw %sp, %bp
    movw %cs:profcount, %bx
    cmpw $MAXSAMPLES, %bx
    jae 1f
    shlw $2, %bx
    movw %cs:profseg, %ax
    movw %ax, %es
    movw 8(%bp), %ax            // IP of the interrupted code
    movw %ax, %es:(%bx)
    movw 10(%bp), %ax           // CS
    movw %ax, %es:2(%bx)
    incw %cs:profcount
1:  decw %cs:profchain
    jnz 2f
    movw $55, %cs:profchain
    popw %bp
    popw %es
    popw %bx
    popw %ax
    ljmpw *%cs:profold
2:  movb $0x20, %al             // end of interrupt
    outb %al, $0x20
    popw %bp
    popw %es
    popw %bx
    popw %ax
    iret

    .section .data.resident, "aw"
    .balign 2
    .globl profold, profseg, profcount, profchain
profold:
    .long 0
profseg:
    .word 0
profcount:
    .word 0
profchain:
    .word 55

    .section .note.GNU-stack, "", @progbits
