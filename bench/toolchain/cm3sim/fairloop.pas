program FairLoop;

{ Counting loops without literal loads: the loop reads no constant from its
  own code page, and the routine stopped at after it (Done) lies on another
  1 KiB page. Hit is the line a breakpoint hit many times sits on.
  By default the counter is reached through a pointer (a load and a store
  each turn); with -dREGISTERS it is a local kept in a register at -O2. }

const
{$ifdef REGISTERS}
  N = $10000000;
{$else}
  N = $8000000;
{$endif}

var
  Counter: LongWord;
  Hits: LongWord;

function CountUp: LongWord;
var
  k, c: LongWord;
{$ifndef REGISTERS}
  p: ^LongWord;
{$endif}
begin
  c := 0;
{$ifdef REGISTERS}
  for k := 1 to N do
    c := c + 1;
{$else}
  p := @c;
  for k := 1 to N do
    p^ := p^ + 1;
{$endif}
  CountUp := c;
end;

procedure Hit;
begin
  Hits := Hits + 1;
end;

{ Never runs: its code (the same rounds over again) only pushes Done onto
  another 1 KiB page at both levels. }
procedure Filler(a, b: LongWord);
var
  t: array[0..63] of LongWord;
  i: LongWord;
begin
  for i := 0 to 63 do t[i] := a * i + b;
  for i := 0 to 63 do t[i] := t[i] xor (t[(i + 1) and 63] shl 3) xor (t[(i + 7) and 63] shr 5);
  for i := 0 to 63 do t[i] := t[i] + t[(i + 3) and 63] * t[(i + 11) and 63] - t[(i + 13) and 63];
  for i := 0 to 63 do t[i] := t[i] xor (t[(i + 5) and 63] shl 7) xor (t[(i + 9) and 63] shr 2);
  for i := 0 to 63 do t[i] := t[i] + t[(i + 17) and 63] * t[(i + 19) and 63] - t[(i + 23) and 63];
  for i := 0 to 63 do t[i] := t[i] xor (t[(i + 29) and 63] shl 1) xor (t[(i + 31) and 63] shr 4);
  for i := 0 to 63 do t[i] := t[i] + t[(i + 37) and 63] * t[(i + 41) and 63] - t[(i + 43) and 63];
  for i := 0 to 63 do t[i] := t[i] xor (t[(i + 47) and 63] shl 6) xor (t[(i + 53) and 63] shr 3);
  for i := 0 to 63 do t[i] := t[i] + t[(i + 59) and 63] * t[(i + 61) and 63] - t[(i + 2) and 63];
  for i := 0 to 63 do t[i] := t[i] xor (t[(i + 4) and 63] shl 2) xor (t[(i + 6) and 63] shr 1);
  for i := 0 to 63 do t[i] := t[i] xor (t[(i + 1) and 63] shl 3) xor (t[(i + 7) and 63] shr 5);
  for i := 0 to 63 do t[i] := t[i] + t[(i + 3) and 63] * t[(i + 11) and 63] - t[(i + 13) and 63];
  for i := 0 to 63 do t[i] := t[i] xor (t[(i + 5) and 63] shl 7) xor (t[(i + 9) and 63] shr 2);
  for i := 0 to 63 do t[i] := t[i] + t[(i + 17) and 63] * t[(i + 19) and 63] - t[(i + 23) and 63];
  for i := 0 to 63 do t[i] := t[i] xor (t[(i + 29) and 63] shl 1) xor (t[(i + 31) and 63] shr 4);
  for i := 0 to 63 do t[i] := t[i] + t[(i + 37) and 63] * t[(i + 41) and 63] - t[(i + 43) and 63];
  for i := 0 to 63 do t[i] := t[i] xor (t[(i + 47) and 63] shl 6) xor (t[(i + 53) and 63] shr 3);
  for i := 0 to 63 do t[i] := t[i] + t[(i + 59) and 63] * t[(i + 61) and 63] - t[(i + 2) and 63];
  for i := 0 to 63 do t[i] := t[i] xor (t[(i + 4) and 63] shl 2) xor (t[(i + 6) and 63] shr 1);
  for i := 0 to 63 do t[i] := t[i] xor (t[(i + 1) and 63] shl 3) xor (t[(i + 7) and 63] shr 5);
  for i := 0 to 63 do t[i] := t[i] + t[(i + 3) and 63] * t[(i + 11) and 63] - t[(i + 13) and 63];
  for i := 0 to 63 do t[i] := t[i] xor (t[(i + 5) and 63] shl 7) xor (t[(i + 9) and 63] shr 2);
  for i := 0 to 63 do t[i] := t[i] + t[(i + 17) and 63] * t[(i + 19) and 63] - t[(i + 23) and 63];
  for i := 0 to 63 do t[i] := t[i] xor (t[(i + 29) and 63] shl 1) xor (t[(i + 31) and 63] shr 4);
  for i := 0 to 63 do t[i] := t[i] + t[(i + 37) and 63] * t[(i + 41) and 63] - t[(i + 43) and 63];
  for i := 0 to 63 do t[i] := t[i] xor (t[(i + 47) and 63] shl 6) xor (t[(i + 53) and 63] shr 3);
  for i := 0 to 63 do t[i] := t[i] + t[(i + 59) and 63] * t[(i + 61) and 63] - t[(i + 2) and 63];
  for i := 0 to 63 do t[i] := t[i] xor (t[(i + 4) and 63] shl 2) xor (t[(i + 6) and 63] shr 1);
  Counter := t[a and 63];
end;

procedure Done;
begin
  Counter := Counter;
end;

var
  j: LongWord;

begin
  Counter := 0;
  Hits := 0;
  if Counter = 1 then
    Filler(1, 2);
  for j := 1 to 2000 do
    Hit;
  Counter := CountUp;
  Done;
  while True do
    ;
end.
