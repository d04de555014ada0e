program blink;

uses counter;

{$I settings}

var
  Ticks: longword;

begin
  Ticks := InitialTicks;
  while true do
    Ticks := NextTick(Ticks);
end.
