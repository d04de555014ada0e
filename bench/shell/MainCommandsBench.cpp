// The main window's commands, offscreen on a temporary program folder:
// CommandEnabled over every command from one snapshot, a whole idle pass of
// the window (snapshot per rule, every rule) with a project open, and
// opening a project whose per-user file reopens 20 units, from the command
// to the last tab painted. Targets: an idle pass under 1 ms, the opening
// under 500 ms.

#include "bench/support/BenchMainWindow.h"
#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "shell/main/ApplicationContext.h"
#include "shell/commands/CommandEnabled.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/commands/MainCommands.h"
#include "shell/main/MainUnit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace velmora;

namespace {

// Blink with 20 units, reopened from its per-user file.
struct TWindow : bench::TBenchMainWindow {
    TWindow()
    {
        form->OpenEmbeddedProjects(false, project);
        for (int i = 1; i <= 20; ++i) {
            QByteArray unit = "unit Unit" + QByteArray::number(i) + ";\r\n\r\ninterface\r\n\r\nimplementation\r\n\r\n";
            for (int line = 0; line < 200; ++line)
                unit += "procedure P" + QByteArray::number(line) + ";\r\nbegin\r\nend;\r\n";
            unit += "end.\r\n";
            const QString file = home.filePath(QStringLiteral("work/Unit%1.tps").arg(i));
            bench::writeFile(file, unit);
            shell::DocumentManager()->OpenSource(file);
        }
        form->CloseEmbeddedProjects();
    }
};

TWindow &window()
{
    return bench::sharedFixture<TWindow>();
}

void BM_CommandEnabledEveryCommand(benchmark::State &state)
{
    shell::TCommandState s;
    s.GroupOpened = true;
    s.ProjectCount = 2;
    s.HasCurrentProject = true;
    s.HasSourceEditorTab = true;
    s.ActiveDocumentClass = 1;
    s.ActiveSourceKind = 3;
    s.HardwareBackEnd = true;
    for (auto _ : state) {
        int enabled = 0;
        for (int i = 0; i < int(shell::TMainCommand::Count); ++i)
            enabled += shell::CommandEnabled(shell::TMainCommand(i), s);
        benchmark::DoNotOptimize(enabled);
        s.SessionRunning = !s.SessionRunning;
    }
}
BENCHMARK(BM_CommandEnabledEveryCommand)->Unit(benchmark::kMicrosecond);

// What the window's updater does for these commands on each idle pass.
void BM_IdlePassWithAProjectOpen(benchmark::State &state)
{
    TWindow &w = window();
    w.form->OpenEmbeddedProjects(false, w.project);
    for (auto _ : state) {
        int enabled = 0;
        for (int i = 0; i < int(shell::TMainCommand::Count); ++i)
            enabled += shell::CommandEnabled(shell::TMainCommand(i), shell::CurrentCommandState(w.form.get()));
        benchmark::DoNotOptimize(enabled);
    }
    w.form->CloseEmbeddedProjects();
}
BENCHMARK(BM_IdlePassWithAProjectOpen)->Unit(benchmark::kMicrosecond);

void BM_OpenProjectReopening20Files(benchmark::State &state)
{
    TWindow &w = window();
    for (auto _ : state) {
        w.form->OpenEmbeddedProjects(false, w.project);
        w.form->repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        if (shell::DocumentManager()->DocumentCount() != 21)
            state.SkipWithError("the 20 units did not reopen");
        w.form->CloseEmbeddedProjects();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenProjectReopening20Files)->Unit(benchmark::kMillisecond);

} // namespace
