#pragma once

// The main-window debug tests' common ground: the Blink program they debug
// and a program folder of the test's own whose tool
// chain, containers, device definitions and resource library link to the
// installation tree the build made (settings and unpacked units stay in the
// test's folder).

#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "platform/InstallPaths.h"
#include "platform/ui/DockClient.h"
#include "shell/main/MainUnit.h"
#include "toolchain/breakpoints/ui/BreakpointViewerUnit.h"
#include "toolchain/messages/ui/CompilerMsgForm.h"
#include "toolchain/debug/ui/CoreRegisterUnit.h"
#include "toolchain/debug/ui/DebugWindowUnit.h"
#include "toolchain/debug/ui/DebugWindowsEntries.h"
#include "toolchain/debug/ui/RegisterViewerUnit.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolchainTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velmora::test {

inline const char kBlinkProgram[] = "program Blink;\r\n"          //  1
                                    "\r\n"                         //  2
                                    "uses\r\n"                     //  3
                                    "  SysInit;\r\n"               //  4
                                    "\r\n"                         //  5
                                    "var\r\n"                      //  6
                                    "  Counter: LongInt;\r\n"      //  7
                                    "\r\n"                         //  8
                                    "procedure Bump(Step: LongInt);\r\n" // 9
                                    "begin\r\n"                    // 10
                                    "  Counter := Counter + Step;\r\n" // 11
                                    "end;\r\n"                     // 12
                                    "\r\n"                         // 13
                                    "begin\r\n"                    // 14
                                    "  Counter := 0;\r\n"          // 15
                                    "  Bump(1);\r\n"               // 16
                                    "  Bump(2);\r\n"               // 17
                                    "  while True do\r\n"          // 18
                                    "    Bump(3);\r\n"             // 19
                                    "end.\r\n";                    // 20

class MainWindowSessionFixture : public ::testing::Test
{
protected:
    QTemporaryDir programDir;
    QTemporaryDir projectDir;
    core::RecordingPrompter prompter;

    void SetUp() override
    {
        const QString tree = QStringLiteral(VELMORA_INSTALL_TREE);
        const QString root = programDir.path() + QLatin1Char('/');
        for (const char *sub : {"Bin", "Libs", "McuDefs", "User"}) {
            QDir().mkpath(root + QLatin1String(sub));
            const QDir from(tree + QLatin1Char('/') + QLatin1String(sub));
            for (const QString &name : from.entryList(QDir::Files))
                if (!name.endsWith(QLatin1String(".ppu")) && !name.endsWith(QLatin1String(".o")))
                    QFile::link(from.filePath(name), root + QLatin1String(sub) + QLatin1Char('/') + name);
        }
        for (const char *file : {"libvexa.rcc", "EditorSettings.xml", "Tools.xml", "CodeAssist.xml"})
            QFile::copy(tree + QLatin1Char('/') + QLatin1String(file), root + QLatin1String(file));
        platform::setProgramDirOverride(programDir.path());
    }
    void TearDown() override { platform::setProgramDirOverride(QString()); }

    // Writes Blink.tps and an LPC1768 Blink.kvproj into `within` (ending in
    // '/'), the project folder unless given; returns the folder.
    QString writeBlinkProject(const QString &within = QString())
    {
        const QString folder = within.isEmpty() ? projectDir.path() + QLatin1Char('/') : within;
        test::writeFile(folder + QStringLiteral("Blink.tps"), kBlinkProgram);
        core::TIDEProject project;
        project.Clear();
        project.SetDevice(QStringLiteral("LPC1768"));
        project.SaveToFile(folder + QStringLiteral("Blink.kvproj"));
        return folder;
    }

    // The debug windows and the Messages list in their docks, as the
    // program's dock files put them (the debug windows loaded and emptied by
    // the project commands).
    static void registerDebugWindows()
    {
        using namespace toolchain::ui;
        const auto connected = [](auto *form) -> QWidget * {
            ConnectToProjectCommands(form);
            return form;
        };
        platform::ui::registerDockForm(QStringLiteral("DebugWindowForm"), [=](QWidget *p) { return connected(new TDebugWindowForm(p)); });
        platform::ui::registerDockForm(QStringLiteral("CoreRegisterForm"), [=](QWidget *p) { return connected(new TCoreRegisterForm(p)); });
        platform::ui::registerDockForm(QStringLiteral("BreakpointViewerForm"), [=](QWidget *p) { return connected(new TBreakpointViewerForm(p)); });
        platform::ui::registerDockForm(QStringLiteral("RegisterViewerForm"), [=](QWidget *p) { return connected(new TRegisterViewerForm(p)); });
        platform::ui::registerDockForm(QStringLiteral("CompilerMsgForm"), [](QWidget *p) -> QWidget * { return new TCompilerMsgForm(p); });
    }

    // The main window on the project `folder` + "Blink.kvproj", shown with
    // the build window hidden and F8 debugging (set after the window has
    // read the settings files); the project is open when it returns true.
    static bool showBlinkWindow(std::unique_ptr<shell::TMainForm> &form, const QString &folder, QSize size)
    {
        core::IDESettings()->ShowCompilerWindow = false;
        form = std::make_unique<shell::TMainForm>(folder + QStringLiteral("Blink.kvproj"));
        core::IDESettings()->DebuggerSettings.HardDebugPriority = true;
        form->resize(size);
        form->show();
        if (!waitFor([] { return core::CurrentProject() != nullptr; }, 5000))
            return false;
        // The debug windows these tests look into, made as their first show
        // makes them.
        for (const char *name : {"DebugWindowForm", "CoreRegisterForm", "BreakpointViewerForm", "RegisterViewerForm"})
            if (platform::ui::TDockClient *dock = form->dockClient(QLatin1String(name)))
                dock->ensureContent();
        return true;
    }
};

} // namespace velmora::test
