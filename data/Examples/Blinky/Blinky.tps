program Blinky;

// Blinks the LED on P1.18 of an LPC1768 board (or watch the pin in the
// simulator): the first program of the help page "Build your first
// application".

uses
  SysInit, LPC17xxGPIO;

const
  LED = 1 shl 18;

var
  Delay: LongWord;

begin
  GPIO_SetDir(GPIO_PORT1, LED, GPIO_OUTPUT);
  while True do
  begin
    GPIO_Toggle(GPIO_PORT1, LED);
    for Delay := 0 to 500000 do
      ;
  end;
end.
