program Spin;

{ A loop without end: Counter counts its rounds. }

var
  Counter: LongInt;

begin
  Counter := 0;
  while True do
    Counter := Counter + 1;
end.
