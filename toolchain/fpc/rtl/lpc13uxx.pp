{
  Controller unit of the NXP LPC1315/16/17 and LPC1345/46/47 (LPC13Uxx):
  interrupt numbers, the registers needed to bring a program up, and the
  vector table with its boot-loader checksum word.
}
unit lpc13uxx;

{$goto on}
{$define lpc13uxx}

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

  PIN_INT0_IRQn = 0;
  PIN_INT1_IRQn = 1;
  PIN_INT2_IRQn = 2;
  PIN_INT3_IRQn = 3;
  PIN_INT4_IRQn = 4;
  PIN_INT5_IRQn = 5;
  PIN_INT6_IRQn = 6;
  PIN_INT7_IRQn = 7;
  GINT0_IRQn = 8;
  GINT1_IRQn = 9;
  RIT_IRQn = 12;
  SSP1_IRQn = 14;
  I2C_IRQn = 15;
  CT16B0_IRQn = 16;
  CT16B1_IRQn = 17;
  CT32B0_IRQn = 18;
  CT32B1_IRQn = 19;
  SSP0_IRQn = 20;
  USART_IRQn = 21;
  USB_IRQn = 22;
  USB_FIQ_IRQn = 23;
  ADC_IRQn = 24;
  WDT_IRQn = 25;
  BOD_IRQn = 26;
  FLASH_IRQn = 27;
  USB_WAKEUP_IRQn = 30;

  LPC_I2C_BASE      = $40000000;
  LPC_WWDT_BASE     = $40004000;
  LPC_USART_BASE    = $40008000;
  LPC_CT16B0_BASE   = $4000C000;
  LPC_CT16B1_BASE   = $40010000;
  LPC_CT32B0_BASE   = $40014000;
  LPC_CT32B1_BASE   = $40018000;
  LPC_ADC_BASE      = $4001C000;
  LPC_PMU_BASE      = $40038000;
  LPC_FLASHCTRL_BASE= $4003C000;
  LPC_SSP0_BASE     = $40040000;
  LPC_IOCON_BASE    = $40044000;
  LPC_SYSCON_BASE   = $40048000;
  LPC_SSP1_BASE     = $40058000;
  LPC_USB_BASE      = $40080000;
  LPC_GPIO_BASE     = $50000000;

