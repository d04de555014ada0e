unit Motors;

interface

type
  TMotor = class(TObject)
  private
    FSpeed: Integer;
  public
    procedure Start;
    function Speed: Integer;
  end;

procedure Reset;

implementation

{ TMotor }

procedure TMotor.START;
begin
  // start the motor
  FSpeed := 1;
  if FSpeed > 0 then
  begin
    FSpeed := 2;
  end;
end;

function TMotor.Speed: Integer;
begin
  Result := FSpeed;
end;

procedure Reset;
begin
end;

end.
