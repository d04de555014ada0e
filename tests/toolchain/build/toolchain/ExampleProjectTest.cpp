// The example project the installation ships in Examples/ (the welcome page's
// "Open example folder") builds into a HEX file with the real tool chain.

#include "core/project/ProjectDefinitionUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolchainTree.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/build/CompilerWindowUnit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::toolchain;

TEST(ExampleProject, ShippedBlinkyBuilds)
{
    test::ToolchainTree programTree;
    test::ToolchainModels models;
    const QString shipped = QStringLiteral(VELMORA_INSTALL_TREE "/Examples/Blinky");
    ASSERT_TRUE(QFileInfo(shipped + "/Blinky.kvproj").isFile()) << "the build installs Examples/";
    // A copy, as a user would open it from the folder.
    QTemporaryDir dir;
    const QString folder = QDir::cleanPath(dir.path()) + "/Blinky/";
    QDir().mkpath(folder);
    for (const char *name : {"Blinky.kvproj", "Blinky.cfg", "Blinky.tps"})
        ASSERT_TRUE(QFile::copy(shipped + '/' + name, folder + name));

    core::TIDEProject project;
    project.LoadFromFile(folder + "Blinky.kvproj");
    EXPECT_EQ(project.Device(), "LPC1768");
    TBuildJob job(&project);
    const bool ok = job.BuildProject(bmRelease);
    ASSERT_TRUE(ok) << job.outputLines().join('\n').toStdString();
    EXPECT_GT(QFileInfo(folder + "Blinky.hex").size(), 1000);
    EXPECT_EQ(models.messages.rows().last().Text, "Blinky.kvproj was compiled successfully !");
}
