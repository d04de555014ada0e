program Demo;
type
  TVariant = record
    Kind: Byte;
    case Integer of
      0: (I: Integer);
      1: (B: Byte);
  end;
var i: Integer;
begin
  try
    repeat
      Inc(i);
    until i > 10;
    with Obj do Run;
    if i = 1 then
      if i = 2 then x
      else y
    else z;
  except
    on E: Exception do
      Halt(1);
  end;
  x := Compute(1,
    2);
end.
