/*
 * Times the listing of a large project folder, the window that shows it, a backup into a zip
 * archive and the reading of backup lists. Two scratch folders are filled on first use and kept
 * until the process ends: tree() holds many tiny files for the listing and the window, payload() a
 * few large ones for the archives. The backup and the external zip program pack the same 200
 * files, so their times and archive sizes can be compared. Both archives go to a folder beside the
 * sources, outside what is packed.
 */
#include "core/settings/ApplicationSettings.h"
#include "core/backup/BackupUtils.h"
#include "core/backup/CleanProjectUtils.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/backup/ui/CleanProjectUnit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

using namespace velmora::core;

namespace {

QTemporaryDir &tree()
{
    // The folder and the flag are static, so the files are created by the first call and later
    // calls return at once. The benchmarks call this ahead of their loops, which keeps the
    // creation out of the times.
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        // 20,000 files in 200 folders three levels deep.
        for (int d = 0; d < 200; ++d) {
            // d % 20 gives 20 folders m0 to m19 with ten subfolders each: d = 23 makes src/m3/n23.
            const QString folder = dir.path() + QStringLiteral("/src/m%1/n%2").arg(d % 20).arg(d);
            QDir().mkpath(folder);
            for (int f = 0; f < 100; ++f) {
                // Where f divides by 3 the file gets the extension o, otherwise pas. That makes 34
                // object files and 66 sources per folder.
                QFile file(folder + QStringLiteral("/unit%1.%2").arg(f).arg(f % 3 ? QStringLiteral("pas")
                                                                                 : QStringLiteral("o")));
                file.open(QIODevice::WriteOnly);
                file.write("x");
            }
        }
    }
    return dir;
}

QTemporaryDir &payload()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        // 200 files of 500 KiB of source-like text.
        static const char *words[] = {"begin ", "end;\n", "procedure ", "var ", "x := ", "y + 1", "if ",
                                      "then ", "Led", "Port", "0x4001", "while ", "do ", "(* note *) "};
        // The fixed seed yields the same bytes in each run, so times and archive sizes stay
        // comparable between runs.
        QRandomGenerator rng(42);
        QDir().mkpath(dir.path() + QStringLiteral("/P/src"));
        for (int i = 0; i < 200; ++i) {
            QByteArray bytes;
            bytes.reserve(512 * 1024);
            // Words are added until the size is reached or passed, and the truncate below cuts the
            // file to exactly 524288 bytes. About one word in eight is followed by a random
            // number, which keeps the text from being mere repetition of a few words.
            while (bytes.size() < 512 * 1024) {
                bytes += words[rng.bounded(int(std::size(words)))];
                if (rng.bounded(8) == 0)
                    bytes += QByteArray::number(rng.generate());
            }
            bytes.truncate(512 * 1024);
            QFile f(dir.path() + QStringLiteral("/P/src/f%1.pas").arg(i));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
        }
    }
    return dir;
}

void BM_CleanerListing20000(benchmark::State &state)
{
    const QString root = tree().path();
    for (auto _ : state) {
        auto entries = ListProjectFolder(root, {});
        benchmark::DoNotOptimize(entries);
        // 200 folders of 100 files make 20000. A listing that misses or adds entries is reported
        // as an error, not as a good time.
        if (entries.size() != 20000)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_CleanerListing20000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CleanerWindow20000(benchmark::State &state)
{
    TIDEProject project;
    // The name places the project in the scratch folder. No such file is created here, so the
    // count of 20000 still holds.
    project.SetFileName(tree().path() + QStringLiteral("/P.kvproj"));
    for (auto _ : state) {
        // Building and destroying the window both fall within the pass. The check below reads the
        // list right after construction, so the constructor has to fill it.
        TCleanProjectForm form(&project);
        if (form.FileList()->topLevelItemCount() != 20000)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_CleanerWindow20000)->Unit(benchmark::kMillisecond)->Iterations(3);

QStringList payloadFiles()
{
    QStringList files;
    for (int i = 0; i < 200; ++i)
        files << payload().path() + QStringLiteral("/P/src/f%1.pas").arg(i);
    return files;
}

void BM_Backup200Files100MB(benchmark::State &state)
{
    TSettings settings;
    settings.FileNameType = 1;
    settings.UseDirectoryName = true;
    // Path and name together must give out/ours.zip, which the loop deletes and the size counter
    // reads.
    settings.BackupPath = payload().path() + QStringLiteral("/out");
    settings.BackupFileName = QStringLiteral("ours");
    TIDEProject project;
    project.SetFileName(payload().path() + QStringLiteral("/P/P.kvproj"));
    const QStringList files = payloadFiles();
    for (auto _ : state) {
        // Each pass starts without an archive of this name. On the first one there may be nothing
        // to delete, which does no harm.
        QFile::remove(settings.BackupPath + QStringLiteral("/ours.zip"));
        TBackupObject backup;
        backup.Project = &project;
        backup.Settings = &settings;
        if (backup.BackupFiles(files) != TBackupObject::Done)
            state.SkipWithError("backup failed");
    }
    state.counters["MB"] = QFileInfo(settings.BackupPath + QStringLiteral("/ours.zip")).size() / 1e6;
}
BENCHMARK(BM_Backup200Files100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ZipR200Files100MB(benchmark::State &state)
{
    payloadFiles();
    const QString out = payload().path() + QStringLiteral("/out/theirs.zip");
    // zip does not create the folder of its archive, so it is made beforehand.
    QDir().mkpath(payload().path() + QStringLiteral("/out"));
    for (auto _ : state) {
        // With an archive already there, zip -r would update it instead of writing a new one, and
        // later passes would measure different work.
        QFile::remove(out);
        QProcess zip;
        // Running in P lets the relative name src be used, so the entries are stored as src/f0.pas
        // and so on.
        zip.setWorkingDirectory(payload().path() + QStringLiteral("/P"));
        zip.start(QStringLiteral("zip"), {QStringLiteral("-r"), QStringLiteral("-q"), out, QStringLiteral("src")});
        if (!zip.waitForFinished(120000) || zip.exitCode() != 0)
            state.SkipWithError("zip failed");
    }
    state.counters["MB"] = QFileInfo(out).size() / 1e6;
}
BENCHMARK(BM_ZipR200Files100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading a backup list of state.range(0) entries (its time grows linearly
// with the entries: 2,000 to 200,000).
void BM_BackupListRead(benchmark::State &state)
{
    // The library may call this function several times per size. The folder is shared by those
    // calls, and the entry count in the file name keeps the sizes apart.
    static QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/Big%1.bkp").arg(state.range(0));
    TBackupList list;
    for (int i = 0; i < state.range(0); ++i)
        list.Files << QStringLiteral("/home/user/Projects/Blink/src/unit%1.pas").arg(i);
    // An empty result means success here and for load() below, and any other text is treated as an
    // error.
    if (!list.save(file).isEmpty()) {
        state.SkipWithError("the list cannot be written");
        return;
    }
    for (auto _ : state) {
        TBackupList back;
        if (!back.load(file).isEmpty() || back.Files.size() != list.Files.size())
            state.SkipWithError("the list did not read back");
    }
    // Hands the entry count to the library, which needs it to fit the linear curve requested by
    // Complexity.
    state.SetComplexityN(state.range(0));
}
// The range consists of its two ends and the powers of ten between them: 2000, 10000, 100000 and
// 200000 entries.
BENCHMARK(BM_BackupListRead)->RangeMultiplier(10)->Range(2000, 200000)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
