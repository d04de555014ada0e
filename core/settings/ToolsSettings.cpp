/*
 * Loads and saves the list of external tools as numbered elements under one root, where a tool's
 * place in the list gives its element's index and Number tells the loader how many indices to try.
 */
#include "core/settings/ToolsSettings.h"

#include "platform/InstallPaths.h"

namespace velmora::core {

namespace {

QString pathOrDefault(const QString &fileName)
{
    return fileName.isEmpty() ? platform::programPath(QLatin1String(kToolsFile)) : fileName;
}

} // namespace

QList<TToolObject> LoadTools(const QString &fileName, QStringList *faults)
{
    const TSettingsReader r{QLatin1String(kToolsFile), faults};
    TXMLParser doc;
    r.load(doc, pathOrDefault(fileName));
    TXMLItem *root = doc.root();
    // Without a usable Number the count is 0.
    const int number = r.intValue(root, QStringLiteral("Number"), 0);

    QList<TToolObject> tools;
    const auto items = NumberedChildren(root, QStringLiteral("TOOL_"), 0, number);
    // Gaps close up: TOOL_0 and TOOL_2 become list entries 0 and 1, and the next save writes them
    // as TOOL_0 and TOOL_1.
    for (TXMLItem *item : items.values()) {
        TToolObject tool;
        tool.Name = r.value(item, QStringLiteral("Name"), QString());
        tool.FullPath = r.value(item, QStringLiteral("FullPath"), QString());
        tool.Params = r.value(item, QStringLiteral("Params"), QString());
        tool.Shortcut = r.value(item, QStringLiteral("Shortcut"), QString());
        // The fallback -1 equals the struct's default and is neither of the two places, 0 and 1.
        tool.Visibility = r.intValue(item, QStringLiteral("Visibility"), -1);
        tools.append(tool);
    }
    return tools;
}

void SaveTools(const QList<TToolObject> &tools, const QString &fileName)
{
    TXMLParser doc;
    TXMLItem *root = StartSettingsDocument(doc, QStringLiteral("TOOLS"));
    // Has to equal the number of elements written below, since LoadTools relies on it: three tools
    // give 3 and TOOL_0 to TOOL_2.
    AddSettingsInt(root, QStringLiteral("Number"), int(tools.size()));
    for (int k = 0; k < tools.size(); ++k) {
        const TToolObject &tool = tools.at(k);
        TXMLItem *item = AddXMLItem(QStringLiteral("TOOL_%1").arg(k), root);
        AddSettingsValue(item, QStringLiteral("Name"), tool.Name);
        AddSettingsValue(item, QStringLiteral("FullPath"), tool.FullPath);
        AddSettingsValue(item, QStringLiteral("Params"), tool.Params);
        AddSettingsValue(item, QStringLiteral("Shortcut"), tool.Shortcut);
        AddSettingsInt(item, QStringLiteral("Visibility"), tool.Visibility);
    }
    doc.SaveToFile(pathOrDefault(fileName));
}

} // namespace velmora::core
