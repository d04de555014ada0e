/*
 * Reads the shipped settings files with the real loaders, saves them again and compares the bytes,
 * so a hand edit with other spacing, order or escaping fails here.
 */
#include "core/settings/CodeAssistSettings.h"
#include "core/settings/EditorSettings.h"
#include "core/settings/ToolsSettings.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::core;
using test::readFile;

namespace {

// The path starts from a macro set at compile time, so it does not depend on the working
// directory.
QString shipped(const char *name)
{
    return QDir::cleanPath(QStringLiteral(VELMORA_TEST_DATA "/../../data/settings/") + QLatin1String(name));
}

} // namespace

TEST(ShippedSettings, FilesAreInTheWritersFormat)
{
    // Each shipped file reads without a complaint and is written back byte for byte.
    test::TempInstallTree tree;
    testing::internal::CaptureStderr();
    const TEditorSettings editor = LoadEditorSettings(shipped("EditorSettings.xml"));
    const QList<TToolObject> tools = LoadTools(shipped("Tools.xml"));
    const TCodeAssistSettings assist = LoadCodeAssist(shipped("CodeAssist.xml"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // The save functions get no path and write into the temporary tree, which leaves the shipped
    // files untouched.
    SaveEditorSettings(editor);
    SaveTools(tools);
    SaveCodeAssist(assist);
    for (const char *name : {"EditorSettings.xml", "Tools.xml", "CodeAssist.xml"})
        EXPECT_EQ(readFile(tree.file(QLatin1String(name))), readFile(shipped(name))) << name;
    EXPECT_FALSE(assist.AutoComplete.isEmpty());
    EXPECT_TRUE(editor.Attributes[hkKey].Bold);
}
