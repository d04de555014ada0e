{
  Controller unit of the Atmel SAM3S1/2/4 (A, B and C packages): interrupt
  numbers (the peripheral identifiers), the registers needed to bring a
  program up, and the vector table.
}
unit sam3s;

{$goto on}
{$define sam3s}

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

  SUPC_IRQn = 0;
  RSTC_IRQn = 1;
  RTC_IRQn = 2;
  RTT_IRQn = 3;
  WDT_IRQn = 4;
  PMC_IRQn = 5;
  EFC_IRQn = 6;
  UART0_IRQn = 8;
  UART1_IRQn = 9;
  SMC_IRQn = 10;
  PIOA_IRQn = 11;
  PIOB_IRQn = 12;
  PIOC_IRQn = 13;
  USART0_IRQn = 14;
  USART1_IRQn = 15;
  HSMCI_IRQn = 18;
  TWI0_IRQn = 19;
  TWI1_IRQn = 20;
  SPI_IRQn = 21;
  SSC_IRQn = 22;
  TC0_IRQn = 23;
  TC1_IRQn = 24;
  TC2_IRQn = 25;
  TC3_IRQn = 26;
  TC4_IRQn = 27;
  TC5_IRQn = 28;
  ADC_IRQn = 29;
  DACC_IRQn = 30;
  PWM_IRQn = 31;
  CRCCU_IRQn = 32;
  ACC_IRQn = 33;
  UDP_IRQn = 34;

  USART0_BASE = $40024000;
  USART1_BASE = $40028000;
  PMC_BASE    = $400E0400;
  UART0_BASE  = $400E0600;
  UART1_BASE  = $400E0800;
  EFC_BASE    = $400E0A00;
  PIOA_BASE   = $400E0E00;
  PIOB_BASE   = $400E1000;
  PIOC_BASE   = $400E1200;
  RSTC_BASE   = $400E1400;
  SUPC_BASE   = $400E1410;
  WDT_BASE    = $400E1450;

type
  TPmc = record
    PMC_SCER   : longword;                       // $00
    PMC_SCDR   : longword;                       // $04
    PMC_SCSR   : longword;                       // $08
    RESERVED0  : longword;
    PMC_PCER0  : longword;                       // $10
    PMC_PCDR0  : longword;                       // $14
    PMC_PCSR0  : longword;                       // $18
    RESERVED1  : longword;
    CKGR_MOR   : longword;                       // $20
    CKGR_MCFR  : longword;                       // $24
    CKGR_PLLAR : longword;                       // $28
    CKGR_PLLBR : longword;                       // $2C
    PMC_MCKR   : longword;                       // $30
    RESERVED2  : longword;
    PMC_USB    : longword;                       // $38
    RESERVED3  : longword;
    PMC_PCK    : array[0..2] of longword;        // $40
    RESERVED4  : array[0..4] of longword;
    PMC_IER    : longword;                       // $60
    PMC_IDR    : longword;                       // $64
    PMC_SR     : longword;                       // $68
    PMC_IMR    : longword;                       // $6C
    PMC_FSMR   : longword;                       // $70
    PMC_FSPR   : longword;                       // $74
    PMC_FOCR   : longword;                       // $78
    RESERVED5  : array[0..25] of longword;
    PMC_WPMR   : longword;                       // $E4
    PMC_WPSR   : longword;                       // $E8
    RESERVED6  : array[0..4] of longword;
    PMC_PCER1  : longword;                       // $100
    PMC_PCDR1  : longword;                       // $104
    PMC_PCSR1  : longword;                       // $108
    RESERVED7  : longword;
    PMC_OCR    : longword;                       // $110
  end;

  TEfc = record
    EEFC_FMR, EEFC_FCR, EEFC_FSR, EEFC_FRR : longword;
  end;

  TWdt = record
    WDT_CR, WDT_MR, WDT_SR : longword;
  end;

  TRstc = record
    RSTC_CR, RSTC_SR, RSTC_MR : longword;
  end;

  TPio = record
    PIO_PER, PIO_PDR, PIO_PSR, RESERVED0 : longword;        // $00
    PIO_OER, PIO_ODR, PIO_OSR, RESERVED1 : longword;        // $10
    PIO_IFER, PIO_IFDR, PIO_IFSR, RESERVED2 : longword;     // $20
    PIO_SODR, PIO_CODR, PIO_ODSR, PIO_PDSR : longword;      // $30
    PIO_IER, PIO_IDR, PIO_IMR, PIO_ISR : longword;          // $40
    PIO_MDER, PIO_MDDR, PIO_MDSR, RESERVED3 : longword;     // $50
    PIO_PUDR, PIO_PUER, PIO_PUSR, RESERVED4 : longword;     // $60
    PIO_ABCDSR : array[0..1] of longword;                   // $70
  end;

  TUart = record
    UART_CR, UART_MR, UART_IER, UART_IDR, UART_IMR, UART_SR, UART_RHR, UART_THR, UART_BRGR : longword;
  end;

