// The resident layer's doors: its entry from the boot sector (or from
// BOOTSHOW.ISO's master boot record: DL = the drive, SI = the sectors a
// track or 0 for reads by LBA, DI = the heads, EBX = the image's first
// sector on the disk), the state
// record at a fixed address, the interrupt and far-call entries of the
// services it gives the program, and the jump into the program (BIOS
// services it calls through src/pc/dos/realcall.S).
//
// The layer lives in segment 0050h (CS = DS = ES = SS there while its C++
// code runs, as that code expects). Every service entry saves the caller's
// registers in `frame`, moves to the layer's own stack, calls its C++
// handler and returns with the registers and the carry and zero flags that
// the handler left in `frame`. The services are not reentrant, and need not
// be: the program is the only caller, and the BIOS calls that the handlers
// make do not come back into them (INT 15h passes on everything but AX =
// 5000h before touching `frame`).
    .code16

// frame: ax bx cx dx si di bp es ds flags, 2 bytes each (resident.h)
#define F_AX 0
#define F_BX 2
#define F_CX 4
#define F_DX 6
#define F_SI 8
#define F_DI 10
#define F_BP 12
#define F_ES 14
#define F_DS 16
#define F_FLAGS 18
#define CARRY_ZERO 0x0041

    .section .text.start, "ax"
    .globl _start
_start:
    jmp begin

    // The state record, at 0050:0210 (linear 0x710); layout.h has its fields.
    .balign 16
    .globl runstate
runstate:
    .ascii "QSTA"
    .fill 20, 1, 0
#define STATE_MODESETS 12

begin:
    cli
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movl $__stack_top, %esp
    sti
    cld
    pushw %dx
    pushw %di
    // Zero .bss: it is not in the image.
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    popw %di
    popw %dx
    movzbl %dl, %edx
    movzwl %si, %esi
    movzwl %di, %edi
    pushl %ebx              // the image's first sector on the disk
    pushl %edi              // heads
    pushl %esi              // sectors a track; 0: extended reads by LBA
    pushl %edx              // drive
    calll residentmain      // never returns
0:  hlt
    jmp 0b

    .text

// Saves the caller's registers and moves to the layer's stack.
.macro ENTER
    movw %ax, %cs:frame+F_AX
    movw %bx, %cs:frame+F_BX
    movw %cx, %cs:frame+F_CX
    movw %dx, %cs:frame+F_DX
    movw %si, %cs:frame+F_SI
    movw %di, %cs:frame+F_DI
    movw %bp, %cs:frame+F_BP
    movw %es, %cs:frame+F_ES
    movw %ds, %cs:frame+F_DS
    movw %ss, %cs:callerss
    movl %esp, %cs:calleresp
    movw %cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movl $__stack_top, %esp
    cld
.endm

// Back on the caller's stack with the registers of frame (DS last).
.macro LEAVE
    cli
    movw %cs:callerss, %ss
    movl %cs:calleresp, %esp
    movw %cs:frame+F_AX, %ax
    movw %cs:frame+F_BX, %bx
    movw %cs:frame+F_CX, %cx
    movw %cs:frame+F_DX, %dx
    movw %cs:frame+F_SI, %si
    movw %cs:frame+F_DI, %di
    movw %cs:frame+F_ES, %es
    movw %cs:frame+F_DS, %ds
.endm

// An interrupt service: the caller's flags come from its stack and go back
// there with the carry and zero flags of frame.
.macro INTSERVICE name, handler
    .globl \name
\name:
    ENTER
    movw %cs:callerss, %ds
    movw %cs:calleresp, %bp
    movw %ds:4(%bp), %ax
    movw %cs, %bp
    movw %bp, %ds
    movw %ax, frame+F_FLAGS
    sti
    calll \handler
    LEAVE
    movw %sp, %bp
    andw $~CARRY_ZERO, 4(%bp)
    pushw %ax
    movw %cs:frame+F_FLAGS, %ax
    andw $CARRY_ZERO, %ax
    orw %ax, 4(%bp)
    popw %ax
    movw %cs:frame+F_BP, %bp
    iret
.endm

// A far-called routine: it returns with the caller's flags (LEAVE turns
// interrupts off, and nothing else would turn them on again: the program
// would run on without the timer and the keyboard) and the carry flag of
// frame.
.macro FARSERVICE name, handler
    .globl \name
\name:
    pushfw
    ENTER
    movw $0, frame+F_FLAGS
    calll \handler
    LEAVE
    movw %cs:frame+F_BP, %bp
    popfw
    btw $0, %cs:frame+F_FLAGS
    lret
