{
  System configuration of the NXP LPC1311/13/42/43 and, built with
  -dLPC13UXX, of the LPC1315/16/17/45/46/47: system oscillator, system PLL,
  main clock, clock dividers and flash access time.

  The start-up unit calls these routines in this order: oscillator, PLL
  source, PLL, wait for lock, main clock source, system clock divider,
  SYSCFG_DeviceStartup, then the peripheral dividers and the flash access
  time the project sets. The flash runs with the slowest access time while
  the clocks change; SYSCFG_DeviceStartup then sets the access time that the
  reached system clock allows, which SYSCFG_SetFlashAccelerator may override.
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

  { Main clock source }
  _MAINCLK_INTERNAL_RC  = 0;
  _MAINCLK_SYSTEM_OSC   = 1;   // the system PLL input
  _MAINCLK_WATCHDOG_OSC = 2;
  _MAINCLK_PLL_OUTPUT   = 3;

  { System clock divider (the divisor). "Disabled" would stop the core
    clock for good, so it leaves the divider as it is. }
  _SYSCLK_DISABLED = 0;
  _SYSCLK_DIV1  = 1;
  _SYSCLK_DIV2  = 2;
  _SYSCLK_DIV3  = 3;
  _SYSCLK_DIV4  = 4;
  _SYSCLK_DIV6  = 6;
  _SYSCLK_DIV8  = 8;
  _SYSCLK_DIV10 = 10;
  _SYSCLK_DIV16 = 16;
  _SYSCLK_DIV24 = 24;
  _SYSCLK_DIV32 = 32;
  _SYSCLK_DIV64 = 64;

  { Peripherals with a clock divider: the divider's offset in SYSCON }
  _PCLK_SSP0  = $094;
  _PCLK_UART0 = $098;
  _PCLK_SSP1  = $09C;
{$ifdef LPC13UXX}
  _PCLK_WDT   = 0;     // the windowed watchdog has no clock divider
{$else}
  _PCLK_WDT   = $0D8;
{$endif}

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
procedure SYSCFG_SetSystemClockDivider(Divider: longword);
procedure SYSCFG_DeviceStartup;
procedure SYSCFG_SetPeripheralClockDivider(Peripheral, Divider: longword);
procedure SYSCFG_SetFlashAccelerator(Timing: longword);

implementation

const
  SYSCON_BASE = $40048000;
  IRC_FREQUENCY = 12000000;
  { The watchdog oscillator as SYSCFG_SetMainClockSource sets it up: FREQSEL
    1.6 MHz, DIVSEL 0 (divided by 2), the register's reset value. }
  WDTOSC_FREQUENCY = 800000;
  WDTOSC_FREQSEL_1_6MHZ = 5 shl 5;
  SYSOSC_PD = 1 shl 5;
  WDTOSC_PD = 1 shl 6;
  SYSPLL_PD = 1 shl 7;

var
  SYSPLLCTRL   : longword absolute SYSCON_BASE + $008;
  SYSPLLSTAT   : longword absolute SYSCON_BASE + $00C;
  SYSOSCCTRL   : longword absolute SYSCON_BASE + $020;
  WDTOSCCTRL   : longword absolute SYSCON_BASE + $024;
  SYSPLLCLKSEL : longword absolute SYSCON_BASE + $040;
  SYSPLLCLKUEN : longword absolute SYSCON_BASE + $044;
  MAINCLKSEL   : longword absolute SYSCON_BASE + $070;
  MAINCLKUEN   : longword absolute SYSCON_BASE + $074;
  SYSAHBCLKDIV : longword absolute SYSCON_BASE + $078;
  PDRUNCFG     : longword absolute SYSCON_BASE + $238;
  FLASHCFG     : longword absolute $4003C010;

  { Frequency of the crystal or clock on the system oscillator }
  OscillatorFrequency: longword = 0;

procedure UpdateMainClock(Source: longword);
begin
  MAINCLKSEL := Source;
  MAINCLKUEN := 0;
  MAINCLKUEN := 1;
  while (MAINCLKUEN and 1) = 0 do;
end;

procedure SetFlashTime(Timing: longword);
begin
  { bits 31:2 keep their values }
  FLASHCFG := (FLASHCFG and not longword(3)) or (Timing and 3);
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
  case MAINCLKSEL and 3 of
    _MAINCLK_INTERNAL_RC: MainClockFrequency := IRC_FREQUENCY;
    _MAINCLK_SYSTEM_OSC: MainClockFrequency := PLLInputFrequency;
    _MAINCLK_WATCHDOG_OSC: MainClockFrequency := WDTOSC_FREQUENCY;
  else
    MainClockFrequency := PLLInputFrequency * ((SYSPLLCTRL and $1F) + 1);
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

procedure SYSCFG_SetSystemPLLClockSource(Source: longword);
begin
  { the PLL is about to change: run from the internal RC meanwhile }
  if (MAINCLKSEL and 3) = _MAINCLK_PLL_OUTPUT then
    UpdateMainClock(_MAINCLK_INTERNAL_RC);
  SYSPLLCLKSEL := Source and 1;
  SYSPLLCLKUEN := 0;
  SYSPLLCLKUEN := 1;
  while (SYSPLLCLKUEN and 1) = 0 do;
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
  if (MAINCLKSEL and 3) = _MAINCLK_PLL_OUTPUT then
    UpdateMainClock(_MAINCLK_INTERNAL_RC);
  PDRUNCFG := PDRUNCFG or SYSPLL_PD;
  SYSPLLCTRL := ((Multiplier - 1) and $1F) or (psel shl 5);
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
  if (Source and 3) = _MAINCLK_WATCHDOG_OSC then
    begin
      { the watchdog oscillator is powered down after reset }
      WDTOSCCTRL := WDTOSC_FREQSEL_1_6MHZ;
      if (PDRUNCFG and WDTOSC_PD) <> 0 then
        begin
          PDRUNCFG := PDRUNCFG and not longword(WDTOSC_PD);
          for i := 1 to 200 do
            asm nop end;
        end;
    end;
  UpdateMainClock(Source and 3);
end;

procedure SYSCFG_SetSystemClockDivider(Divider: longword);
begin
  if Divider <> _SYSCLK_DISABLED then
    SYSAHBCLKDIV := Divider and $FF;
end;

procedure SYSCFG_DeviceStartup;
var
  clock: longword;
begin
  if SYSAHBCLKDIV = 0 then
    exit;
  clock := MainClockFrequency div SYSAHBCLKDIV;
  if clock <= 20000000 then
    SetFlashTime(_FLASH_ACCESS_1_CLOCK)
  else if clock <= 40000000 then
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
