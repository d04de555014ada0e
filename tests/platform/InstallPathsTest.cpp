/*
 * Checks that the program folder comes from the test's install tree, then from VELMORA_HOME, and
 * without either from the executable's own folder.
 */
#include "platform/InstallPaths.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace velmora;

TEST(InstallPaths, OverrideAndEnvironmentChooseTheProgramFolder)
{
    {
        test::TempInstallTree tree;
        EXPECT_EQ(platform::programDir(), QDir::cleanPath(tree.path()));
        // Stored paths may carry either separator.
        EXPECT_EQ(platform::programPath(QStringLiteral("McuDefs\\LPC1768.def")),
                  QDir::cleanPath(tree.path()) + QStringLiteral("/McuDefs/LPC1768.def"));
    }
    qputenv("VELMORA_HOME", "/tmp/velmora-home-test");
    EXPECT_EQ(platform::programDir(), QStringLiteral("/tmp/velmora-home-test"));
    qunsetenv("VELMORA_HOME");
    // The answer follows the variable's removal at once, so no earlier result may be kept.
    EXPECT_EQ(platform::programDir(), QCoreApplication::applicationDirPath());
}
