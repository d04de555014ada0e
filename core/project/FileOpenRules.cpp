/*
 * Picks the action that opens a file from the ending of its name, by a search through a fixed
 * table; a name that matches no row is ignored.
 */
#include "core/project/FileOpenRules.h"

#include <QFileInfo>

namespace velmora::core {

TDropAction DropActionForFile(const QString &fileName)
{
    // The folder is cut off first, so a dot in it cannot pass for an extension: "/a.b/readme" has
    // none and is ignored.
    const QString name = QFileInfo(fileName).fileName();
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    if (dot < 0)
        return TDropAction::Ignore;
    // The extension keeps its dot, as the rows do: "Main.Test.PAS" gives ".pas".
    const QString ext = name.mid(dot).toLower();
    static const struct {
        const char *ext;
        TDropAction action;
    } table[] = {
        {".tps", TDropAction::SourceFile},   {".pp", TDropAction::SourceFile},
        {".pas", TDropAction::SourceFile},   {".inc", TDropAction::IncludeFile},
        {".pdf", TDropAction::ShellOpen},    {".bmp", TDropAction::Image},
        {".jpg", TDropAction::Image},        {".png", TDropAction::Image},
        {".gif", TDropAction::Image},        {".html", TDropAction::WebPage},
        {".htm", TDropAction::WebPage},      {".txt", TDropAction::PlainText},
        {".rtf", TDropAction::RichText},     {".c", TDropAction::SourceViewer},
        {".cpp", TDropAction::SourceViewer}, {".h", TDropAction::SourceViewer},
        {".s", TDropAction::SourceViewer},   {".asm", TDropAction::SourceViewer},
        {".sysinit", TDropAction::SysInitFile},
    };
    for (const auto &row : table)
        if (ext == QLatin1String(row.ext))
            return row.action;
    return TDropAction::Ignore;
}

} // namespace velmora::core
