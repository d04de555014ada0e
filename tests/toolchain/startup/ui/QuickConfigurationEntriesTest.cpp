// The quick configuration window as the project commands reach it: opening a
// project shows its start-up properties, closing empties the window, and a
// destroyed window leaves no entry behind.

#include "core/project/ProjectDefinitionUnit.h"
#include "core/project/ui/ProjectOptionsUnit.h"
#include "core/project/ui/ProjectToolWindows.h"
#include "tests/support/TestSupport.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/startup/ui/DevicePropertiesViewUtils.h"
#include "toolchain/startup/ui/QuickDeviceStartupConfigurationUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>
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

    // Project Options: the SysInit unit in manual management locks the
    // window and says why; back to automatic it can be edited again.
    core::setCurrentProject(&project);
    const QString hint = QStringLiteral("SysInit unit is in manual management mode.\r\nYou can't change any value.");
    for (const bool manual : {true, false}) {
        SCOPED_TRACE(manual);
        core::TProjectOptionsForm options;
        options.LoadFrom(&project);
        EXPECT_NE(options.ManualSysInitBox()->isChecked(), manual);
        QTest::mouseClick(options.ManualSysInitBox(), Qt::LeftButton);
        EXPECT_EQ(options.ManualSysInitBox()->isChecked(), manual);
        core::ApplyProjectOptions(options, &project, false);
        EXPECT_EQ(project.ManualSysInit(), manual);
        EXPECT_EQ(form->CrystalEdit()->isEnabled(), !manual);
        EXPECT_EQ(form->list()->isEnabled(), !manual);
        // Typing into the crystal changes nothing while locked.
        form->show();
        form->CrystalEdit()->setFocus();
        const QString crystal = platform->Properties().Crystal.Value;
        QTest::keyClicks(form->CrystalEdit(), QStringLiteral("120000009"));
        if (manual)
            EXPECT_EQ(platform->Properties().Crystal.Value, crystal);
        // The hint under the mouse over the crystal edit.
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), form->CrystalEdit()->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(form->CrystalEdit(), &help);
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), manual ? hint : QString());
        QToolTip::hideText();
    }
    core::setCurrentProject(nullptr);

    core::callToolWindow(entries.ClearQuickConfiguration);
    EXPECT_EQ(form->properties(), nullptr);
    EXPECT_TRUE(form->CrystalEdit()->text().isEmpty());

    form.reset();
    EXPECT_FALSE(entries.LoadQuickConfiguration);
    EXPECT_FALSE(entries.ClearQuickConfiguration);
    EXPECT_FALSE(entries.SetQuickConfigurationManualMode);
    core::callToolWindow(entries.LoadQuickConfiguration, &project); // nothing left to call
}
