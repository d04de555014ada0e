{
  The UART of the SAM3S at $400E0600: 8 data bits, no parity, one
  stop bit. The divisor is the peripheral clock divided by 16 times the baud
  rate; the start-up configuration gives the UART its clock, and the program
  gives the UART its pins. UART_Init also powers the UART (PMC_PCER0 bit 8 (UART0)).
}
unit SAM3SUART;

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
  UART_BASE = $400E0600;
  CLOCK_REGISTER = $400E0410;
  CLOCK_BIT = 8;
  CR = $00; MR = $04; IDR = $0C; SR = $14; RHR = $18; THR = $1C; BRGR = $20;
  CR_RSTRX = $04; CR_RSTTX = $08; CR_RXEN = $10; CR_TXEN = $40; CR_RSTSTA = $100;
  MR_PAR_NO = $800;
  SR_RXRDY = $01; { a byte was received }
  SR_TXRDY = $02; { the transmitter takes a byte }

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
  Reg(CR)^ := CR_RSTRX or CR_RSTTX;   { reset and off }
  Reg(IDR)^ := $FFFFFFFF;
  Reg(MR)^ := MR_PAR_NO;               { no parity, normal mode }
  Reg(BRGR)^ := ADivisor and $FFFF;
  Reg(CR)^ := CR_RXEN or CR_TXEN;
end;

{ Waits until the transmitter takes a byte. The simulator script of this
  library (SAM3SUART.sim.txt) acts on the line that reads the status: keep
  them in step. }
procedure UART_SendByte(Value: Byte);
var
  Status: LongWord;
begin
  repeat
    Status := Reg(SR)^;
  until (Status and SR_TXRDY) <> 0;
  Reg(THR)^ := Value;
end;

{ Waits for a byte; the simulator script acts on the status line too. }
function UART_ReadByte(): Byte;
var
  Status: LongWord;
begin
  repeat
    Status := Reg(SR)^;
  until (Status and SR_RXRDY) <> 0;
  UART_ReadByte := Byte(Reg(RHR)^);
end;

function UART_DataReady(): Boolean;
begin
  UART_DataReady := (Reg(SR)^ and SR_RXRDY) <> 0;
end;

procedure UART_InterruptHandler();
var
  Dummy: LongWord;
begin
  Dummy := Reg(SR)^;
  Reg(CR)^ := CR_RSTSTA;               { clears the error flags }
  if Dummy = 0 then
    ;
end;

procedure TUARTPort.Start(ADivisor: LongWord);
begin
  UART_Init(ADivisor);
end;

procedure TUARTPort.Stop();
begin
  Reg(IDR)^ := $FFFFFFFF;
  Reg(CR)^ := CR_RSTRX or CR_RSTTX;
end;

function TUARTPort.Divisor(): LongWord;
begin
  Divisor := LastDivisor;
end;

end.
