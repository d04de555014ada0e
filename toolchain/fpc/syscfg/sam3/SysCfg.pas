{
  System configuration of the Atmel SAM3S (built with -dSAM3S) and of the
  SAM3X and SAM3A (built with -dSAM3X): embedded flash controllers,
  watchdog, main oscillator, PLLA and master clock.

  The start-up unit calls these routines in this order: flash controllers
  (wait states before the clock rises), watchdog, main oscillator, PLLA,
  wait for lock, master clock prescaler, master clock source, then
  SYSCFG_DeviceStartup. Setting the prescaler before switching to the PLL
  is the order the power management controller asks for.
}
unit SysCfg;

interface

const
  { Main oscillator source }
  _OSC_INTERNAL_RC = 0;
  _OSC_EXTERNAL    = 1;

  { Frequencies of the internal fast RC oscillator }
  _OSC_INTERNAL_RC_4MHZ  = 4000000;
  _OSC_INTERNAL_RC_8MHZ  = 8000000;
  _OSC_INTERNAL_RC_12MHZ = 12000000;

  { Master clock source (PMC_MCKR.CSS) }
  _CLK_SLOW_CLOCK   = 0;
  _CLK_MAIN_CLOCK   = 1;
  _CLK_PLLA_OUTPUT  = 2;
  _CLK_UPLL_OUTPUT  = 3;   // SAM3X/A only; on the SAM3S the main clock stays

  { Master clock prescaler (PMC_MCKR.PRES) }
  _CLK_DIV1  = 0;
  _CLK_DIV2  = 1;
  _CLK_DIV4  = 2;
  _CLK_DIV8  = 3;
  _CLK_DIV16 = 4;
  _CLK_DIV32 = 5;
  _CLK_DIV64 = 6;
  _CLK_DIV3  = 7;

  { Flash access mode (EEFC_FMR.FAM) }
  _FLASH_READ_ACCESS_128BIT = 0;
  _FLASH_READ_ACCESS_64BIT  = 1;

