{
  System configuration of the NXP LPC1751 to LPC1769: main oscillator,
  PLL0, CPU clock divider, peripheral clock selection and flash access time.

  The start-up unit calls these routines in this order: oscillator, PLL0
  clock source, PLL0, wait for lock, CPU clock divider, SYSCFG_DeviceStartup,
  then the peripheral clock dividers the project sets. SYSCFG_DeviceStartup
  sets the flash access time for the CPU clock about to be reached and then
  connects PLL0. Peripheral clock selections only take effect reliably while
  PLL0 is not connected, so SYSCFG_SetPeripheralClockDivider disconnects it
  for the write when it is.
}
unit SysCfg;

interface

const
  { Main oscillator frequency range }
  _OSC_RANGE_1_20MHZ  = 0;
  _OSC_RANGE_15_25MHZ = 1;

  { Main oscillator enable }
  _OSC_DISABLE = 0;
  _OSC_ENABLE  = 1;

  { PLL0 clock source (CLKSRCSEL) }
  _OSC_INTERNAL_RC = 0;
  _OSC_EXTERNAL    = 1;
  _OSC_RTC         = 2;

  { Peripherals: the position of their two bits in PCLKSEL0 (0 to 30) and
    PCLKSEL1 (32 to 62) }
  _PCLK_WDT    = 0;
  _PCLK_TMR0   = 2;
  _PCLK_TMR1   = 4;
  _PCLK_UART0  = 6;
  _PCLK_UART1  = 8;
  _PCLK_PWM1   = 12;
  _PCLK_I2C0   = 14;
  _PCLK_SPI0   = 16;
  _PCLK_RTC    = $FF;   // the RTC runs from its own oscillator: no divider
  _PCLK_SSP1   = 20;
  _PCLK_DAC    = 22;
  _PCLK_ADC    = 24;
  _PCLK_CAN1   = 26;
  _PCLK_CAN2   = 28;
  _PCLK_ACF    = 30;
  _PCLK_QEI    = 32;
  _PCLK_GPIO   = 34;
  _PCLK_PCB    = 36;
  _PCLK_I2C1   = 38;
  _PCLK_SSP0   = 42;
  _PCLK_TMR2   = 44;
  _PCLK_TMR3   = 46;
  _PCLK_UART2  = 48;
  _PCLK_UART3  = 50;
  _PCLK_I2C2   = 52;
  _PCLK_I2S    = 54;
  _PCLK_RIT    = 58;
  _PCLK_SYSCON = 60;
  _PCLK_MCPWM  = 62;

  { Peripheral clock: the PCLKSEL field value }
  _PCLK_DIV4 = 0;
  _PCLK_DIV1 = 1;
  _PCLK_DIV2 = 2;
  _PCLK_DIV8 = 3;

  { Flash access time (FLASHTIM) }
  _FLASH_ACCESS_1_CLOCK  = 0;
  _FLASH_ACCESS_2_CLOCKS = 1;
  _FLASH_ACCESS_3_CLOCKS = 2;
  _FLASH_ACCESS_4_CLOCKS = 3;
  _FLASH_ACCESS_5_CLOCKS = 4;
  _FLASH_ACCESS_6_CLOCKS = 5;

procedure SYSCFG_ConfigureMainOscillator(Frequency, Range, Enable: longword);
procedure SYSCFG_SetSystemClockSource(Source: longword);
{ PLL0: Fcco = 2 x Multiplier x input / Divider }
procedure SYSCFG_SetSystemPLL(Multiplier, Divider: longword);
function SYSCFG_IsSystemPLLLocked: boolean;
{ CPU clock = Fcco / (Divider + 1) }
procedure SYSCFG_SetSystemClockDivider(Divider: longword);
procedure SYSCFG_DeviceStartup;
procedure SYSCFG_SetPeripheralClockDivider(Peripheral, Divider: longword);
procedure SYSCFG_SetFlashAccelerator(Timing: longword);

implementation

const
  SC_BASE = $400FC000;
  IRC_FREQUENCY = 4000000;
  RTC_FREQUENCY = 32768;
  PLLE0 = 1 shl 0;
  PLLC0 = 1 shl 1;
  PLLE0_STAT = 1 shl 24;
  PLLC0_STAT = 1 shl 25;
  PLOCK0 = 1 shl 26;
  OSCRANGE = 1 shl 4;
  OSCEN = 1 shl 5;
  OSCSTAT = 1 shl 6;

var
  FLASHCFG  : longword absolute SC_BASE + $000;
  PLL0CON   : longword absolute SC_BASE + $080;
  PLL0CFG   : longword absolute SC_BASE + $084;
  PLL0STAT  : longword absolute SC_BASE + $088;
  PLL0FEED  : longword absolute SC_BASE + $08C;
  CCLKCFG   : longword absolute SC_BASE + $104;
  CLKSRCSEL : longword absolute SC_BASE + $10C;
  SCS       : longword absolute SC_BASE + $1A0;
  PCLKSEL0  : longword absolute SC_BASE + $1A8;
  PCLKSEL1  : longword absolute SC_BASE + $1AC;

  { Frequency of the crystal or clock on the main oscillator }
  OscillatorFrequency: longword = 0;

