UNIT Shapes;

INTERFACE

USES Classes;

TYPE
TShape = CLASS(TObject)
PRIVATE
FWidth: Integer;
PUBLIC
PROCEDURE Draw; VIRTUAL;
PROPERTY Width: Integer READ FWidth WRITE FWidth;
END;

FUNCTION Area(W, H: Integer): Integer;

IMPLEMENTATION

PROCEDURE TShape.Draw;
BEGIN
END;

FUNCTION Area(W, H: Integer): Integer;
VAR
Total: Integer;
FUNCTION Twice(N: Integer): Integer;
BEGIN
Twice := N * 2;
END;
BEGIN
Total := 0;
FOR W := 1 TO H DO
Total := Total + Twice(W);
Area := Total;
END;

END.
