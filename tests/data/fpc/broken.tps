program broken;

var
  Counter: longword;

function Twice: longword;
var
  Unset: longword;
begin
  Twice := Unset * 2;
end;

begin
  Countr := 1;
  Counter := 'x';
  Counter := Counter + Twice;
end.
