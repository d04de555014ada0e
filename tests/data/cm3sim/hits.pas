program Hits;

{ A routine called 2000 times, then one to stop at: a breakpoint in Hit with
  an ignore count. }

var
  Count: LongWord;
  j: LongWord;

procedure Hit;
begin
  Count := Count + 1;
end;

procedure Done;
begin
  Count := Count;
end;

begin
  Count := 0;
  for j := 1 to 2000 do
    Hit;
  Done;
  while True do
    ;
end.
