program Blink;

{ LPC1768 }

uses
  SysInit, GlobalTypes;

var
  Counter: LongWord;

procedure ToggleLed;
begin
  Counter := Counter + 1;
end;

begin
  SystemInitialization;
  while True do
    ToggleLed;
end.
