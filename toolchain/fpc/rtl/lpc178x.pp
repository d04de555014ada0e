{
  Controller unit of the NXP LPC1774/76/77/78 and LPC1785/86/87/88
  (LPC177x/8x): interrupt numbers, the registers needed to bring a program
  up, and the vector table with its boot-loader checksum word.
}
unit lpc178x;

{$goto on}
{$define lpc178x}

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
  TIMER0_IRQn = 1;
  TIMER1_IRQn = 2;
  TIMER2_IRQn = 3;
  TIMER3_IRQn = 4;
  UART0_IRQn = 5;
  UART1_IRQn = 6;
  UART2_IRQn = 7;
  UART3_IRQn = 8;
  PWM1_IRQn = 9;
  I2C0_IRQn = 10;
  I2C1_IRQn = 11;
  I2C2_IRQn = 12;
  SSP0_IRQn = 14;
  SSP1_IRQn = 15;
  PLL0_IRQn = 16;
  RTC_IRQn = 17;
  EINT0_IRQn = 18;
  EINT1_IRQn = 19;
  EINT2_IRQn = 20;
  EINT3_IRQn = 21;
  ADC_IRQn = 22;
  BOD_IRQn = 23;
  USB_IRQn = 24;
  CAN_IRQn = 25;
  DMA_IRQn = 26;
  I2S_IRQn = 27;
  ENET_IRQn = 28;
  MCI_IRQn = 29;
  MCPWM_IRQn = 30;
  QEI_IRQn = 31;
  PLL1_IRQn = 32;
  USBActivity_IRQn = 33;
  CANActivity_IRQn = 34;
  UART4_IRQn = 35;
  SSP2_IRQn = 36;
  LCD_IRQn = 37;
  GPIO_IRQn = 38;
  PWM0_IRQn = 39;
  EEPROM_IRQn = 40;

  LPC_GPIO0_BASE    = $20098000;
  LPC_GPIO1_BASE    = $20098020;
  LPC_GPIO2_BASE    = $20098040;
  LPC_GPIO3_BASE    = $20098060;
  LPC_GPIO4_BASE    = $20098080;
  LPC_GPIO5_BASE    = $200980A0;
  LPC_WDT_BASE      = $40000000;
  LPC_TIM0_BASE     = $40004000;
  LPC_TIM1_BASE     = $40008000;
  LPC_UART0_BASE    = $4000C000;
  LPC_UART1_BASE    = $40010000;
  LPC_IOCON_BASE    = $4002C000;
  LPC_TIM2_BASE     = $40090000;
  LPC_TIM3_BASE     = $40094000;
  LPC_UART2_BASE    = $40098000;
  LPC_UART3_BASE    = $4009C000;
  LPC_SC_BASE       = $400FC000;

