program Blink;
uses LPC1768, Gpio in 'gpio.tps';
var X: Integer;
begin
  X := 1;
end.
