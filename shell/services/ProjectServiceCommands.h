#pragma once

// The main window's project service commands (project options, clean,
// backup) and the project manager's entries that open the same windows.

namespace velmora::shell {

class TMainForm;

void installProjectServiceCommands(TMainForm *form);

} // namespace velmora::shell
