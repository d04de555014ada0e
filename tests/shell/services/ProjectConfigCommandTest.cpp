// The ribbon's "Startup Config" command: the start-up configuration window of
// the current project, disabled without one.

#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "shell/main/ApplicationContext.h"
#include "shell/main/MainUnit.h"
#include "tests/support/TestSupport.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/startup/ui/DevicePropertiesViewUtils.h"
#include "toolchain/startup/ui/DeviceStartupConfigurationUnit.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

// Writes a project for an LPC1768 to disk, opens it in the main form and follows one typed value
// from the configuration window into the project's platform properties. The action is read only
// after updateNow, first with no project open and then with one. The window is answered from a
// callback queued before the command is triggered, and the results are checked once trigger
// returns. Both blocks end before the context and the temporary tree do, so the form is gone
// first.
TEST(ProjectConfigCommand, OpensTheCurrentProjectsConfigurationWindow)
{
    test::TempInstallTree tree;
    auto context = std::make_unique<shell::TApplicationContext>();
    core::RecordingPrompter prompter;
    const QString file = tree.file(QStringLiteral("work/P.kvproj"));
    QDir().mkpath(tree.file(QStringLiteral("work")));
    {
        // The writing project has its own block, so it no longer exists when the form loads the
        // same file.
        core::TIDEProject project;
        project.Clear();
        project.SetDevice(QStringLiteral("LPC1768"));
        project.SaveToFile(file);
    }
    {
        shell::TMainForm form;
        QAction *config = form.action(QStringLiteral("ShowProjectConfigAction"));
        ASSERT_NE(config, nullptr);
        form.ActionUpdater()->updateNow();
        EXPECT_FALSE(config->isEnabled());

        form.OpenEmbeddedProjects(false, file);
        ASSERT_NE(core::CurrentProject(), nullptr);
        toolchain::TARMPlatform *platform = toolchain::TARMPlatform::of(core::CurrentProject());
        ASSERT_NE(platform, nullptr);
        form.ActionUpdater()->updateNow();
        ASSERT_TRUE(config->isEnabled());

        // The window answered: the PLL multiplier typed, then Ok.
        QString target;
        // Queued ahead of trigger, this runs once events are processed while the window is up. If
        // no such window is visible, target stays empty and the comparison after trigger fails.
        QTimer::singleShot(0, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *window = qobject_cast<toolchain::ui::TDeviceStartupConfigurationForm *>(w);
                if (!window || !window->isVisible())
                    continue;
                target = window->TargetLabel()->text();
                for (toolchain::ui::TListSubItem *item : window->lists().first()->rowModel()->subItems())
                    if (item->Data->Name == QLatin1String("PLLMUL")) {
                        auto *spin = qobject_cast<QSpinBox *>(window->lists().first()->editorOf(item, true));
                        ASSERT_NE(spin, nullptr);
                        // Emptied first, because the typed digits would otherwise join the number
                        // already shown instead of replacing it.
                        spin->clear();
                        QTest::keyClicks(spin, QStringLiteral("25"));
                    }
                window->lists().first()->setCurrentIndex(QModelIndex()); // leaves the edit
                window->OkButton()->click();
            }
        });
        config->trigger();
        EXPECT_EQ(target, QStringLiteral("Target :  LPC1768"));
        // The platform pointer was taken before the window opened, so this reads the open
        // project's own properties, not a reloaded copy.
        EXPECT_EQ(toolchain::TDeviceStartupProperties::FindField(platform->Properties().MainClockPage,
                                                                 QStringLiteral("PLLMUL"))
                      ->Value,
                  QStringLiteral("25"));
        form.CloseEmbeddedProjects();
    }
}
