program CountLoop;

{ The benchmark loop: a counter advanced N times, then a routine to stop at.
  By default the counter is a global in RAM (every turn loads and stores it);
  with -dREGISTERS it is a local the compiler keeps in a register (-O2). }

const
{$ifdef REGISTERS}
  N = 200000000;
{$else}
  N = 40000000;
{$endif}

var
  Counter: LongWord;
  i: LongWord;

procedure Done;
begin
  Counter := Counter;
end;

{$ifdef REGISTERS}
function CountUp: LongWord;
var
  k, c: LongWord;
begin
  c := 0;
  for k := 1 to N do
    c := c + 1;
  CountUp := c;
end;
{$endif}

begin
  Counter := 0;
{$ifdef REGISTERS}
  Counter := CountUp;
{$else}
  for i := 1 to N do
    Counter := Counter + 1;
{$endif}
  Done;
  while True do
    ;
end.
