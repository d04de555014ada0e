{ found only as settings.tps: no .inc, .pp or .pas of that name }
const
  InitialTicks = 7;