procedure SYSCFG_InitializeFlashController0(AccessMode, WaitStates: longword);
{$ifdef SAM3X}
procedure SYSCFG_InitializeFlashController1(AccessMode, WaitStates: longword);
{$endif}
procedure SYSCFG_DisableWatchdog;
{ Frequency: the crystal's, or one of the internal RC frequencies above. }
procedure SYSCFG_ConfigureMainOscillator(Frequency, Source: longword);
{ PLLA output = main clock / Divider x (Multiplier + 1); Multiplier 0 or
  Divider 0 stops it }
procedure SYSCFG_SetSystemPLL(Multiplier, Divider: longword);
function SYSCFG_IsSystemPLLLocked: boolean;
procedure SYSCFG_SetSystemClockDivider(Prescaler: longword);
procedure SYSCFG_SetSystemClockSource(Source: longword);
procedure SYSCFG_DeviceStartup;

implementation

const
{$ifdef SAM3X}
  PMC_BASE = $400E0600;
  WDT_BASE = $400E1A50;
{$else}
  PMC_BASE = $400E0400;
  WDT_BASE = $400E1450;
{$endif}
  EFC0_BASE = $400E0A00;
  EFC1_BASE = $400E0C00;

  MOR_KEY = $37 shl 16;
  MOSCXTEN = 1 shl 0;
  MOSCRCEN = 1 shl 3;
  MOSCSEL = 1 shl 24;
  MOSCXTST = $08 shl 8;       // crystal start-up time: 8 x 8 slow clock cycles
  MOSCXTST_MASK = $FF shl 8;
  MOSCRCF_MASK = 7 shl 4;

  SR_MOSCXTS = 1 shl 0;
  SR_LOCKA = 1 shl 1;
  SR_MCKRDY = 1 shl 3;
  SR_LOCKU = 1 shl 6;
  SR_MOSCSELS = 1 shl 16;
  SR_MOSCRCS = 1 shl 17;

  PLLAR_ONE = 1 shl 29;
  PLLACOUNT = $3F shl 8;
  UPLLEN = 1 shl 16;
  UPLLCOUNT = 3 shl 20;

  WDDIS = 1 shl 15;

var
  CKGR_UCKR  : longword absolute PMC_BASE + $1C;
  CKGR_MOR   : longword absolute PMC_BASE + $20;
  CKGR_PLLAR : longword absolute PMC_BASE + $28;
  PMC_MCKR   : longword absolute PMC_BASE + $30;
  PMC_SR     : longword absolute PMC_BASE + $68;
  EFC0_FMR   : longword absolute EFC0_BASE;
  EFC1_FMR   : longword absolute EFC1_BASE;
  WDT_MR     : longword absolute WDT_BASE + $04;

procedure WaitMasterClock;
begin
  while (PMC_SR and SR_MCKRDY) = 0 do;
end;

{ The master clock leaves PLLA before PLLA or its input changes. }
procedure LeavePLLA;
begin
  if (PMC_MCKR and 3) = _CLK_PLLA_OUTPUT then
    begin
      PMC_MCKR := (PMC_MCKR and not longword(3)) or _CLK_MAIN_CLOCK;
      WaitMasterClock;
    end;
end;

{ MULA 0 and DIVA 0 both stop PLLA }
function PLLARunning: boolean;
begin
  PLLARunning := ((CKGR_PLLAR and ($7FF shl 16)) <> 0) and ((CKGR_PLLAR and $FF) <> 0);
end;

procedure SYSCFG_InitializeFlashController0(AccessMode, WaitStates: longword);
begin
  EFC0_FMR := ((AccessMode and 1) shl 24) or ((WaitStates and $F) shl 8);
end;

{$ifdef SAM3X}
procedure SYSCFG_InitializeFlashController1(AccessMode, WaitStates: longword);
begin
  EFC1_FMR := ((AccessMode and 1) shl 24) or ((WaitStates and $F) shl 8);
end;
{$endif}

procedure SYSCFG_DisableWatchdog;
begin
  WDT_MR := WDDIS;
end;

procedure SYSCFG_ConfigureMainOscillator(Frequency, Source: longword);
var
  rcf: longword;
begin
  LeavePLLA;
  if Source = _OSC_EXTERNAL then
    begin
      if (CKGR_MOR and MOSCXTEN) = 0 then
        begin
          CKGR_MOR := MOR_KEY or (CKGR_MOR and MOSCRCF_MASK) or MOSCRCEN or MOSCXTEN or MOSCXTST;
          while (PMC_SR and SR_MOSCXTS) = 0 do;
        end;
      CKGR_MOR := MOR_KEY or (CKGR_MOR and MOSCRCF_MASK) or MOSCRCEN or MOSCXTEN or MOSCXTST or MOSCSEL;
    end
  else
    begin
      case Frequency of
        _OSC_INTERNAL_RC_8MHZ: rcf := 1;
        _OSC_INTERNAL_RC_12MHZ: rcf := 2;
      else
        rcf := 0;
      end;
      { the RC oscillator runs on while its frequency changes }
      CKGR_MOR := MOR_KEY or (CKGR_MOR and (MOSCXTEN or MOSCXTST_MASK or MOSCSEL)) or MOSCRCEN or (rcf shl 4);
      while (PMC_SR and SR_MOSCRCS) = 0 do;
      CKGR_MOR := MOR_KEY or (CKGR_MOR and MOSCXTST_MASK) or MOSCRCEN or (rcf shl 4);
    end;
  while (PMC_SR and SR_MOSCSELS) = 0 do;
  WaitMasterClock;
end;

procedure SYSCFG_SetSystemPLL(Multiplier, Divider: longword);
begin
  LeavePLLA;
  CKGR_PLLAR := PLLAR_ONE or ((Multiplier and $7FF) shl 16) or PLLACOUNT or (Divider and $FF);
end;

function SYSCFG_IsSystemPLLLocked: boolean;
begin
  { a stopped PLL has nothing to wait for }
  SYSCFG_IsSystemPLLLocked := not PLLARunning or ((PMC_SR and SR_LOCKA) <> 0);
end;

procedure SYSCFG_SetSystemClockDivider(Prescaler: longword);
begin
  PMC_MCKR := (PMC_MCKR and not longword(7 shl 4)) or ((Prescaler and 7) shl 4);
  WaitMasterClock;
end;

procedure SYSCFG_SetSystemClockSource(Source: longword);
begin
  Source := Source and 3;
  { a clock that does not run would stop the core: the main clock stays }
  if (Source = _CLK_PLLA_OUTPUT) and not PLLARunning then
    Source := _CLK_MAIN_CLOCK;
{$ifdef SAM3X}
  if Source = _CLK_UPLL_OUTPUT then
    begin
      CKGR_UCKR := UPLLEN or UPLLCOUNT;
      while (PMC_SR and SR_LOCKU) = 0 do;
    end;
{$else}
  if Source = _CLK_UPLL_OUTPUT then
    Source := _CLK_MAIN_CLOCK;
{$endif}
  PMC_MCKR := (PMC_MCKR and not longword(3)) or Source;
  WaitMasterClock;
end;

procedure SYSCFG_DeviceStartup;
begin
  { the master clock switch has settled once MCKRDY is back }
  WaitMasterClock;
end;

end.
