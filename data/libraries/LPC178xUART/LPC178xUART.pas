{
  The UART of the LPC177x/178x at $4000C000: 8 data bits, no parity, one
  stop bit. The divisor is the peripheral clock divided by 16 times the baud
  rate; the start-up configuration gives the UART its clock, and the program
  gives the UART its pins. UART_Init also powers the UART (PCONP bit 3 (PCUART0)).
}
unit LPC178xUART;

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
  UART_BASE = $4000C000;
  CLOCK_REGISTER = $400FC0C4;
  CLOCK_BIT = 3;
  RBR = $00; THR = $00; DLL = $00; DLM = $04; IER = $04;
  IIR = $08; FCR = $08; LCR = $0C; LSR = $14;
  LSR_RDR = $01;  { receiver data ready }
  LSR_THRE = $20; { transmit holding register empty }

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
  Reg(LCR)^ := $83;                    { 8 bits, no parity, 1 stop bit, divisor latch on }
  Reg(DLL)^ := ADivisor and $FF;
  Reg(DLM)^ := (ADivisor shr 8) and $FF;
  Reg(LCR)^ := $03;                    { divisor latch off }
  Reg(FCR)^ := $07;                    { FIFOs on and emptied }
  Reg(IER)^ := 0;
end;

{ Waits until the transmitter takes a byte. The simulator script of this
  library (LPC178xUART.sim.txt) acts on the line that reads the status: keep
  them in step. }
procedure UART_SendByte(Value: Byte);
var
  Status: LongWord;
begin
  repeat
    Status := Reg(LSR)^;
  until (Status and LSR_THRE) <> 0;
  Reg(THR)^ := Value;
end;

{ Waits for a byte; the simulator script acts on the status line too. }
function UART_ReadByte(): Byte;
var
  Status: LongWord;
begin
  repeat
    Status := Reg(LSR)^;
  until (Status and LSR_RDR) <> 0;
  UART_ReadByte := Byte(Reg(RBR)^);
end;

function UART_DataReady(): Boolean;
begin
  UART_DataReady := (Reg(LSR)^ and LSR_RDR) <> 0;
end;

procedure UART_InterruptHandler();
var
  Dummy: LongWord;
begin
  Dummy := Reg(IIR)^;
  Dummy := Reg(LSR)^;
  if Dummy = 0 then
    ;
end;

procedure TUARTPort.Start(ADivisor: LongWord);
begin
  UART_Init(ADivisor);
end;

procedure TUARTPort.Stop();
begin
  Reg(IER)^ := 0;
  Reg(FCR)^ := $06;
end;

function TUARTPort.Divisor(): LongWord;
begin
  Divisor := LastDivisor;
end;

end.
