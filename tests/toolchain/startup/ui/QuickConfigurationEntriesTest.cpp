// The quick configuration window as the project commands reach it: opening a
// project shows its start-up properties, closing empties the window, and a
// destroyed window leaves no entry behind.

#include "core/project/ProjectDefinitionUnit.h"
#include "core/project/ui/ProjectToolWindows.h"
#include "tests/support/TestSupport.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/startup/ui/QuickDeviceStartupConfigurationUnit.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::toolchain;

TEST(QuickConfigurationEntries, ProjectCommandsFillAndEmptyTheWindow)
{
    test::TempInstallTree tree;
    test::writeFile(tree.file(QStringLiteral("McuDefs/LPC1768.def")),
                    qCompress(test::readFile(test::dataPath(QStringLiteral("startup/LPC1768.def.txt")))).mid(4));
    core::setProjectPlatformFactory(CreateARMPlatform);
    struct Unregister {
        ~Unregister()
        {
            core::setProjectPlatformFactory({});
            core::projectToolWindows() = core::TProjectToolWindows();
        }
    } unregister;

    core::TIDEProject project;
    project.Clear();
    project.SetDevice(QStringLiteral("LPC1768"));
    TARMPlatform *platform = TARMPlatform::of(&project);
    ASSERT_NE(platform, nullptr);

    auto form = std::make_unique<ui::TQuickDeviceStartupConfigurationForm>();
    ui::ConnectToProjectCommands(form.get());
    core::TProjectToolWindows &entries = core::projectToolWindows();

    core::callToolWindow(entries.LoadQuickConfiguration, &project);
    EXPECT_EQ(form->properties(), &platform->Properties());
    EXPECT_TRUE(form->CrystalEdit()->isEnabled());
    EXPECT_FALSE(form->CrystalEdit()->text().isEmpty());

    core::callToolWindow(entries.ClearQuickConfiguration);
    EXPECT_EQ(form->properties(), nullptr);
    EXPECT_TRUE(form->CrystalEdit()->text().isEmpty());

    form.reset();
    EXPECT_FALSE(entries.LoadQuickConfiguration);
    EXPECT_FALSE(entries.ClearQuickConfiguration);
    core::callToolWindow(entries.LoadQuickConfiguration, &project); // nothing left to call
}