type
  TSYSCON_Registers = record
    SYSMEMREMAP   : longword;                    // $000
    PRESETCTRL    : longword;                    // $004
    SYSPLLCTRL    : longword;                    // $008
    SYSPLLSTAT    : longword;                    // $00C
    USBPLLCTRL    : longword;                    // $010
    USBPLLSTAT    : longword;                    // $014
    RESERVED0     : array[0..1] of longword;
    SYSOSCCTRL    : longword;                    // $020
    WDTOSCCTRL    : longword;                    // $024
    RESERVED1     : array[0..1] of longword;
    SYSRSTSTAT    : longword;                    // $030
    RESERVED2     : array[0..2] of longword;
    SYSPLLCLKSEL  : longword;                    // $040
    SYSPLLCLKUEN  : longword;                    // $044
    USBPLLCLKSEL  : longword;                    // $048
    USBPLLCLKUEN  : longword;                    // $04C
    RESERVED3     : array[0..7] of longword;
    MAINCLKSEL    : longword;                    // $070
    MAINCLKUEN    : longword;                    // $074
    SYSAHBCLKDIV  : longword;                    // $078
    RESERVED4     : longword;
    SYSAHBCLKCTRL : longword;                    // $080
    RESERVED5     : array[0..3] of longword;
    SSP0CLKDIV    : longword;                    // $094
    UARTCLKDIV    : longword;                    // $098
    SSP1CLKDIV    : longword;                    // $09C
    RESERVED6     : array[0..2] of longword;
    TRACECLKDIV   : longword;                    // $0AC
    SYSTICKCLKDIV : longword;                    // $0B0
    RESERVED7     : array[0..2] of longword;
    USBCLKSEL     : longword;                    // $0C0
    USBCLKUEN     : longword;                    // $0C4
    USBCLKDIV     : longword;                    // $0C8
    RESERVED8     : array[0..4] of longword;
    CLKOUTSEL     : longword;                    // $0E0
    CLKOUTUEN     : longword;                    // $0E4
    CLKOUTDIV     : longword;                    // $0E8
    RESERVED9     : array[0..4] of longword;
    PIOPORCAP0    : longword;                    // $100
    PIOPORCAP1    : longword;                    // $104
    RESERVED10    : array[0..17] of longword;
    BODCTRL       : longword;                    // $150
    SYSTCKCAL     : longword;                    // $154
    RESERVED11    : array[0..5] of longword;
    IRQLATENCY    : longword;                    // $170
    NMISRC        : longword;                    // $174
    PINTSEL       : array[0..7] of longword;     // $178
    RESERVED12    : array[0..20] of longword;
    USBCLKCTRL    : longword;                    // $1EC
    USBCLKST      : longword;                    // $1F0
    RESERVED13    : array[0..3] of longword;
    STARTERP0     : longword;                    // $204
    RESERVED14    : array[0..2] of longword;
    STARTERP1     : longword;                    // $214
    RESERVED15    : array[0..5] of longword;
    PDSLEEPCFG    : longword;                    // $230
    PDAWAKECFG    : longword;                    // $234
    PDRUNCFG      : longword;                    // $238
  end;

  TIOCON_Registers = record
    PIO0 : array[0..23] of longword;             // $000
    PIO1 : array[0..31] of longword;             // $060
  end;

  TGPIO_Registers = record
    B    : array[0..63] of byte;                 // $0000 byte pin registers
    RESERVED0 : array[0..1007] of longword;
    W    : array[0..63] of longword;             // $1000 word pin registers
    RESERVED1 : array[0..959] of longword;
    DIR  : array[0..1] of longword;              // $2000
    RESERVED2 : array[0..29] of longword;
    MASK : array[0..1] of longword;              // $2080
    RESERVED3 : array[0..29] of longword;
    PIN  : array[0..1] of longword;              // $2100
    RESERVED4 : array[0..29] of longword;
    MPIN : array[0..1] of longword;              // $2180
    RESERVED5 : array[0..29] of longword;
    SET_ : array[0..1] of longword;              // $2200
    RESERVED6 : array[0..29] of longword;
    CLR  : array[0..1] of longword;              // $2280
    RESERVED7 : array[0..29] of longword;
    NOT_ : array[0..1] of longword;              // $2300
  end;

  TUSART_Registers = record
    RBR_THR_DLL : longword;                      // $00
    DLM_IER     : longword;                      // $04
    IIR_FCR     : longword;                      // $08
    LCR         : longword;                      // $0C
    MCR         : longword;                      // $10
    LSR         : longword;                      // $14
    MSR         : longword;                      // $18
    SCR         : longword;                      // $1C
    ACR         : longword;                      // $20
    ICR         : longword;                      // $24
    FDR         : longword;                      // $28
    OSR         : longword;                      // $2C
    TER         : longword;                      // $30
  end;

  TFLASHCTRL_Registers = record
    RESERVED0 : array[0..3] of longword;
    FLASHCFG  : longword;                        // $010
  end;

  TTMR_Registers = record
    IR, TCR, TC, PR, PC, MCR : longword;
    MR  : array[0..3] of longword;
    CCR : longword;
    CR  : array[0..3] of longword;
    EMR : longword;
    RESERVED0 : array[0..11] of longword;
    CTCR, PWMC : longword;
  end;

  TWWDT_Registers = record
    MOD_, TC, FEED, TV, CLKSEL, WARNINT, WINDOW : longword;
  end;