procedure Feed;
begin
  PLL0FEED := $AA;
  PLL0FEED := $55;
end;

procedure Disconnect;
begin
  if (PLL0STAT and PLLC0_STAT) <> 0 then
    begin
      PLL0CON := PLL0CON and not longword(PLLC0);
      Feed;
    end;
end;

procedure Connect;
begin
  PLL0CON := PLLE0 or PLLC0;
  Feed;
  while (PLL0STAT and (PLLE0_STAT or PLLC0_STAT)) <> (PLLE0_STAT or PLLC0_STAT) do;
end;

procedure StopPLL;
begin
  Disconnect;
  if (PLL0STAT and PLLE0_STAT) <> 0 then
    begin
      PLL0CON := 0;
      Feed;
    end;
end;

procedure SetFlashTime(Timing: longword);
begin
  { bits 11:0 keep their values }
  FLASHCFG := (FLASHCFG and $FFF) or ((Timing and $F) shl 12);
end;

function CPUClockAfterConnect: longword;
var
  input: longword;
begin
  case CLKSRCSEL and 3 of
    _OSC_EXTERNAL: input := OscillatorFrequency;
    _OSC_RTC: input := RTC_FREQUENCY;
  else
    input := IRC_FREQUENCY;
  end;
  CPUClockAfterConnect := (qword(input) * 2 * ((PLL0CFG and $7FFF) + 1)
    div (((PLL0CFG shr 16) and $FF) + 1)) div ((CCLKCFG and $FF) + 1);
end;

procedure SYSCFG_ConfigureMainOscillator(Frequency, Range, Enable: longword);
begin
  OscillatorFrequency := Frequency;
  if Enable = _OSC_ENABLE then
    begin
      { the range is set before the oscillator starts }
      SCS := (SCS and not longword(OSCRANGE)) or ((Range and 1) shl 4);
      SCS := SCS or OSCEN;
      while (SCS and OSCSTAT) = 0 do;
    end
  else if (CLKSRCSEL and 3) <> _OSC_EXTERNAL then
    SCS := SCS and not longword(OSCEN);
end;

procedure SYSCFG_SetSystemClockSource(Source: longword);
begin
  StopPLL;
  CLKSRCSEL := Source and 3;
end;

procedure SYSCFG_SetSystemPLL(Multiplier, Divider: longword);
begin
  { written as given: the IDE refuses M outside 6 to 512 and N outside
    1 to 32 before the build }
  StopPLL;
  PLL0CFG := ((Multiplier - 1) and $7FFF) or (((Divider - 1) and $FF) shl 16);
  Feed;
  PLL0CON := PLLE0;
  Feed;
end;

function SYSCFG_IsSystemPLLLocked: boolean;
begin
  SYSCFG_IsSystemPLLLocked := (PLL0STAT and PLOCK0) <> 0;
end;

procedure SYSCFG_SetSystemClockDivider(Divider: longword);
begin
  CCLKCFG := Divider and $FF;
end;

procedure SYSCFG_DeviceStartup;
var
  clock: longword;
begin
  clock := CPUClockAfterConnect;
  if clock <= 20000000 then
    SetFlashTime(_FLASH_ACCESS_1_CLOCK)
  else if clock <= 40000000 then
    SetFlashTime(_FLASH_ACCESS_2_CLOCKS)
  else if clock <= 60000000 then
    SetFlashTime(_FLASH_ACCESS_3_CLOCKS)
  else if clock <= 80000000 then
    SetFlashTime(_FLASH_ACCESS_4_CLOCKS)
  else if clock <= 100000000 then
    SetFlashTime(_FLASH_ACCESS_5_CLOCKS)
  else
    SetFlashTime(_FLASH_ACCESS_6_CLOCKS);
  Connect;
end;

procedure SYSCFG_SetPeripheralClockDivider(Peripheral, Divider: longword);
var
  connected: boolean;
  shift: longword;
begin
  if Peripheral > 63 then
    exit;
  connected := (PLL0STAT and PLLC0_STAT) <> 0;
  if connected then
    Disconnect;
  shift := Peripheral and 31;
  if Peripheral < 32 then
    PCLKSEL0 := (PCLKSEL0 and not (longword(3) shl shift)) or ((Divider and 3) shl shift)
  else
    PCLKSEL1 := (PCLKSEL1 and not (longword(3) shl shift)) or ((Divider and 3) shl shift);
  if connected then
    Connect;
end;

procedure SYSCFG_SetFlashAccelerator(Timing: longword);
begin
  SetFlashTime(Timing);
end;

end.