type
  TSC_Registers = record
    FLASHCFG     : longword;                     // $000
    RESERVED0    : array[0..30] of longword;
    PLL0CON      : longword;                     // $080
    PLL0CFG      : longword;                     // $084
    PLL0STAT     : longword;                     // $088
    PLL0FEED     : longword;                     // $08C
    RESERVED1    : array[0..3] of longword;
    PLL1CON      : longword;                     // $0A0
    PLL1CFG      : longword;                     // $0A4
    PLL1STAT     : longword;                     // $0A8
    PLL1FEED     : longword;                     // $0AC
    RESERVED2    : array[0..3] of longword;
    PCON         : longword;                     // $0C0
    PCONP        : longword;                     // $0C4
    PCONP1       : longword;                     // $0C8
    RESERVED3    : array[0..12] of longword;
    EMCCLKSEL    : longword;                     // $100
    CCLKSEL      : longword;                     // $104
    USBCLKSEL    : longword;                     // $108
    CLKSRCSEL    : longword;                     // $10C
    CANSLEEPCLR  : longword;                     // $110
    CANWAKEFLAGS : longword;                     // $114
    RESERVED4    : array[0..9] of longword;
    EXTINT       : longword;                     // $140
    RESERVED5    : longword;
    EXTMODE      : longword;                     // $148
    EXTPOLAR     : longword;                     // $14C
    RESERVED6    : array[0..11] of longword;
    RSID         : longword;                     // $180
    RESERVED7    : array[0..6] of longword;
    SCS          : longword;                     // $1A0
    IRCTRIM      : longword;                     // $1A4
    PCLKSEL      : longword;                     // $1A8
    RESERVED8    : longword;
    PBOOST       : longword;                     // $1B0
    SPIFICLKSEL  : longword;                     // $1B4
    LCD_CFG      : longword;                     // $1B8
    RESERVED9    : longword;
    USBIntSt     : longword;                     // $1C0
    DMAREQSEL    : longword;                     // $1C4
    CLKOUTCFG    : longword;                     // $1C8
    RSTCON0      : longword;                     // $1CC
    RSTCON1      : longword;                     // $1D0
  end;

  TIOCON_Registers = record
    P : array[0..5] of array[0..31] of longword; // P0_0 at $000, P1_0 at $080, ...
  end;

  TGPIO_Registers = record
    FIODIR    : longword;                        // $00
    RESERVED0 : array[0..2] of longword;
    FIOMASK   : longword;                        // $10
    FIOPIN    : longword;                        // $14
    FIOSET    : longword;                        // $18
    FIOCLR    : longword;                        // $1C
  end;

  TUART_Registers = record
    RBR_THR_DLL : longword;                      // $00
    DLM_IER     : longword;                      // $04
    IIR_FCR     : longword;                      // $08
    LCR         : longword;                      // $0C
    MCR         : longword;                      // $10 (UART1 only)
    LSR         : longword;                      // $14
    MSR         : longword;                      // $18 (UART1 only)
    SCR         : longword;                      // $1C
    ACR         : longword;                      // $20
    ICR         : longword;                      // $24
    FDR         : longword;                      // $28
    RESERVED0   : longword;
    TER         : longword;                      // $30
  end;

  TTIM_Registers = record
    IR, TCR, TC, PR, PC, MCR : longword;
    MR  : array[0..3] of longword;
    CCR : longword;
    CR  : array[0..3] of longword;
    EMR : longword;
    RESERVED0 : array[0..11] of longword;
    CTCR : longword;
  end;

  TWDT_Registers = record
    MOD_, TC, FEED, TV, RESERVED0, WARNINT, WINDOW : longword;
  end;

