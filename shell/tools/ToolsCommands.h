#pragma once

namespace velmora::shell {

class TMainForm;

// The Tools page's windows: "UART Terminal", "TCP / IP Terminal",
// "ASCII Chart" and "Converter". The serial terminal, the chart and the
// converter exist once (a click brings the open one to the front); every
// click on the TCP/IP terminal opens a further window.
void InstallToolsCommands(TMainForm *form);

} // namespace velmora::shell
