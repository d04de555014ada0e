#pragma once

// The main window's commands that create, open, save and close projects and
// files, that build, debug and flash the current project, and the gutter
// menu over a breakpoint. Each connects to its ribbon action; the enabling
// rules of all of them are CommandEnabled's (InstallCommandRules).

#include "shell/commands/CommandEnabled.h"

#include <QString>

#include <functional>

class QWidget;

namespace velmora::shell {

class TMainForm;

void InstallOpenCommands(TMainForm *form);
void InstallBuildCommands(TMainForm *form);
// The debug session commands (F8, Simulator, Hard Debug, Stop, the step
// commands), the selected hardware back end and the label naming the
// active one.
void InstallDebugCommands(TMainForm *form);
// New Unit, Add existing Project, the save commands.
void InstallFileCommands(TMainForm *form);
// The four flash commands and the gutter menu over a breakpoint.
void InstallFlashCommands(TMainForm *form);
void InstallBreakpointMenu(TMainForm *form);
// Every command of CommandEnabled gets its rule (after the other installs:
// a rule given here replaces an earlier one).
void InstallCommandRules(TMainForm *form);

// The state the rules read, taken from the program's objects now.
TCommandState CurrentCommandState(const TMainForm *form);
// A build, a flash operation or a project operation is under way.
bool MainCommandsBusy(const TMainForm *form);

// Open and save file names are asked through one chooser. The filter is
// stored as "Caption (*.ext)|*.ext|..."; `folder` is where the dialog
// starts and `fileName` the name it proposes (save). False when cancelled.
struct TFileRequest {
    bool save = false;
    QString filter;
    QString defaultExt;
    QString folder;
    QString fileName;
    // A save dialog asks before replacing an existing file.
    bool confirmOverwrite = true;
};
using TFileChooser = std::function<bool(const TFileRequest &request, QString &chosen)>;
// Installs a chooser (an empty one restores the file dialogs).
void setFileChooser(TFileChooser chooser);
bool chooseFile(QWidget *parent, const TFileRequest &request, QString &chosen);

} // namespace velmora::shell
