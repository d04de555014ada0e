#pragma once

// "New Task" (the repository gallery and what each kind of item creates) and
// saving the active unit as a unit template.

namespace velmora::shell {

class TMainForm;

void installRepositoryCommands(TMainForm *form);
// Runs the template wizard and stores the active source document as a unit
// template; false when nothing was stored.
bool SaveCurrentUnitAsTemplate(TMainForm *form);

} // namespace velmora::shell
