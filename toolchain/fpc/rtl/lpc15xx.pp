{
  Controller unit of the NXP LPC1517/18/19 and LPC1547/48/49 (LPC15xx):
  interrupt numbers, the registers needed to bring a program up, and the
  vector table with its boot-loader checksum word.
}
unit lpc15xx;

{$goto on}
{$define lpc15xx}

interface

{$PACKRECORDS 2}

const
  NonMaskableInt_IRQn   = -14;
  HardFault_IRQn        = -13;
  MemoryManagement_IRQn = -12;
  BusFault_IRQn         = -11;
  UsageFault_IRQn       = -10;
  SVCall_IRQn           = -5;
  DebugMonitor_IRQn     = -4;
  PendSV_IRQn           = -2;
  SysTick_IRQn          = -1;

  WDT_IRQn = 0;
  BOD_IRQn = 1;
  FLASH_IRQn = 2;
  EEPROM_IRQn = 3;
  DMA_IRQn = 4;
  GINT0_IRQn = 5;
  GINT1_IRQn = 6;
  PIN_INT0_IRQn = 7;
  PIN_INT1_IRQn = 8;
  PIN_INT2_IRQn = 9;
  PIN_INT3_IRQn = 10;
  PIN_INT4_IRQn = 11;
  PIN_INT5_IRQn = 12;
  PIN_INT6_IRQn = 13;
  PIN_INT7_IRQn = 14;
  RIT_IRQn = 15;
  SCT0_IRQn = 16;
  SCT1_IRQn = 17;
  SCT2_IRQn = 18;
  SCT3_IRQn = 19;
  MRT_IRQn = 20;
  UART0_IRQn = 21;
  UART1_IRQn = 22;
  UART2_IRQn = 23;
  I2C0_IRQn = 24;
  SPI0_IRQn = 25;
  SPI1_IRQn = 26;
  CAN0_IRQn = 27;
  USB_IRQn = 28;
  USB_FIQ_IRQn = 29;
  USB_WAKEUP_IRQn = 30;
  ADC0_SEQA_IRQn = 31;
  ADC0_SEQB_IRQn = 32;
  ADC0_THCMP_IRQn = 33;
  ADC0_OVR_IRQn = 34;
  ADC1_SEQA_IRQn = 35;
  ADC1_SEQB_IRQn = 36;
  ADC1_THCMP_IRQn = 37;
  ADC1_OVR_IRQn = 38;
  DAC_IRQn = 39;
  CMP0_IRQn = 40;
  CMP1_IRQn = 41;
  CMP2_IRQn = 42;
  CMP3_IRQn = 43;
  QEI_IRQn = 44;
  RTC_ALARM_IRQn = 45;
  RTC_WAKE_IRQn = 46;

  LPC_GPIO_BASE     = $1C000000;
  LPC_WWDT_BASE     = $4002C000;
  LPC_SWM_BASE      = $40038000;
  LPC_PMU_BASE      = $4003C000;
  LPC_USART0_BASE   = $40040000;
  LPC_USART1_BASE   = $40044000;
  LPC_SYSCON_BASE   = $40074000;
  LPC_USART2_BASE   = $400C0000;
  LPC_IOCON_BASE    = $400F8000;

