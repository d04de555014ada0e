unit U;
interface
{$IFDEF LPC1768}uses A;{$ENDIF}
type T = record case b: Byte of 0: (x: Word); end;
procedure P(const a: Integer; var b: string);
implementation
procedure P(const a: Integer; var b: string);
begin
  case a of 1: ; end;
end;
end.
