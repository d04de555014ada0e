program plain;

const
  Message: array[0..4] of char = ('b', 'l', 'i', 'n', 'k');

var
  Total: longword = 11;
  Index: longword;

begin
  for Index := 0 to 4 do
    Total := Total + ord(Message[Index]);
end.
