unit counter;

interface

function NextTick(Value: longword): longword;

implementation

var
  Step: longword = 3;

function NextTick(Value: longword): longword;
begin
  NextTick := Value + Step;
end;

end.
