program Polling;

{ Runs on the simulator: two calls that count, a loop polling a status
  register until the debugger sets its bit, and a last routine to stop at. }

var
  Counter: LongInt;
  Status: LongWord absolute $40004000;

procedure BumpCounter;
begin
  Counter := Counter + 1;
end;

procedure WaitReady;
begin
  while (Status and 1) = 0 do
    ;
end;

procedure Finished;
begin
end;

begin
  Counter := 0;
  BumpCounter;
  BumpCounter;
  WaitReady;
  Counter := Counter + 100;
  Finished;
end.
