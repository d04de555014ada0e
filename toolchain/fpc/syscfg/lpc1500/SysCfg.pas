{
  System configuration of the NXP LPC1517/18/19 and LPC1547/48/49: system
  oscillator, system PLL, main clock (selectors A and B), clock dividers and
  flash access time.

  The start-up unit calls these routines in this order: oscillator, PLL
  source, PLL, wait for lock, main clock source, system clock divider, the
  USART divider, SYSCFG_DeviceStartup, then the flash access time the project
  sets. The flash runs with the slowest access time while the clocks change;
  SYSCFG_DeviceStartup then sets the access time that the reached system
  clock allows, which SYSCFG_SetFlashAccelerator may override.
}
unit SysCfg;

interface

const
  { System oscillator frequency range }
  _OSC_RANGE_1_20MHZ  = 0;
  _OSC_RANGE_15_25MHZ = 1;

  { System PLL clock source }
  _OSC_INTERNAL_RC = 0;
  _OSC_SYSTEM      = 1;

  { Main clock source: selector B in bits 5:4, selector A in bits 1:0 }
  _MAINCLK_INTERNAL_RC_MAINCLKSELA = $00;
  _MAINCLK_SYSTEM_MAINCLKSELA      = $01;
  _MAINCLK_WATCHDOG_MAINCLKSELA    = $02;
  _MAINCLK_PLL_INPUT               = $10;
  _MAINCLK_PLL_OUTPUT              = $20;
  _MAINCLK_RTC_OSC                 = $30;

  { Peripherals with a clock divider: the divider's offset in SYSCON }
  _PCLK_UART = $0D0;   // the common clock of the three USARTs

  { Peripheral clock divider (the divisor; 0 stops the peripheral clock) }
  _PCLK_DISABLED = 0;
  _PCLK_DIV1  = 1;
  _PCLK_DIV2  = 2;
  _PCLK_DIV3  = 3;
  _PCLK_DIV4  = 4;
  _PCLK_DIV6  = 6;
  _PCLK_DIV8  = 8;
  _PCLK_DIV10 = 10;
  _PCLK_DIV16 = 16;
  _PCLK_DIV24 = 24;
  _PCLK_DIV32 = 32;
  _PCLK_DIV64 = 64;

  { Flash access time (FLASHTIM) }
  _FLASH_ACCESS_1_CLOCK  = 0;
  _FLASH_ACCESS_2_CLOCKS = 1;
  _FLASH_ACCESS_3_CLOCKS = 2;

procedure SYSCFG_ConfigureMainOscillator(Frequency, Range: longword);
procedure SYSCFG_SetSystemPLLClockSource(Source: longword);
procedure SYSCFG_SetSystemPLL(Multiplier, Divider: longword);
function SYSCFG_IsSystemPLLLocked: boolean;
procedure SYSCFG_SetMainClockSource(Source: longword);
{ Divider 0 would stop the core clock for good: it leaves the divider as it is. }
procedure SYSCFG_SetSystemClockDivider(Divider: longword);
procedure SYSCFG_DeviceStartup;
procedure SYSCFG_SetPeripheralClockDivider(Peripheral, Divider: longword);
procedure SYSCFG_SetFlashAccelerator(Timing: longword);

implementation

const
  SYSCON_BASE = $40074000;
  IRC_FREQUENCY = 12000000;
  WDTOSC_FREQUENCY = 503000;
  RTCOSC_FREQUENCY = 32768;
  WDTOSC_PD = 1 shl 20;
  SYSOSC_PD = 1 shl 21;
  SYSPLL_PD = 1 shl 22;

var
  MAINCLKSELA  : longword absolute SYSCON_BASE + $080;
  MAINCLKSELB  : longword absolute SYSCON_BASE + $084;
  SYSPLLCLKSEL : longword absolute SYSCON_BASE + $0A0;
  SYSAHBCLKDIV : longword absolute SYSCON_BASE + $0C0;
  FLASHCFG     : longword absolute SYSCON_BASE + $124;
  SYSOSCCTRL   : longword absolute SYSCON_BASE + $188;
  RTCOSCCTRL   : longword absolute SYSCON_BASE + $190;
  SYSPLLCTRL   : longword absolute SYSCON_BASE + $198;
  SYSPLLSTAT   : longword absolute SYSCON_BASE + $19C;
  PDRUNCFG     : longword absolute SYSCON_BASE + $208;

  { Frequency of the crystal or clock on the system oscillator }
  OscillatorFrequency: longword = 0;

procedure SetFlashTime(Timing: longword);
begin
  { only bits 13:12 are ours }
  FLASHCFG := (FLASHCFG and not longword($3000)) or ((Timing and 3) shl 12);
end;

function PLLInputFrequency: longword;
begin
  if (SYSPLLCLKSEL and 3) = _OSC_SYSTEM then
    PLLInputFrequency := OscillatorFrequency
  else
    PLLInputFrequency := IRC_FREQUENCY;
end;

function MainClockFrequency: longword;
begin
  case MAINCLKSELB and 3 of
    0:
      case MAINCLKSELA and 3 of
        0: MainClockFrequency := IRC_FREQUENCY;
        1: MainClockFrequency := OscillatorFrequency;
      else
        MainClockFrequency := WDTOSC_FREQUENCY;
      end;
    1: MainClockFrequency := PLLInputFrequency;
    2: MainClockFrequency := PLLInputFrequency * ((SYSPLLCTRL and $3F) + 1);
  else
    MainClockFrequency := RTCOSC_FREQUENCY;
  end;
end;

procedure SYSCFG_ConfigureMainOscillator(Frequency, Range: longword);
var
  i: longword;
begin
  OscillatorFrequency := Frequency;
  SYSOSCCTRL := (Range and 1) shl 1;     // crystal, not bypassed
  if (PDRUNCFG and SYSOSC_PD) <> 0 then
    begin
      PDRUNCFG := PDRUNCFG and not longword(SYSOSC_PD);
      { let the oscillator start }
      for i := 1 to 2000 do
        asm nop end;
    end;
end;

procedure RunFromIRCWhilePLLChanges;
begin
  if (MAINCLKSELB and 3) = 2 then
    MAINCLKSELB := 0;
end;

procedure SYSCFG_SetSystemPLLClockSource(Source: longword);
begin
  RunFromIRCWhilePLLChanges;
  SYSPLLCLKSEL := Source and 1;
end;

{ Output = Multiplier x input; Divider is the post divider P (1, 2, 4 or 8),
  the oscillator running at 2 x P x output. Both are written as given: the
  IDE refuses a configuration outside the part's ranges before the build. }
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
  RunFromIRCWhilePLLChanges;
  PDRUNCFG := PDRUNCFG or SYSPLL_PD;
  SYSPLLCTRL := ((Multiplier - 1) and $3F) or (psel shl 6);
  PDRUNCFG := PDRUNCFG and not longword(SYSPLL_PD);
end;

function SYSCFG_IsSystemPLLLocked: boolean;
begin
  SYSCFG_IsSystemPLLLocked := (SYSPLLSTAT and 1) <> 0;
end;

procedure SYSCFG_SetMainClockSource(Source: longword);
var
  i: longword;
begin
  SetFlashTime(_FLASH_ACCESS_3_CLOCKS);
  if (Source shr 4) = 3 then
    RTCOSCCTRL := 1;                     // the 32 kHz oscillator runs
  if (Source = 2) and ((PDRUNCFG and WDTOSC_PD) <> 0) then
    begin
      { the 503 kHz watchdog oscillator is powered down after reset }
      PDRUNCFG := PDRUNCFG and not longword(WDTOSC_PD);
      for i := 1 to 200 do
        asm nop end;
    end;
  if (Source shr 4) = 0 then
    begin
      MAINCLKSELA := Source and 3;
      MAINCLKSELB := 0;
    end
  else
    MAINCLKSELB := (Source shr 4) and 3;
end;

procedure SYSCFG_SetSystemClockDivider(Divider: longword);
begin
  if Divider <> 0 then
    SYSAHBCLKDIV := Divider and $FF;
end;

procedure SYSCFG_DeviceStartup;
var
  clock: longword;
begin
  if SYSAHBCLKDIV = 0 then
    exit;
  clock := MainClockFrequency div SYSAHBCLKDIV;
  if clock <= 25000000 then
    SetFlashTime(_FLASH_ACCESS_1_CLOCK)
  else if clock <= 55000000 then
    SetFlashTime(_FLASH_ACCESS_2_CLOCKS)
  else
    SetFlashTime(_FLASH_ACCESS_3_CLOCKS);
end;

procedure SYSCFG_SetPeripheralClockDivider(Peripheral, Divider: longword);
begin
  if Peripheral <> 0 then
    plongword(SYSCON_BASE + Peripheral)^ := Divider and $FF;
end;

procedure SYSCFG_SetFlashAccelerator(Timing: longword);
begin
  SetFlashTime(Timing);
end;

end.