.endm

    INTSERVICE int20entry, int20service
    INTSERVICE int21entry, int21service
    FARSERVICE sbcsread, sbcsservice
    FARSERVICE dbcsread, dbcsservice

// INT 15h: AX = 5000h is the DOS/V font service, answered here; every
// other function goes on to the BIOS's handler as it is.
    .globl int15entry
int15entry:
    cmpw $0x5000, %ax
    je 1f
    ljmpw *%cs:oldint15
1:  pushw %bp
    movw %sp, %bp
    cmpw $0, (%bp)          // BP = 0, as the service asks
    jne refuse
    cmpb $0x00, %bh
    jne 2f
    cmpw $0x0810, %dx
    jne refuse
    movw $sbcsread, %bx
    jmp give
2:  cmpb $0x01, %bh
    jne refuse
    cmpw $0x1010, %dx
    jne refuse
    movw $dbcsread, %bx
give:
    pushw %cs
    popw %es
    xorw %ax, %ax
    andw $~1, 6(%bp)        // carry clear in the flags that IRET takes
    popw %bp
    iret
refuse:
    movw $0x0100, %ax
    orw $1, 6(%bp)
    popw %bp
    iret

// Onto the trap's stack with every register saved and DS = ES = the layer,
// for a call of the layer's C++ code from an interrupt handler (interrupts
// off); TRAPLEAVE goes back. The trap may come inside a service of the
// layer, from the VGA BIOS, whose stack and frame must stay as they are.
.macro TRAPENTER
    movl %eax, %cs:trapeax
    movw %ss, %cs:trapss
    movl %esp, %cs:trapesp
    movw %cs, %ax
    movw %ax, %ss
    movl $trapstacktop, %esp
    pushal
    pushw %ds
    pushw %es
    movw %ax, %ds
    movw %ax, %es
    cld
.endm

.macro TRAPLEAVE
    popw %es
    popw %ds
    popal
    movw %cs:trapss, %ss
    movl %cs:trapesp, %esp
    movl %cs:trapeax, %eax
.endm

// INT 10h: counts the mode sets of VBE (AX = 4F02h) in the state record once
// they are done, so that a test sees from outside when the show begins, and
// starts the layer's retrace afresh with them; all of INT 10h is the
// BIOS's. (4F02h answers in AX alone: the caller's flags go back as they
// were.)
    .globl int10entry
int10entry:
    cmpw $0x4F02, %ax
    je 1f
    ljmpw *%cs:oldint10
1:  pushfw
    lcallw *%cs:oldint10
    TRAPENTER
    calll vbemodeset
    TRAPLEAVE
    incw %cs:runstate+STATE_MODESETS
    iret

// INT 01h: the I/O breakpoint on port 3DAh (debug register 0) traps after
// the IN; AL's bits 3 and 0 become those of the layer's retrace, on the
// trap's stack. Anything else that comes by INT 01h goes on as before.
    .globl int01entry
int01entry:
    pushl %eax
    movl %dr6, %eax
    testb $1, %al
    jz 2f
    andb $0xF0, %al         // B0 to B3 clear again
    movl %eax, %dr6
    popl %eax
    TRAPENTER
    calll retracebits
    andb $0xF6, trapeax
    orb %al, trapeax
    TRAPLEAVE
    iret
2:  popl %eax
    ljmpw *%cs:oldint01

// void runprogram(uint32_t psp): into the program at PSP:0100 as DOS
// enters a .COM: CS = DS = ES = SS = PSP, SP = FFFEh with a zero word on
// the stack.
    .globl runprogram
runprogram:
    movl 4(%esp), %eax
    cli
    movw %ax, %ss
    movl $0xFFFE, %esp
    movw $0, (%esp)
    movw %ax, %ds
    movw %ax, %es
    sti
    pushw %ax
    pushw $0x0100
    xorl %eax, %eax
    xorl %ebx, %ebx
    xorl %ecx, %ecx
    xorl %edx, %edx
    xorl %esi, %esi
    xorl %edi, %edi
    xorl %ebp, %ebp
    lretw

// void stopforlook(): a no-op on a real machine; Bochs with magic_break
// stops at it, so that its debugger can read the test record.
    .globl stopforlook
stopforlook:
    xchgw %bx, %bx
    retl

    .bss
    .balign 4
calleresp: .long 0
callerss:  .word 0
    .balign 4
trapeax:   .long 0
trapesp:   .long 0
trapss:    .word 0
    .balign 16
trapstack: .skip 512
trapstacktop:

    .section .note.GNU-stack, "", @progbits