type
  TSYSCON_Registers = record
    SYSMEMREMAP    : longword;                   // $000
    RESERVED0      : array[0..1] of longword;
    AHBBUFEN0      : longword;                   // $00C
    AHBBUFEN1      : longword;                   // $010
    SYSTCKCAL      : longword;                   // $014
    RESERVED1      : longword;
    NMISRC         : longword;                   // $01C
    RESERVED2      : array[0..7] of longword;
    SYSRSTSTAT     : longword;                   // $040
    PRESETCTRL     : array[0..1] of longword;    // $044
    PIOPORCAP      : array[0..2] of longword;    // $04C
    RESERVED3      : array[0..9] of longword;
    MAINCLKSELA    : longword;                   // $080
    MAINCLKSELB    : longword;                   // $084
    USBCLKSEL      : longword;                   // $088
    ADCASYNCCLKSEL : longword;                   // $08C
    RESERVED4      : longword;
    CLKOUTSEL      : array[0..1] of longword;    // $094
    RESERVED5      : longword;
    SYSPLLCLKSEL   : longword;                   // $0A0
    USBPLLCLKSEL   : longword;                   // $0A4
    SCTPLLCLKSEL   : longword;                   // $0A8
    RESERVED6      : array[0..4] of longword;
    SYSAHBCLKDIV   : longword;                   // $0C0
    SYSAHBCLKCTRL  : array[0..1] of longword;    // $0C4
    SYSTICKCLKDIV  : longword;                   // $0CC
    UARTCLKDIV     : longword;                   // $0D0
    IOCONCLKDIV    : longword;                   // $0D4
    TRACECLKDIV    : longword;                   // $0D8
    RESERVED7      : array[0..3] of longword;
    USBCLKDIV      : longword;                   // $0EC
    ADCASYNCCLKDIV : longword;                   // $0F0
    RESERVED8      : longword;
    CLKOUTDIV      : longword;                   // $0F8
    RESERVED9      : array[0..8] of longword;
    FREQMECTRL     : longword;                   // $120
    FLASHCFG       : longword;                   // $124
    FRGCTRL        : longword;                   // $128
    USBCLKCTRL     : longword;                   // $12C
    USBCLKST       : longword;                   // $130
    RESERVED10     : array[0..18] of longword;
    BODCTRL        : longword;                   // $180
    IRCCTRL        : longword;                   // $184
    SYSOSCCTRL     : longword;                   // $188
    RESERVED11     : longword;
    RTCOSCCTRL     : longword;                   // $190
    RESERVED12     : longword;
    SYSPLLCTRL     : longword;                   // $198
    SYSPLLSTAT     : longword;                   // $19C
    USBPLLCTRL     : longword;                   // $1A0
    USBPLLSTAT     : longword;                   // $1A4
    SCTPLLCTRL     : longword;                   // $1A8
    SCTPLLSTAT     : longword;                   // $1AC
    RESERVED13     : array[0..20] of longword;
    PDWAKECFG      : longword;                   // $204
    PDRUNCFG       : longword;                   // $208
    RESERVED14     : array[0..2] of longword;
    STARTERP       : array[0..1] of longword;    // $218
  end;

  TIOCON_Registers = record
    PIO : array[0..75] of longword;              // PIO0_0 .. PIO2_11
  end;

  TSWM_Registers = record
    PINASSIGN : array[0..15] of longword;        // $000
    RESERVED0 : array[0..95] of longword;
    PINENABLE : array[0..1] of longword;         // $1C0
  end;

  TGPIO_Registers = record
    B    : array[0..75] of byte;                 // $0000 byte pin registers
    RESERVED0 : array[0..1004] of longword;
    W    : array[0..75] of longword;             // $1000 word pin registers
    RESERVED1 : array[0..947] of longword;
    DIR  : array[0..2] of longword;              // $2000
    RESERVED2 : array[0..28] of longword;
    MASK : array[0..2] of longword;              // $2080
    RESERVED3 : array[0..28] of longword;
    PIN  : array[0..2] of longword;              // $2100
    RESERVED4 : array[0..28] of longword;
    MPIN : array[0..2] of longword;              // $2180
    RESERVED5 : array[0..28] of longword;
    SET_ : array[0..2] of longword;              // $2200
    RESERVED6 : array[0..28] of longword;
    CLR  : array[0..2] of longword;              // $2280
    RESERVED7 : array[0..28] of longword;
    NOT_ : array[0..2] of longword;              // $2300
  end;

  TUSART_Registers = record
    CFG, CTL, STAT, INTENSET, INTENCLR, RXDATA, RXDATASTAT, TXDATA, BRG, INTSTAT : longword;
  end;

  TWWDT_Registers = record
    MOD_, TC, FEED, TV, RESERVED0, WARNINT, WINDOW : longword;
  end;

var
  LPC_SYSCON : TSYSCON_Registers absolute LPC_SYSCON_BASE;
  LPC_IOCON  : TIOCON_Registers  absolute LPC_IOCON_BASE;
  LPC_SWM    : TSWM_Registers    absolute LPC_SWM_BASE;
  LPC_GPIO   : TGPIO_Registers   absolute LPC_GPIO_BASE;
  LPC_USART0 : TUSART_Registers  absolute LPC_USART0_BASE;
  LPC_USART1 : TUSART_Registers  absolute LPC_USART1_BASE;
  LPC_USART2 : TUSART_Registers  absolute LPC_USART2_BASE;
  LPC_WWDT   : TWWDT_Registers   absolute LPC_WWDT_BASE;