var
  LPC_SC    : TSC_Registers    absolute LPC_SC_BASE;
  LPC_IOCON : TIOCON_Registers absolute LPC_IOCON_BASE;
  LPC_GPIO0 : TGPIO_Registers  absolute LPC_GPIO0_BASE;
  LPC_GPIO1 : TGPIO_Registers  absolute LPC_GPIO1_BASE;
  LPC_GPIO2 : TGPIO_Registers  absolute LPC_GPIO2_BASE;
  LPC_GPIO3 : TGPIO_Registers  absolute LPC_GPIO3_BASE;
  LPC_GPIO4 : TGPIO_Registers  absolute LPC_GPIO4_BASE;
  LPC_GPIO5 : TGPIO_Registers  absolute LPC_GPIO5_BASE;
  LPC_UART0 : TUART_Registers  absolute LPC_UART0_BASE;
  LPC_UART1 : TUART_Registers  absolute LPC_UART1_BASE;
  LPC_UART2 : TUART_Registers  absolute LPC_UART2_BASE;
  LPC_UART3 : TUART_Registers  absolute LPC_UART3_BASE;
  LPC_TIM0  : TTIM_Registers   absolute LPC_TIM0_BASE;
  LPC_TIM1  : TTIM_Registers   absolute LPC_TIM1_BASE;
  LPC_TIM2  : TTIM_Registers   absolute LPC_TIM2_BASE;
  LPC_TIM3  : TTIM_Registers   absolute LPC_TIM3_BASE;
  LPC_WDT   : TWDT_Registers   absolute LPC_WDT_BASE;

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
procedure TIMER0_Interrupt; external name 'TIMER0_Interrupt';
procedure TIMER1_Interrupt; external name 'TIMER1_Interrupt';
procedure TIMER2_Interrupt; external name 'TIMER2_Interrupt';
procedure TIMER3_Interrupt; external name 'TIMER3_Interrupt';
procedure UART0_Interrupt; external name 'UART0_Interrupt';
procedure UART1_Interrupt; external name 'UART1_Interrupt';
procedure UART2_Interrupt; external name 'UART2_Interrupt';
procedure UART3_Interrupt; external name 'UART3_Interrupt';
procedure PWM1_Interrupt; external name 'PWM1_Interrupt';
procedure I2C0_Interrupt; external name 'I2C0_Interrupt';
procedure I2C1_Interrupt; external name 'I2C1_Interrupt';
procedure I2C2_Interrupt; external name 'I2C2_Interrupt';
procedure SSP0_Interrupt; external name 'SSP0_Interrupt';
procedure SSP1_Interrupt; external name 'SSP1_Interrupt';
procedure PLL0_Interrupt; external name 'PLL0_Interrupt';
procedure RTC_Interrupt; external name 'RTC_Interrupt';
procedure EINT0_Interrupt; external name 'EINT0_Interrupt';
procedure EINT1_Interrupt; external name 'EINT1_Interrupt';
procedure EINT2_Interrupt; external name 'EINT2_Interrupt';
procedure EINT3_Interrupt; external name 'EINT3_Interrupt';
procedure ADC_Interrupt; external name 'ADC_Interrupt';
procedure BOD_Interrupt; external name 'BOD_Interrupt';
procedure USB_Interrupt; external name 'USB_Interrupt';
procedure CAN_Interrupt; external name 'CAN_Interrupt';
procedure DMA_Interrupt; external name 'DMA_Interrupt';
procedure I2S_Interrupt; external name 'I2S_Interrupt';
procedure ENET_Interrupt; external name 'ENET_Interrupt';
procedure MCI_Interrupt; external name 'MCI_Interrupt';
procedure MCPWM_Interrupt; external name 'MCPWM_Interrupt';
procedure QEI_Interrupt; external name 'QEI_Interrupt';
procedure PLL1_Interrupt; external name 'PLL1_Interrupt';
procedure USBActivity_Interrupt; external name 'USBActivity_Interrupt';
procedure CANActivity_Interrupt; external name 'CANActivity_Interrupt';
procedure UART4_Interrupt; external name 'UART4_Interrupt';
procedure SSP2_Interrupt; external name 'SSP2_Interrupt';
procedure LCD_Interrupt; external name 'LCD_Interrupt';
procedure GPIO_Interrupt; external name 'GPIO_Interrupt';
procedure PWM0_Interrupt; external name 'PWM0_Interrupt';
procedure EEPROM_Interrupt; external name 'EEPROM_Interrupt';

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
  .long TIMER0_Interrupt  // 1
  .long TIMER1_Interrupt  // 2
  .long TIMER2_Interrupt  // 3
  .long TIMER3_Interrupt  // 4
  .long UART0_Interrupt  // 5
  .long UART1_Interrupt  // 6
  .long UART2_Interrupt  // 7
  .long UART3_Interrupt  // 8
  .long PWM1_Interrupt  // 9
  .long I2C0_Interrupt  // 10
  .long I2C1_Interrupt  // 11
  .long I2C2_Interrupt  // 12
  .long 0  // 13
  .long SSP0_Interrupt  // 14
  .long SSP1_Interrupt  // 15
  .long PLL0_Interrupt  // 16
  .long RTC_Interrupt  // 17
  .long EINT0_Interrupt  // 18
  .long EINT1_Interrupt  // 19
  .long EINT2_Interrupt  // 20
  .long EINT3_Interrupt  // 21
  .long ADC_Interrupt  // 22
  .long BOD_Interrupt  // 23
  .long USB_Interrupt  // 24
  .long CAN_Interrupt  // 25
  .long DMA_Interrupt  // 26
  .long I2S_Interrupt  // 27
  .long ENET_Interrupt  // 28
  .long MCI_Interrupt  // 29
  .long MCPWM_Interrupt  // 30
  .long QEI_Interrupt  // 31
  .long PLL1_Interrupt  // 32
  .long USBActivity_Interrupt  // 33
  .long CANActivity_Interrupt  // 34
  .long UART4_Interrupt  // 35
  .long SSP2_Interrupt  // 36
  .long LCD_Interrupt  // 37
  .long GPIO_Interrupt  // 38
  .long PWM0_Interrupt  // 39
  .long EEPROM_Interrupt  // 40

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
  .weak TIMER0_Interrupt
  .weak TIMER1_Interrupt
  .weak TIMER2_Interrupt
  .weak TIMER3_Interrupt
  .weak UART0_Interrupt
  .weak UART1_Interrupt
  .weak UART2_Interrupt
  .weak UART3_Interrupt
  .weak PWM1_Interrupt
  .weak I2C0_Interrupt
  .weak I2C1_Interrupt
  .weak I2C2_Interrupt
  .weak SSP0_Interrupt
  .weak SSP1_Interrupt
  .weak PLL0_Interrupt
  .weak RTC_Interrupt
  .weak EINT0_Interrupt
  .weak EINT1_Interrupt
  .weak EINT2_Interrupt
  .weak EINT3_Interrupt
  .weak ADC_Interrupt
  .weak BOD_Interrupt
  .weak USB_Interrupt
  .weak CAN_Interrupt
  .weak DMA_Interrupt
  .weak I2S_Interrupt
  .weak ENET_Interrupt
  .weak MCI_Interrupt
  .weak MCPWM_Interrupt
  .weak QEI_Interrupt
  .weak PLL1_Interrupt
  .weak USBActivity_Interrupt
  .weak CANActivity_Interrupt
  .weak UART4_Interrupt
  .weak SSP2_Interrupt
  .weak LCD_Interrupt
  .weak GPIO_Interrupt
  .weak PWM0_Interrupt
  .weak EEPROM_Interrupt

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
  .set TIMER0_Interrupt, Startup
  .set TIMER1_Interrupt, Startup
  .set TIMER2_Interrupt, Startup
  .set TIMER3_Interrupt, Startup
  .set UART0_Interrupt, Startup
  .set UART1_Interrupt, Startup
  .set UART2_Interrupt, Startup
  .set UART3_Interrupt, Startup
  .set PWM1_Interrupt, Startup
  .set I2C0_Interrupt, Startup
  .set I2C1_Interrupt, Startup
  .set I2C2_Interrupt, Startup
  .set SSP0_Interrupt, Startup
  .set SSP1_Interrupt, Startup
  .set PLL0_Interrupt, Startup
  .set RTC_Interrupt, Startup
  .set EINT0_Interrupt, Startup
  .set EINT1_Interrupt, Startup
  .set EINT2_Interrupt, Startup
  .set EINT3_Interrupt, Startup
  .set ADC_Interrupt, Startup
  .set BOD_Interrupt, Startup
  .set USB_Interrupt, Startup
  .set CAN_Interrupt, Startup
  .set DMA_Interrupt, Startup
  .set I2S_Interrupt, Startup
  .set ENET_Interrupt, Startup
  .set MCI_Interrupt, Startup
  .set MCPWM_Interrupt, Startup
  .set QEI_Interrupt, Startup
  .set PLL1_Interrupt, Startup
  .set USBActivity_Interrupt, Startup
  .set CANActivity_Interrupt, Startup
  .set UART4_Interrupt, Startup
  .set SSP2_Interrupt, Startup
  .set LCD_Interrupt, Startup
  .set GPIO_Interrupt, Startup
  .set PWM0_Interrupt, Startup
  .set EEPROM_Interrupt, Startup
  .text
end;

end.
