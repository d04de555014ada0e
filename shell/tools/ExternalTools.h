#pragma once

// The user's external tools (Tools.xml): ribbon buttons of the "External
// Tools" group or items at the end of the editor's context menu, started
// without a shell with their parameter line's macros expanded.

#include "core/settings/ToolsSettings.h"

#include <QAction>
#include <QKeySequence>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmora::shell {

class TMainForm;

// What the macros stand for; a macro whose source is missing stays as it is.
struct TToolMacroContext {
    bool HasProject = false;
    QString HexFile, ProjectFile, ProgramFile, Clock, Device;
    bool HasEditor = false;
    QString UnitFile, UnitCode, Selection;
};
// The current project's and active editor's values.
TToolMacroContext CurrentToolMacroContext();

// The macros replaced in one pass: a replacement is never scanned again.
QString ExpandToolMacros(const QString &text, const TToolMacroContext &context);
// The words of a parameter line as a POSIX shell splits them, with nothing
// expanded or substituted: blanks separate words; '...' keeps its text as
// written; "..." too, but for a backslash before $ ` " \ or a line break;
// outside quotes a backslash keeps the next character. A quote left open
// gives no words and the reason in `error`.
QStringList SplitToolParameters(const QString &line, QString *error = nullptr);
// The parameter line split into words first, then each word's macros
// replaced: a selection with blanks or quotes stays inside its word. An
// unterminated quote gives no arguments and the reason in `error`.
QStringList ExpandToolArguments(const QString &params, const TToolMacroContext &context,
                                QString *error = nullptr);

// A ribbon tool or an editor-menu tool.
class TToolAction : public QAction
{
    Q_OBJECT
public:
    using QAction::QAction;
    QString ToolName;
    QString ToolPath;
    QString Parameters;
    bool MenuItem = false;
};

// Starts the tool with its standard input and output closed. A parameter
// line that does not split, a tool that cannot start, and one that ends with
// another code than 0 or by a signal give a Messages row (a failure, which
// shows the list) with the tool's name, what happened and the last lines of
// its standard error. The starter can be replaced (tests).
bool LaunchTool(const TToolAction &tool);
using TToolStarter = std::function<bool(const QString &program, const QStringList &arguments)>;
void setToolStarter(TToolStarter starter);

// Why a tool cannot take that shortcut, "" when it can: a single key that
// types text, or a key that a command of the main window or one of `others`
// (the other tools) holds; two holders would silence both.
QString ToolShortcutRefusal(const QKeySequence &shortcut, const QList<core::TToolObject> &others);

// Builds the tools of Tools.xml (beside the program unless told), after
// removing those of the previous load. A tool whose shortcut is refused
// comes without it, and a Messages row says why.
void LoadTools(TMainForm *form, const QString &fileName = QString());
void RemoveTools(TMainForm *form);
// The tools of the last load.
QList<TToolAction *> LoadedTools();

} // namespace velmora::shell
