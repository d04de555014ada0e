{
  General purpose input/output of the NXP LPC175x/176x through the fast GPIO
  registers (FIOxDIR, FIOxMASK, FIOxPIN, FIOxSET, FIOxCLR at $2009C000 plus
  $20 per port). A pin mask selects the pins an operation touches; bit n is
  pin Pn.x. Ports outside 0 to 4 are ignored.
}
unit LPC17xxGPIO;

interface

const
  GPIO_PORT0 = 0;
  GPIO_PORT1 = 1;
  GPIO_PORT2 = 2;
  GPIO_PORT3 = 3;
  GPIO_PORT4 = 4;

  GPIO_INPUT  = 0;
  GPIO_OUTPUT = 1;

procedure GPIO_SetDir(Port: Byte; Mask: LongWord; Direction: Byte);
function GPIO_GetDir(Port: Byte): LongWord;
procedure GPIO_SetValue(Port: Byte; Mask: LongWord);
procedure GPIO_ClearValue(Port: Byte; Mask: LongWord);
procedure GPIO_WriteValue(Port: Byte; Value: LongWord);
function GPIO_ReadValue(Port: Byte): LongWord;
procedure GPIO_Toggle(Port: Byte; Mask: LongWord);
procedure GPIO_SetMask(Port: Byte; Mask: LongWord);
procedure GPIO_WaitForPin(Port: Byte; Pin: Byte; Level: Byte);

implementation

const
  FIO_BASE = $2009C000;
  FIO_PORT_SIZE = $20;
  GPIO_LAST_PORT = 4;

type
  TFastGPIO = record
    FIODIR: LongWord;
    Reserved: array[0..2] of LongWord;
    FIOMASK: LongWord;
    FIOPIN: LongWord;
    FIOSET: LongWord;
    FIOCLR: LongWord;
  end;
  PFastGPIO = ^TFastGPIO;

function PortRegisters(Port: Byte): PFastGPIO;
begin
  PortRegisters := PFastGPIO(FIO_BASE + LongWord(Port) * FIO_PORT_SIZE);
end;

procedure GPIO_SetDir(Port: Byte; Mask: LongWord; Direction: Byte);
var
  P: PFastGPIO;
begin
  if Port > GPIO_LAST_PORT then
    Exit;
  P := PortRegisters(Port);
  if Direction = GPIO_OUTPUT then
    P^.FIODIR := P^.FIODIR or Mask
  else
    P^.FIODIR := P^.FIODIR and not Mask;
end;

function GPIO_GetDir(Port: Byte): LongWord;
begin
  if Port > GPIO_LAST_PORT then
    GPIO_GetDir := 0
  else
    GPIO_GetDir := PortRegisters(Port)^.FIODIR;
end;

procedure GPIO_SetValue(Port: Byte; Mask: LongWord);
begin
  if Port <= GPIO_LAST_PORT then
    PortRegisters(Port)^.FIOSET := Mask;
end;

procedure GPIO_ClearValue(Port: Byte; Mask: LongWord);
begin
  if Port <= GPIO_LAST_PORT then
    PortRegisters(Port)^.FIOCLR := Mask;
end;

procedure GPIO_WriteValue(Port: Byte; Value: LongWord);
begin
  if Port <= GPIO_LAST_PORT then
    PortRegisters(Port)^.FIOPIN := Value;
end;

function GPIO_ReadValue(Port: Byte): LongWord;
begin
  if Port > GPIO_LAST_PORT then
    GPIO_ReadValue := 0
  else
    GPIO_ReadValue := PortRegisters(Port)^.FIOPIN;
end;

procedure GPIO_Toggle(Port: Byte; Mask: LongWord);
var
  P: PFastGPIO;
  Pins: LongWord;
begin
  if Port > GPIO_LAST_PORT then
    Exit;
  P := PortRegisters(Port);
  Pins := P^.FIOPIN;
  P^.FIOCLR := Pins and Mask;
  P^.FIOSET := not Pins and Mask;
end;

procedure GPIO_SetMask(Port: Byte; Mask: LongWord);
begin
  if Port <= GPIO_LAST_PORT then
    PortRegisters(Port)^.FIOMASK := Mask;
end;

{ Waits until pin Pin of the port reads Level (0 low, any other value high).
  The simulator script of this library (LPC17xxGPIO.sim.txt) acts on the
  line that reads the pins, once per turn of the loop: keep them in step. }
procedure GPIO_WaitForPin(Port: Byte; Pin: Byte; Level: Byte);
var
  P: PFastGPIO;
  Pins: LongWord;
begin
  if (Port > GPIO_LAST_PORT) or (Pin > 31) then
    Exit;
  P := PortRegisters(Port);
  if Level <> 0 then
    Level := 1;
  repeat
    Pins := P^.FIOPIN;
  until ((Pins shr Pin) and 1) = Level;
end;

end.
