ENTRY(_START)
MEMORY
{
    flash : ORIGIN = 0x00000000, LENGTH = 0x00080000
    ram : ORIGIN = 0x10000000, LENGTH = 0x00004000
}
_stack_top = 0x10004000;
SECTIONS
{
     .text :
    {
    _text_start = .;
    KEEP(*(.init .init.*))
    *(.text .text.*)
    *(.strings)
    *(.rodata .rodata.*)
    *(.comment)
    _etext = .;
    } >flash
    .note.gnu.build-id : { *(.note.gnu.build-id) } >flash
    .data :
    {
    _data = .;
    *(.data .data.*)
    KEEP (*(.fpc .fpc.n_version .fpc.n_links))
    _edata = .;
    } >ram AT >flash
    .bss :
    {
    _bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    } >ram
. = ALIGN(4);
_bss_end = . ;
}
_end = .;
