procedure p; assembler;
asm
  mov r0, r1 { c
 end }
end;
{(*}
 x
{*)}
if a // {x} *)
then b; // t
