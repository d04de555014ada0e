unit GlobalTypes;

{ Types shared by a project's program, its units and the peripheral
  libraries: every new program uses this unit beside SysInit. }

interface

type
  { A bit position in a 32-bit peripheral register. }
  TBitNumber = 0..31;

  { The level of a pin or a flag. }
  TBitLevel = (blLow, blHigh);

  { Access to a 32-bit peripheral register by address. }
  PRegister32 = ^LongWord;

implementation

end.