implementation

procedure NonMaskableInt_interrupt; external name 'NonMaskableInt_interrupt';
procedure HardFault_interrupt; external name 'HardFault_interrupt';
procedure MemoryManagement_interrupt; external name 'MemoryManagement_interrupt';
procedure BusFault_interrupt; external name 'BusFault_interrupt';
procedure UsageFault_interrupt; external name 'UsageFault_interrupt';
procedure SVCall_interrupt; external name 'SVCall_interrupt';
procedure DebugMonitor_interrupt; external name 'DebugMonitor_interrupt';
procedure PendSV_interrupt; external name 'PendSV_interrupt';
procedure SysTick_interrupt; external name 'SysTick_interrupt';
procedure Startup_Checksum; external name 'Startup_Checksum';
procedure WDT_Interrupt; external name 'WDT_Interrupt';
procedure BOD_Interrupt; external name 'BOD_Interrupt';
procedure FLASH_Interrupt; external name 'FLASH_Interrupt';
procedure EEPROM_Interrupt; external name 'EEPROM_Interrupt';
procedure DMA_Interrupt; external name 'DMA_Interrupt';
procedure GINT0_Interrupt; external name 'GINT0_Interrupt';
procedure GINT1_Interrupt; external name 'GINT1_Interrupt';
procedure PIN_INT0_Interrupt; external name 'PIN_INT0_Interrupt';
procedure PIN_INT1_Interrupt; external name 'PIN_INT1_Interrupt';
procedure PIN_INT2_Interrupt; external name 'PIN_INT2_Interrupt';
procedure PIN_INT3_Interrupt; external name 'PIN_INT3_Interrupt';
procedure PIN_INT4_Interrupt; external name 'PIN_INT4_Interrupt';
procedure PIN_INT5_Interrupt; external name 'PIN_INT5_Interrupt';
procedure PIN_INT6_Interrupt; external name 'PIN_INT6_Interrupt';
procedure PIN_INT7_Interrupt; external name 'PIN_INT7_Interrupt';
procedure RIT_Interrupt; external name 'RIT_Interrupt';
procedure SCT0_Interrupt; external name 'SCT0_Interrupt';
procedure SCT1_Interrupt; external name 'SCT1_Interrupt';
procedure SCT2_Interrupt; external name 'SCT2_Interrupt';
procedure SCT3_Interrupt; external name 'SCT3_Interrupt';
procedure MRT_Interrupt; external name 'MRT_Interrupt';
procedure UART0_Interrupt; external name 'UART0_Interrupt';
procedure UART1_Interrupt; external name 'UART1_Interrupt';
procedure UART2_Interrupt; external name 'UART2_Interrupt';
procedure I2C0_Interrupt; external name 'I2C0_Interrupt';
procedure SPI0_Interrupt; external name 'SPI0_Interrupt';
procedure SPI1_Interrupt; external name 'SPI1_Interrupt';
procedure CAN0_Interrupt; external name 'CAN0_Interrupt';
procedure USB_Interrupt; external name 'USB_Interrupt';
procedure USB_FIQ_Interrupt; external name 'USB_FIQ_Interrupt';
procedure USB_WAKEUP_Interrupt; external name 'USB_WAKEUP_Interrupt';
procedure ADC0_SEQA_Interrupt; external name 'ADC0_SEQA_Interrupt';
procedure ADC0_SEQB_Interrupt; external name 'ADC0_SEQB_Interrupt';
procedure ADC0_THCMP_Interrupt; external name 'ADC0_THCMP_Interrupt';
procedure ADC0_OVR_Interrupt; external name 'ADC0_OVR_Interrupt';
procedure ADC1_SEQA_Interrupt; external name 'ADC1_SEQA_Interrupt';
procedure ADC1_SEQB_Interrupt; external name 'ADC1_SEQB_Interrupt';
procedure ADC1_THCMP_Interrupt; external name 'ADC1_THCMP_Interrupt';
procedure ADC1_OVR_Interrupt; external name 'ADC1_OVR_Interrupt';
procedure DAC_Interrupt; external name 'DAC_Interrupt';
procedure CMP0_Interrupt; external name 'CMP0_Interrupt';
procedure CMP1_Interrupt; external name 'CMP1_Interrupt';
procedure CMP2_Interrupt; external name 'CMP2_Interrupt';
procedure CMP3_Interrupt; external name 'CMP3_Interrupt';
procedure QEI_Interrupt; external name 'QEI_Interrupt';
procedure RTC_ALARM_Interrupt; external name 'RTC_ALARM_Interrupt';
procedure RTC_WAKE_Interrupt; external name 'RTC_WAKE_Interrupt';

