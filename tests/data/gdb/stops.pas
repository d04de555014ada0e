program Stops;

{ A small program to stop in: a routine with a local variable, a loop that
  waits for a status bit, and globals to display. }

var
  Counter: LongInt;
  Status: LongWord absolute $40004000;

procedure Bump(Step: LongInt);
var
  Twice: LongInt;
begin
  Twice := Step * 2;
  Counter := Counter + Twice;
end;

procedure WaitReady;
begin
  while (Status and 1) = 0 do
    ;
end;

begin
  Counter := 0;
  Bump(1);
  Bump(2);
  WaitReady;
  Counter := Counter + 100;
end.
