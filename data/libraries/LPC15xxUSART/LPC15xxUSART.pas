{
  The UART of the LPC15xx at $40040000: 8 data bits, no parity, one
  stop bit. The divisor is the peripheral clock divided by 16 times the baud
  rate; the start-up configuration gives the UART its clock, and the program
  gives the UART its pins. UART_Init also powers the UART (SYSAHBCLKCTRL1 bit 17 (UART0)).
}
unit LPC15xxUSART;

interface

type
  TUARTPort = object
    procedure Start(ADivisor: LongWord);
    procedure Stop();
    function Divisor(): LongWord;
  end;

var
  UART: TUARTPort;

procedure UART_Init(ADivisor: LongWord);
procedure UART_SendByte(Value: Byte);
function UART_ReadByte(): Byte;
function UART_DataReady(): Boolean;
procedure UART_InterruptHandler();

implementation

const
  UART_BASE = $40040000;
  CLOCK_REGISTER = $400740C8;
  CLOCK_BIT = 17;
  CFG = $00; CTL = $04; STAT = $08; INTENCLR = $10; RXDAT = $14; TXDAT = $1C;
  BRG = $20; INTSTAT = $24; OSR = $28;
  STAT_RXRDY = $01; { receiver ready }
  STAT_TXRDY = $04; { transmitter ready }

type
  PRegister = ^LongWord;

var
  LastDivisor: LongWord;

function Reg(Offset: LongWord): PRegister;
begin
  Reg := PRegister(UART_BASE + Offset);
end;

procedure UART_Init(ADivisor: LongWord);
var
  Clock: PRegister;
begin
  Clock := PRegister(CLOCK_REGISTER);
  Clock^ := Clock^ or (LongWord(1) shl CLOCK_BIT);
  LastDivisor := ADivisor;
  Reg(CFG)^ := 0;                      { off while it is set up }
  Reg(OSR)^ := 15;                     { 16 samples a bit }
  if ADivisor > 0 then
    Reg(BRG)^ := ADivisor - 1
  else
    Reg(BRG)^ := 0;
  Reg(INTENCLR)^ := $FFFFFFFF;
  Reg(CFG)^ := $05;                    { on, 8 bits, no parity, 1 stop bit }
end;

{ Waits until the transmitter takes a byte. The simulator script of this
  library (LPC15xxUSART.sim.txt) acts on the line that reads the status: keep
  them in step. }
procedure UART_SendByte(Value: Byte);
var
  Status: LongWord;
begin
  repeat
    Status := Reg(STAT)^;
  until (Status and STAT_TXRDY) <> 0;
  Reg(TXDAT)^ := Value;
end;

{ Waits for a byte; the simulator script acts on the status line too. }
function UART_ReadByte(): Byte;
var
  Status: LongWord;
begin
  repeat
    Status := Reg(STAT)^;
  until (Status and STAT_RXRDY) <> 0;
  UART_ReadByte := Byte(Reg(RXDAT)^);
end;

function UART_DataReady(): Boolean;
begin
  UART_DataReady := (Reg(STAT)^ and STAT_RXRDY) <> 0;
end;

procedure UART_InterruptHandler();
var
  Dummy: LongWord;
begin
  Dummy := Reg(INTSTAT)^;
  Reg(STAT)^ := $FFFFFFFF;             { clears the flags that clear by writing 1 }
  if Dummy = 0 then
    ;
end;

procedure TUARTPort.Start(ADivisor: LongWord);
begin
  UART_Init(ADivisor);
end;

procedure TUARTPort.Stop();
begin
  Reg(INTENCLR)^ := $FFFFFFFF;
  Reg(CFG)^ := 0;
end;

function TUARTPort.Divisor(): LongWord;
begin
  Divisor := LastDivisor;
end;

end.