var
  LPC_SYSCON    : TSYSCON_Registers    absolute LPC_SYSCON_BASE;
  LPC_IOCON     : TIOCON_Registers     absolute LPC_IOCON_BASE;
  LPC_GPIO      : TGPIO_Registers      absolute LPC_GPIO_BASE;
  LPC_USART     : TUSART_Registers     absolute LPC_USART_BASE;
  LPC_FLASHCTRL : TFLASHCTRL_Registers absolute LPC_FLASHCTRL_BASE;
  LPC_CT16B0    : TTMR_Registers       absolute LPC_CT16B0_BASE;
  LPC_CT16B1    : TTMR_Registers       absolute LPC_CT16B1_BASE;
  LPC_CT32B0    : TTMR_Registers       absolute LPC_CT32B0_BASE;
  LPC_CT32B1    : TTMR_Registers       absolute LPC_CT32B1_BASE;
  LPC_WWDT      : TWWDT_Registers      absolute LPC_WWDT_BASE;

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
procedure PIN_INT0_Interrupt; external name 'PIN_INT0_Interrupt';
procedure PIN_INT1_Interrupt; external name 'PIN_INT1_Interrupt';
procedure PIN_INT2_Interrupt; external name 'PIN_INT2_Interrupt';
procedure PIN_INT3_Interrupt; external name 'PIN_INT3_Interrupt';
procedure PIN_INT4_Interrupt; external name 'PIN_INT4_Interrupt';
procedure PIN_INT5_Interrupt; external name 'PIN_INT5_Interrupt';
procedure PIN_INT6_Interrupt; external name 'PIN_INT6_Interrupt';
procedure PIN_INT7_Interrupt; external name 'PIN_INT7_Interrupt';
procedure GINT0_Interrupt; external name 'GINT0_Interrupt';
procedure GINT1_Interrupt; external name 'GINT1_Interrupt';
procedure RIT_Interrupt; external name 'RIT_Interrupt';
procedure SSP1_Interrupt; external name 'SSP1_Interrupt';
procedure I2C_Interrupt; external name 'I2C_Interrupt';
procedure CT16B0_Interrupt; external name 'CT16B0_Interrupt';
procedure CT16B1_Interrupt; external name 'CT16B1_Interrupt';
procedure CT32B0_Interrupt; external name 'CT32B0_Interrupt';
procedure CT32B1_Interrupt; external name 'CT32B1_Interrupt';
procedure SSP0_Interrupt; external name 'SSP0_Interrupt';
procedure USART_Interrupt; external name 'USART_Interrupt';
procedure USB_Interrupt; external name 'USB_Interrupt';
procedure USB_FIQ_Interrupt; external name 'USB_FIQ_Interrupt';
procedure ADC_Interrupt; external name 'ADC_Interrupt';
procedure WDT_Interrupt; external name 'WDT_Interrupt';
procedure BOD_Interrupt; external name 'BOD_Interrupt';
procedure FLASH_Interrupt; external name 'FLASH_Interrupt';
procedure USB_WAKEUP_Interrupt; external name 'USB_WAKEUP_Interrupt';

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
  .long PIN_INT0_Interrupt  // 0
  .long PIN_INT1_Interrupt  // 1
  .long PIN_INT2_Interrupt  // 2
  .long PIN_INT3_Interrupt  // 3
  .long PIN_INT4_Interrupt  // 4
  .long PIN_INT5_Interrupt  // 5
  .long PIN_INT6_Interrupt  // 6
  .long PIN_INT7_Interrupt  // 7
  .long GINT0_Interrupt  // 8
  .long GINT1_Interrupt  // 9
  .long 0  // 10
  .long 0  // 11
  .long RIT_Interrupt  // 12
  .long 0  // 13
  .long SSP1_Interrupt  // 14
  .long I2C_Interrupt  // 15
  .long CT16B0_Interrupt  // 16
  .long CT16B1_Interrupt  // 17
  .long CT32B0_Interrupt  // 18
  .long CT32B1_Interrupt  // 19
  .long SSP0_Interrupt  // 20
  .long USART_Interrupt  // 21
  .long USB_Interrupt  // 22
  .long USB_FIQ_Interrupt  // 23
  .long ADC_Interrupt  // 24
  .long WDT_Interrupt  // 25
  .long BOD_Interrupt  // 26
  .long FLASH_Interrupt  // 27
  .long 0  // 28
  .long 0  // 29
  .long USB_WAKEUP_Interrupt  // 30
  .long 0  // 31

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
  .weak PIN_INT0_Interrupt
  .weak PIN_INT1_Interrupt
  .weak PIN_INT2_Interrupt
  .weak PIN_INT3_Interrupt
  .weak PIN_INT4_Interrupt
  .weak PIN_INT5_Interrupt
  .weak PIN_INT6_Interrupt
  .weak PIN_INT7_Interrupt
  .weak GINT0_Interrupt
  .weak GINT1_Interrupt
  .weak RIT_Interrupt
  .weak SSP1_Interrupt
  .weak I2C_Interrupt
  .weak CT16B0_Interrupt
  .weak CT16B1_Interrupt
  .weak CT32B0_Interrupt
  .weak CT32B1_Interrupt
  .weak SSP0_Interrupt
  .weak USART_Interrupt
  .weak USB_Interrupt
  .weak USB_FIQ_Interrupt
  .weak ADC_Interrupt
  .weak WDT_Interrupt
  .weak BOD_Interrupt
  .weak FLASH_Interrupt
  .weak USB_WAKEUP_Interrupt

  .set NonMaskableInt_interrupt, Startup
  .set HardFault_interrupt, Startup
  .set MemoryManagement_interrupt, Startup
  .set BusFault_interrupt, Startup
  .set UsageFault_interrupt, Startup
  .set SVCall_interrupt, Startup
  .set DebugMonitor_interrupt, Startup
  .set PendSV_interrupt, Startup
  .set SysTick_interrupt, Startup
  .set PIN_INT0_Interrupt, Startup
  .set PIN_INT1_Interrupt, Startup
  .set PIN_INT2_Interrupt, Startup
  .set PIN_INT3_Interrupt, Startup
  .set PIN_INT4_Interrupt, Startup
  .set PIN_INT5_Interrupt, Startup
  .set PIN_INT6_Interrupt, Startup
  .set PIN_INT7_Interrupt, Startup
  .set GINT0_Interrupt, Startup
  .set GINT1_Interrupt, Startup
  .set RIT_Interrupt, Startup
  .set SSP1_Interrupt, Startup
  .set I2C_Interrupt, Startup
  .set CT16B0_Interrupt, Startup
  .set CT16B1_Interrupt, Startup
  .set CT32B0_Interrupt, Startup
  .set CT32B1_Interrupt, Startup
  .set SSP0_Interrupt, Startup
  .set USART_Interrupt, Startup
  .set USB_Interrupt, Startup
  .set USB_FIQ_Interrupt, Startup
  .set ADC_Interrupt, Startup
  .set WDT_Interrupt, Startup
  .set BOD_Interrupt, Startup
  .set FLASH_Interrupt, Startup
  .set USB_WAKEUP_Interrupt, Startup
  .text
end;

end.
