unit D;
{$mode objfpc}{$macro on}{$define mp := packed}{$define self := self x}
interface
type
  TH = class helper(TObject) for TObject
  protected type TI = Integer; const K = 1; var F: TI; class var G: TI;
  public property Bits[X: Word; Y: Word]: Boolean read GetBits; default; deprecated 'x';
    function P: specialize TArray<Integer>.TEnum; virtual;
  end;
  TB = type helper for Byte end;
  TR = mp record case Integer of 0: (IS: Byte); 1: (b: array[0..1] of Byte) end;
  TP = procedure(x: Byte) is nested;
  generic TL<T>=class end;
{ a { b } c }
(* a (* b *) c *)
procedure E; [external name 'E'];
implementation
procedure A; assembler; asm @End: nop end;
end;
junk here;
procedure B(x: Byte;
begin
  self