{$i cortexm3_start.inc}

procedure Vectors; assembler; nostackframe;
label interrupt_vectors;
asm
  .section ".init.interrupt_vectors"
interrupt_vectors:
  .long _stack_top
  .long Startup
  .long NonMaskableInt_interrupt
  .long HardFault_interrupt
  .long MemoryManagement_interrupt
  .long BusFault_interrupt
  .long UsageFault_interrupt
  .long Startup_Checksum
  .long 0
  .long 0
  .long 0
  .long SVCall_interrupt
  .long DebugMonitor_interrupt
  .long 0
  .long PendSV_interrupt
  .long SysTick_interrupt
  .long WDT_Interrupt  // 0
  .long BOD_Interrupt  // 1
  .long FLASH_Interrupt  // 2
  .long EEPROM_Interrupt  // 3
  .long DMA_Interrupt  // 4
  .long GINT0_Interrupt  // 5
  .long GINT1_Interrupt  // 6
  .long PIN_INT0_Interrupt  // 7
  .long PIN_INT1_Interrupt  // 8
  .long PIN_INT2_Interrupt  // 9
  .long PIN_INT3_Interrupt  // 10
  .long PIN_INT4_Interrupt  // 11
  .long PIN_INT5_Interrupt  // 12
  .long PIN_INT6_Interrupt  // 13
  .long PIN_INT7_Interrupt  // 14
  .long RIT_Interrupt  // 15
  .long SCT0_Interrupt  // 16
  .long SCT1_Interrupt  // 17
  .long SCT2_Interrupt  // 18
  .long SCT3_Interrupt  // 19
  .long MRT_Interrupt  // 20
  .long UART0_Interrupt  // 21
  .long UART1_Interrupt  // 22
  .long UART2_Interrupt  // 23
  .long I2C0_Interrupt  // 24
  .long SPI0_Interrupt  // 25
  .long SPI1_Interrupt  // 26
  .long CAN0_Interrupt  // 27
  .long USB_Interrupt  // 28
  .long USB_FIQ_Interrupt  // 29
  .long USB_WAKEUP_Interrupt  // 30
  .long ADC0_SEQA_Interrupt  // 31
  .long ADC0_SEQB_Interrupt  // 32
  .long ADC0_THCMP_Interrupt  // 33
  .long ADC0_OVR_Interrupt  // 34
  .long ADC1_SEQA_Interrupt  // 35
  .long ADC1_SEQB_Interrupt  // 36
  .long ADC1_THCMP_Interrupt  // 37
  .long ADC1_OVR_Interrupt  // 38
  .long DAC_Interrupt  // 39
  .long CMP0_Interrupt  // 40
  .long CMP1_Interrupt  // 41
  .long CMP2_Interrupt  // 42
  .long CMP3_Interrupt  // 43
  .long QEI_Interrupt  // 44
  .long RTC_ALARM_Interrupt  // 45
  .long RTC_WAKE_Interrupt  // 46

  .weak Startup_Checksum
  .weak NonMaskableInt_interrupt
  .weak HardFault_interrupt
  .weak MemoryManagement_interrupt
  .weak BusFault_interrupt
  .weak UsageFault_interrupt
  .weak SVCall_interrupt
  .weak DebugMonitor_interrupt
  .weak PendSV_interrupt
  .weak SysTick_interrupt
  .weak WDT_Interrupt
  .weak BOD_Interrupt
  .weak FLASH_Interrupt
  .weak EEPROM_Interrupt
  .weak DMA_Interrupt
  .weak GINT0_Interrupt
  .weak GINT1_Interrupt
  .weak PIN_INT0_Interrupt
  .weak PIN_INT1_Interrupt
  .weak PIN_INT2_Interrupt
  .weak PIN_INT3_Interrupt
  .weak PIN_INT4_Interrupt
  .weak PIN_INT5_Interrupt
  .weak PIN_INT6_Interrupt
  .weak PIN_INT7_Interrupt
  .weak RIT_Interrupt
  .weak SCT0_Interrupt
  .weak SCT1_Interrupt
  .weak SCT2_Interrupt
  .weak SCT3_Interrupt
  .weak MRT_Interrupt
  .weak UART0_Interrupt
  .weak UART1_Interrupt
  .weak UART2_Interrupt
  .weak I2C0_Interrupt
  .weak SPI0_Interrupt
  .weak SPI1_Interrupt
  .weak CAN0_Interrupt
  .weak USB_Interrupt
  .weak USB_FIQ_Interrupt
  .weak USB_WAKEUP_Interrupt
  .weak ADC0_SEQA_Interrupt
  .weak ADC0_SEQB_Interrupt
  .weak ADC0_THCMP_Interrupt
  .weak ADC0_OVR_Interrupt
  .weak ADC1_SEQA_Interrupt
  .weak ADC1_SEQB_Interrupt
  .weak ADC1_THCMP_Interrupt
  .weak ADC1_OVR_Interrupt
  .weak DAC_Interrupt
  .weak CMP0_Interrupt
  .weak CMP1_Interrupt
  .weak CMP2_Interrupt
  .weak CMP3_Interrupt
  .weak QEI_Interrupt
  .weak RTC_ALARM_Interrupt
  .weak RTC_WAKE_Interrupt

  .set NonMaskableInt_interrupt, Startup
  .set HardFault_interrupt, Startup
  .set MemoryManagement_interrupt, Startup
  .set BusFault_interrupt, Startup
  .set UsageFault_interrupt, Startup
  .set SVCall_interrupt, Startup
  .set DebugMonitor_interrupt, Startup
  .set PendSV_interrupt, Startup
  .set SysTick_interrupt, Startup
  .set WDT_Interrupt, Startup
  .set BOD_Interrupt, Startup
  .set FLASH_Interrupt, Startup
  .set EEPROM_Interrupt, Startup
  .set DMA_Interrupt, Startup
  .set GINT0_Interrupt, Startup
  .set GINT1_Interrupt, Startup
  .set PIN_INT0_Interrupt, Startup
  .set PIN_INT1_Interrupt, Startup
  .set PIN_INT2_Interrupt, Startup
  .set PIN_INT3_Interrupt, Startup
  .set PIN_INT4_Interrupt, Startup
  .set PIN_INT5_Interrupt, Startup
  .set PIN_INT6_Interrupt, Startup
  .set PIN_INT7_Interrupt, Startup
  .set RIT_Interrupt, Startup
  .set SCT0_Interrupt, Startup
  .set SCT1_Interrupt, Startup
  .set SCT2_Interrupt, Startup
  .set SCT3_Interrupt, Startup
  .set MRT_Interrupt, Startup
  .set UART0_Interrupt, Startup
  .set UART1_Interrupt, Startup
  .set UART2_Interrupt, Startup
  .set I2C0_Interrupt, Startup
  .set SPI0_Interrupt, Startup
  .set SPI1_Interrupt, Startup
  .set CAN0_Interrupt, Startup
  .set USB_Interrupt, Startup
  .set USB_FIQ_Interrupt, Startup
  .set USB_WAKEUP_Interrupt, Startup
  .set ADC0_SEQA_Interrupt, Startup
  .set ADC0_SEQB_Interrupt, Startup
  .set ADC0_THCMP_Interrupt, Startup
  .set ADC0_OVR_Interrupt, Startup
  .set ADC1_SEQA_Interrupt, Startup
  .set ADC1_SEQB_Interrupt, Startup
  .set ADC1_THCMP_Interrupt, Startup
  .set ADC1_OVR_Interrupt, Startup
  .set DAC_Interrupt, Startup
  .set CMP0_Interrupt, Startup
  .set CMP1_Interrupt, Startup
  .set CMP2_Interrupt, Startup
  .set CMP3_Interrupt, Startup
  .set QEI_Interrupt, Startup
  .set RTC_ALARM_Interrupt, Startup
  .set RTC_WAKE_Interrupt, Startup
  .text
end;

end.
