// The library explorer, offscreen, on a scratch program folder holding an
// index and 30 library descriptions of 40 routines each (four sections of
// ten): LoadLibraries of all of them into an emptied tree, and one keystroke
// of the routine filter on that tree (the walk and the repaint of the view).
#include "bench/support/BenchMain.h"
#include "codetools/libraries/ui/LibraryExplorerForm.h"
#include "core/data/DataFile.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "platform/InstallPaths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <benchmark/benchmark.h>

using namespace velmora;
using namespace velmora::codetools::ui;

namespace {

constexpr int kLibraries = 30;
constexpr int kRoutines = 40;
// The same device name goes into the library targets, the index and the project, so the three
// agree on which device the libraries belong to.
const QString kDevice = QStringLiteral("LPC1768");

QByteArray description(int n)
{
    const QString id = QStringLiteral("LIB%1").arg(n);
    // n % 5 puts the 30 libraries into five tree groups of six: libraries 2, 7, 12, 17, 22 and 27
    // share Group2.
    QString t = QStringLiteral("object EmbeddedLibrary: TEmbeddedLibrary\n  ID = '%1'\n  Title = 'Library %2'\n"
                               "  TreeRoot = '\"Standard Peripheral Libraries\"\\Group%3'\n  UnitName = '%1'\n"
                               "  Description = 'Generated library number %2'\n  IsPublished = True\n"
                               "  Targets = <\n    item\n      Name = '%4'\n      Elements = <")
                    .arg(id)
                    .arg(n)
                    .arg(n % 5)
                    .arg(kDevice);
    // r % 7 == 6 holds for routines 6, 13, 20, 27 and 34, so five of the 40 are etIntFunc. Odd
    // libraries name their routines UART and even ones GPIO, which gives the filter texts below
    // two halves to tell apart.
    for (int r = 0; r < kRoutines; ++r)
        t += QStringLiteral("\n        item\n          ElementType = %1\n          Origin = 'Port'\n"
                            "          Name = '%2_Routine%3'\n          Visible = True\n"
                            "          SectionName = 'Section%4'\n        end")
                 .arg(r % 7 == 6 ? QStringLiteral("etIntFunc") : QStringLiteral("etStdFunc"))
                 .arg(n % 2 ? QStringLiteral("UART") : QStringLiteral("GPIO"))
                 .arg(r)
                 .arg(r / 10);
    t += QStringLiteral(">\n    end>\nend\n");
    // The first four bytes are the length that qCompress adds, and what remains is a plain zlib
    // stream.
    return qCompress(t.toLatin1()).mid(4);
}

// Members are destroyed in reverse order, so the form goes before the project it was given and
// before the folder is deleted.
struct Fixture {
    QTemporaryDir dir;
    core::TIDEProject project;
    TLibraryExplorerForm form;

    Fixture()
    {
        platform::setProgramDirOverride(dir.path());
        QDir().mkpath(dir.filePath(QStringLiteral("Libs")));
        core::TDataFile index(dir.filePath(QStringLiteral("Libs/libinfos.dat")));
        for (int n = 0; n < kLibraries; ++n) {
            const QString id = QStringLiteral("LIB%1").arg(n);
            index.WriteInteger(QStringLiteral("LIBRARY_TYPE"), id, 0);
            index.WriteInteger(kDevice, id, 1);
            // The file object ends with each pass of the loop, which flushes and closes the
            // library before the next one is written.
            QFile f(dir.filePath(QStringLiteral("Libs/%1.lib").arg(id)));
            f.open(QIODevice::WriteOnly);
            f.write(description(n));
        }
        project.Clear();
        project.SetDevice(kDevice);
        form.resize(400, 800);
        form.show();
        // Handles the events of the first show here, so that they do not fall into the first
        // measured pass.
        QCoreApplication::processEvents();
    }
};

Fixture &fixture()
{
    return velmora::bench::sharedFixture<Fixture>();
}

void BM_LoadLibraries(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // Emptying the tree is part of the measured time. Without it, later passes would load into
        // a tree that is already filled.
        f.form.ClearLibraries();
        f.form.LoadLibraries(&f.project);
    }
    int nodes = 0;
    for (auto *n : f.form.TreeView()->Tree().Items) {
        (void)n;
        ++nodes;
    }
    state.counters["nodes"] = nodes;
}
BENCHMARK(BM_LoadLibraries)->Unit(benchmark::kMillisecond);

void BM_FilterKeystroke(benchmark::State &state)
{
    Fixture &f = fixture();
    // The fixture may be shared with BM_LoadLibraries, so the tree is emptied and loaded again to
    // start from a known state.
    f.form.ClearLibraries();
    f.form.LoadLibraries(&f.project);
    f.form.FilterButton()->setChecked(true);
    const QString texts[] = {QStringLiteral("UART_R"), QStringLiteral("UART_Ro"), QStringLiteral("U"),
                             QStringLiteral("GPIO_Routine1")};
    int i = 0;
    for (auto _ : state) {
        // The four texts are taken in turn, and each differs from the one before it, also when the
        // cycle wraps round. QLineEdit does not signal a change when it is set to the text it
        // already holds, so a repeated text would measure nothing.
        f.form.SearchEdit()->setText(texts[i++ % 4]);
        // repaint() draws at once, while update() would leave the drawing to an event loop that
        // does not run here.
        f.form.TreeView()->repaint();
    }
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
