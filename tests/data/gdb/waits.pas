program Waits;

{ A wait whose line is reached on every turn: the loop polls a status bit
  until it is set. }

var
  Status: LongWord absolute $40004000;

procedure WaitReady;
begin
  repeat
  until (Status and 1) <> 0;
end;

begin
  WaitReady;
  Status := 0;
end.
