#pragma once

// Tools.xml: the user's external tools.

#include "core/settings/ApplicationSettings.h"

namespace velmora::core {

inline constexpr char kToolsFile[] = "Tools.xml";

// One external tool.
struct TToolObject {
    QString Name;     // caption
    QString FullPath; // program to start
    QString Params;   // command line; may hold the external-tool macros
    QString Shortcut; // shortcut text such as "Ctrl+Shift+T"; empty for none
    int Visibility = -1; // 0 a button of the ribbon's tools group, 1 an entry of the editor's pop-up menu

    bool operator==(const TToolObject &o) const
    {
        return Name == o.Name && FullPath == o.FullPath && Params == o.Params && Shortcut == o.Shortcut
            && Visibility == o.Visibility;
    }
};

// Reads TOOL_0 to TOOL_<Number-1> in index order, skipping the missing ones
// (by default the file beside the program). A missing or damaged file gives
// the tools it holds, possibly none; never raises for its content. What was
// wrong in it is logged and, when given, added to `faults`.
QList<TToolObject> LoadTools(const QString &fileName = QString(), QStringList *faults = nullptr);
// Writes Number and one TOOL_ element per tool, in list order.
void SaveTools(const QList<TToolObject> &tools, const QString &fileName = QString());

} // namespace velmora::core
