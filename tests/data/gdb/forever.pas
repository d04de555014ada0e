program Forever;

{ A routine that never returns: "next" over its call goes on for ever. }

var
  Counter: LongInt;

procedure Spin;
begin
  while True do
    Counter := Counter + 1;
end;

begin
  Spin;
end.
