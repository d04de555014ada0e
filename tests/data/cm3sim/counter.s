@ Fixture for the simulator tests: a counter in RAM, a status register polled
@ in a loop, and a load from unmapped memory once the status is set.
@ Built with: arm-none-eabi-as -mcpu=cortex-m3 -mthumb counter.s -o counter.o
@             arm-none-eabi-ld -Ttext=0 counter.o -o counter.elf
@             arm-none-eabi-objcopy -O binary counter.elf counter.bin
        .syntax unified
        .thumb
        .text
        .global _start
vectors:
        .word   0x10000400              @ initial SP: top of 1 KiB of RAM
        .word   reset + 1               @ reset handler, Thumb
reset:
        ldr     r1, =0x10000000         @ the counter
        movs    r0, #0
loop:
        ldr     r2, [r1]
        adds    r2, #1
        str     r2, [r1]
        adds    r0, #1                  @ a copy of the count in r0
        ldr     r3, =0x40000000         @ status register
        ldr     r3, [r3]
        cmp     r3, #0
        beq     loop
done:
        ldr     r4, =0x30000000         @ nothing is mapped there
        movs    r6, #7
        ldr     r5, [r4]                @ faults
        b       .
        .pool
        .set    _start, reset
