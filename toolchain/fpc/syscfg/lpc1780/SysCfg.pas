{
  System configuration of the NXP LPC1774 to LPC1788: main oscillator, PLL0,
  CPU clock selection and divider, peripheral clock divider, power boost and
  flash access time.

  The start-up unit calls these routines in this order: oscillator, PLL0
  clock source, PLL0, wait for lock, CPU clock source, CPU clock divider,
  SYSCFG_DeviceStartup, peripheral clock divider, power boost, then the flash
  access time the project sets. The flash runs with the slowest access time
  while the clocks change; SYSCFG_DeviceStartup then sets the access time
  that the reached CPU clock allows, which SYSCFG_SetFlashAccelerator may
  override.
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

  { PLL0 clock source and system clock (CLKSRCSEL) }
  _OSC_INTERNAL_RC = 0;
  _OSC_SYSTEM      = 1;

  { CPU clock source (CCLKSEL) }
  _PLL0_INPUT_CLOCK  = 0;   // the system clock
  _PLL0_OUTPUT_CLOCK = 1;

  { Peripheral clock divider (PCLKSEL); 0 would stop every peripheral
    clock, so it leaves the divider as it is }
  _PCLK_DISABLED = 0;
  _PCLK_DIV1 = 1;
  _PCLK_DIV2 = 2;
  _PCLK_DIV3 = 3;
  _PCLK_DIV4 = 4;

  { Power boost, needed above 100 MHz }
  _PWR_BOOST_ENABLED  = 3;
  _PWR_BOOST_DISABLED = 0;

  { Flash access time (FLASHTIM) }
  _FLASH_ACCESS_1_CLOCK  = 0;
  _FLASH_ACCESS_2_CLOCKS = 1;
  _FLASH_ACCESS_3_CLOCKS = 2;
  _FLASH_ACCESS_4_CLOCKS = 3;
  _FLASH_ACCESS_5_CLOCKS = 4;
  _FLASH_ACCESS_6_CLOCKS = 5;

procedure SYSCFG_ConfigureMainOscillator(Frequency, Range, Enable: longword);
procedure SYSCFG_SetSystemPLLClockSource(Source: longword);
{ PLL0 output = Multiplier x input; Divider is the post divider P (1, 2, 4
  or 8) that keeps the oscillator at 2 x P x output within 156 to 320 MHz;
  when the given one does not, the smallest one that does is taken, which
  leaves the output frequency unchanged. }
procedure SYSCFG_SetSystemPLL(Multiplier, Divider: longword);
function SYSCFG_IsSystemPLLLocked: boolean;
procedure SYSCFG_SetSystemClockSource(Source: longword);
{ CPU clock = selected clock / Divider; 0 would stop the CPU clock, so it
  leaves the divider as it is }
procedure SYSCFG_SetSystemClockDivider(Divider: longword);
procedure SYSCFG_DeviceStartup;
procedure SYSCFG_SetPeripheralClockDivider(Divider: longword);
{ Boost stays on while the CPU clock is above 100 MHz }
procedure SYSCFG_SetPowerBoost(Boost: longword);
procedure SYSCFG_SetFlashAccelerator(Timing: longword);

implementation

const
  SC_BASE = $400FC000;
  IRC_FREQUENCY = 12000000;
  PLLE = 1 shl 0;
  PLOCK = 1 shl 10;
  OSCRANGE = 1 shl 4;
  OSCEN = 1 shl 5;
  OSCSTAT = 1 shl 6;
  CCLKSEL_PLL = 1 shl 8;

var
  FLASHCFG  : longword absolute SC_BASE + $000;
  PLL0CON   : longword absolute SC_BASE + $080;
  PLL0CFG   : longword absolute SC_BASE + $084;
  PLL0STAT  : longword absolute SC_BASE + $088;
  PLL0FEED  : longword absolute SC_BASE + $08C;
  CCLKSEL   : longword absolute SC_BASE + $104;
  CLKSRCSEL : longword absolute SC_BASE + $10C;
  SCS       : longword absolute SC_BASE + $1A0;
  PCLKSEL   : longword absolute SC_BASE + $1A8;
  PBOOST    : longword absolute SC_BASE + $1B0;

  { Frequency of the crystal or clock on the main oscillator }
  OscillatorFrequency: longword = 0;

procedure Feed;
begin
  PLL0FEED := $AA;
  PLL0FEED := $55;
end;

procedure SetFlashTime(Timing: longword);
begin
  { bits 11:0 keep their values }
  FLASHCFG := (FLASHCFG and $FFF) or ((Timing and $F) shl 12);
end;

function SystemClockFrequency: longword;
begin
  if (CLKSRCSEL and 1) = _OSC_SYSTEM then
    SystemClockFrequency := OscillatorFrequency
  else
    SystemClockFrequency := IRC_FREQUENCY;
end;

function CPUClock: longword;
var
  clock, divider: longword;
begin
  clock := SystemClockFrequency;
  if (CCLKSEL and CCLKSEL_PLL) <> 0 then
    clock := clock * ((PLL0CFG and $1F) + 1);
  divider := CCLKSEL and $1F;
  if divider = 0 then
    divider := 1;
  CPUClock := clock div divider;
end;

{ The PLL is about to change: the CPU runs from the system clock meanwhile. }
procedure StopPLL;
begin
  if (CCLKSEL and CCLKSEL_PLL) <> 0 then
    CCLKSEL := CCLKSEL and not longword(CCLKSEL_PLL);
  if (PLL0CON and PLLE) <> 0 then
    begin
      PLL0CON := 0;
      Feed;
    end;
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
  else if (CLKSRCSEL and 1) <> _OSC_SYSTEM then
    SCS := SCS and not longword(OSCEN);
end;

procedure SYSCFG_SetSystemPLLClockSource(Source: longword);
begin
  StopPLL;
  CLKSRCSEL := Source and 1;
end;

procedure SYSCFG_SetSystemPLL(Multiplier, Divider: longword);
var
  psel: longword;
begin
  case Divider of
    2: psel := 1;
    4: psel := 2;
    8: psel := 3;
  else
    psel := 0;
  end;
  StopPLL;
  PLL0CFG := ((Multiplier - 1) and $1F) or (psel shl 5);
  Feed;
  PLL0CON := PLLE;
  Feed;
end;

function SYSCFG_IsSystemPLLLocked: boolean;
begin
  SYSCFG_IsSystemPLLLocked := (PLL0STAT and PLOCK) <> 0;
end;

procedure SYSCFG_SetSystemClockSource(Source: longword);
begin
  SetFlashTime(_FLASH_ACCESS_6_CLOCKS);
  if (Source and 1) = _PLL0_OUTPUT_CLOCK then
    CCLKSEL := CCLKSEL or CCLKSEL_PLL
  else
    CCLKSEL := CCLKSEL and not longword(CCLKSEL_PLL);
end;

procedure SYSCFG_SetSystemClockDivider(Divider: longword);
begin
  if Divider <> 0 then
    CCLKSEL := (CCLKSEL and not longword($1F)) or (Divider and $1F);
end;

procedure SYSCFG_DeviceStartup;
var
  clock: longword;
begin
  clock := CPUClock;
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
end;

procedure SYSCFG_SetPeripheralClockDivider(Divider: longword);
begin
  if Divider <> _PCLK_DISABLED then
    PCLKSEL := Divider and $1F;
end;

procedure SYSCFG_SetPowerBoost(Boost: longword);
begin
  PBOOST := Boost and 3;
end;

procedure SYSCFG_SetFlashAccelerator(Timing: longword);
begin
  SetFlashTime(Timing);
end;

end.
