property P read F; protected read
{ a
b }
asm nop end; x<'y'#13$ff (* c *) //d
