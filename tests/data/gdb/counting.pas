program Counting;

{ A loop to stop in on conditions: Total sums the counter's values. }

var
  Counter: LongInt;
  Total: LongInt;

begin
  Counter := 0;
  Total := 0;
  while Counter < 300 do
  begin
    Counter := Counter + 1;
    Total := Total + Counter;
  end;
  Total := Total + 1;
end.