var
  PMC   : TPmc  absolute PMC_BASE;
  EFC   : TEfc  absolute EFC_BASE;
  WDT   : TWdt  absolute WDT_BASE;
  RSTC  : TRstc absolute RSTC_BASE;
  PIOA  : TPio  absolute PIOA_BASE;
  PIOB  : TPio  absolute PIOB_BASE;
  PIOC  : TPio  absolute PIOC_BASE;
  UART0 : TUart absolute UART0_BASE;
  UART1 : TUart absolute UART1_BASE;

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
procedure SUPC_Interrupt; external name 'SUPC_Interrupt';
procedure RSTC_Interrupt; external name 'RSTC_Interrupt';
procedure RTC_Interrupt; external name 'RTC_Interrupt';
procedure RTT_Interrupt; external name 'RTT_Interrupt';
procedure WDT_Interrupt; external name 'WDT_Interrupt';
procedure PMC_Interrupt; external name 'PMC_Interrupt';
procedure EFC_Interrupt; external name 'EFC_Interrupt';
procedure UART0_Interrupt; external name 'UART0_Interrupt';
procedure UART1_Interrupt; external name 'UART1_Interrupt';
procedure SMC_Interrupt; external name 'SMC_Interrupt';
procedure PIOA_Interrupt; external name 'PIOA_Interrupt';
procedure PIOB_Interrupt; external name 'PIOB_Interrupt';
procedure PIOC_Interrupt; external name 'PIOC_Interrupt';
procedure USART0_Interrupt; external name 'USART0_Interrupt';
procedure USART1_Interrupt; external name 'USART1_Interrupt';
procedure HSMCI_Interrupt; external name 'HSMCI_Interrupt';
procedure TWI0_Interrupt; external name 'TWI0_Interrupt';
procedure TWI1_Interrupt; external name 'TWI1_Interrupt';
procedure SPI_Interrupt; external name 'SPI_Interrupt';
procedure SSC_Interrupt; external name 'SSC_Interrupt';
procedure TC0_Interrupt; external name 'TC0_Interrupt';
procedure TC1_Interrupt; external name 'TC1_Interrupt';
procedure TC2_Interrupt; external name 'TC2_Interrupt';
procedure TC3_Interrupt; external name 'TC3_Interrupt';
procedure TC4_Interrupt; external name 'TC4_Interrupt';
procedure TC5_Interrupt; external name 'TC5_Interrupt';
procedure ADC_Interrupt; external name 'ADC_Interrupt';
procedure DACC_Interrupt; external name 'DACC_Interrupt';
procedure PWM_Interrupt; external name 'PWM_Interrupt';
procedure CRCCU_Interrupt; external name 'CRCCU_Interrupt';
procedure ACC_Interrupt; external name 'ACC_Interrupt';
procedure UDP_Interrupt; external name 'UDP_Interrupt';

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
  .long 0
  .long 0
  .long 0
  .long 0
  .long SVCall_interrupt
  .long DebugMonitor_interrupt
  .long 0
  .long PendSV_interrupt
  .long SysTick_interrupt
  .long SUPC_Interrupt  // 0
  .long RSTC_Interrupt  // 1
  .long RTC_Interrupt  // 2
  .long RTT_Interrupt  // 3
  .long WDT_Interrupt  // 4
  .long PMC_Interrupt  // 5
  .long EFC_Interrupt  // 6
  .long 0  // 7
  .long UART0_Interrupt  // 8
  .long UART1_Interrupt  // 9
  .long SMC_Interrupt  // 10
  .long PIOA_Interrupt  // 11
  .long PIOB_Interrupt  // 12
  .long PIOC_Interrupt  // 13
  .long USART0_Interrupt  // 14
  .long USART1_Interrupt  // 15
  .long 0  // 16
  .long 0  // 17
  .long HSMCI_Interrupt  // 18
  .long TWI0_Interrupt  // 19
  .long TWI1_Interrupt  // 20
  .long SPI_Interrupt  // 21
  .long SSC_Interrupt  // 22
  .long TC0_Interrupt  // 23
  .long TC1_Interrupt  // 24
  .long TC2_Interrupt  // 25
  .long TC3_Interrupt  // 26
  .long TC4_Interrupt  // 27
  .long TC5_Interrupt  // 28
  .long ADC_Interrupt  // 29
  .long DACC_Interrupt  // 30
  .long PWM_Interrupt  // 31
  .long CRCCU_Interrupt  // 32
  .long ACC_Interrupt  // 33
  .long UDP_Interrupt  // 34

  .weak NonMaskableInt_interrupt
  .weak HardFault_interrupt
  .weak MemoryManagement_interrupt
  .weak BusFault_interrupt
  .weak UsageFault_interrupt
  .weak SVCall_interrupt
  .weak DebugMonitor_interrupt
  .weak PendSV_interrupt
  .weak SysTick_interrupt
  .weak SUPC_Interrupt
  .weak RSTC_Interrupt
  .weak RTC_Interrupt
  .weak RTT_Interrupt
  .weak WDT_Interrupt
  .weak PMC_Interrupt
  .weak EFC_Interrupt
  .weak UART0_Interrupt
  .weak UART1_Interrupt
  .weak SMC_Interrupt
  .weak PIOA_Interrupt
  .weak PIOB_Interrupt
  .weak PIOC_Interrupt
  .weak USART0_Interrupt
  .weak USART1_Interrupt
  .weak HSMCI_Interrupt
  .weak TWI0_Interrupt
  .weak TWI1_Interrupt
  .weak SPI_Interrupt
  .weak SSC_Interrupt
  .weak TC0_Interrupt
  .weak TC1_Interrupt
  .weak TC2_Interrupt
  .weak TC3_Interrupt
  .weak TC4_Interrupt
  .weak TC5_Interrupt
  .weak ADC_Interrupt
  .weak DACC_Interrupt
  .weak PWM_Interrupt
  .weak CRCCU_Interrupt
  .weak ACC_Interrupt
  .weak UDP_Interrupt

  .set NonMaskableInt_interrupt, Startup
  .set HardFault_interrupt, Startup
  .set MemoryManagement_interrupt, Startup
  .set BusFault_interrupt, Startup
  .set UsageFault_interrupt, Startup
  .set SVCall_interrupt, Startup
  .set DebugMonitor_interrupt, Startup
  .set PendSV_interrupt, Startup
  .set SysTick_interrupt, Startup
  .set SUPC_Interrupt, Startup
  .set RSTC_Interrupt, Startup
  .set RTC_Interrupt, Startup
  .set RTT_Interrupt, Startup
  .set WDT_Interrupt, Startup
  .set PMC_Interrupt, Startup
  .set EFC_Interrupt, Startup
  .set UART0_Interrupt, Startup
  .set UART1_Interrupt, Startup
  .set SMC_Interrupt, Startup
  .set PIOA_Interrupt, Startup
  .set PIOB_Interrupt, Startup
  .set PIOC_Interrupt, Startup
  .set USART0_Interrupt, Startup
  .set USART1_Interrupt, Startup
  .set HSMCI_Interrupt, Startup
  .set TWI0_Interrupt, Startup
  .set TWI1_Interrupt, Startup
  .set SPI_Interrupt, Startup
  .set SSC_Interrupt, Startup
  .set TC0_Interrupt, Startup
  .set TC1_Interrupt, Startup
  .set TC2_Interrupt, Startup
  .set TC3_Interrupt, Startup
  .set TC4_Interrupt, Startup
  .set TC5_Interrupt, Startup
  .set ADC_Interrupt, Startup
  .set DACC_Interrupt, Startup
  .set PWM_Interrupt, Startup
  .set CRCCU_Interrupt, Startup
  .set ACC_Interrupt, Startup
  .set UDP_Interrupt, Startup
  .text
end;

end.
