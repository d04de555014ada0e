// A build of a project of 500, 2,000 and 8,000 lines through the IDE's build
// job beside the bare compiler command on the same sources, in the same run
// (the ratio of the medians is what the IDE adds; min and max of both are
// reported too); and the lines per second of the uses-clause engine and of
// the structure parser on a 20,000-line unit.
//
// The builds need the installation tree the normal build makes (cross
// compiler, containers, resource library, device definitions, libraries).

#include "pascal/PascalLanguageEngine.h"
#include "pascal/PascalParser.h"
#include "core/settings/ApplicationSettings.h"
#include "core/data/DataFile.h"
#include "core/data/EmbeddedCompilerUtils.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "platform/InstallPaths.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/build/CompilerWindowUnit.h"
#include "bench/support/BenchFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace velmora;

namespace {

// A program folder of its own whose tools and containers link to the
// installation tree.
void linkTree(const QString &root)
{
    const QString tree = QStringLiteral(VELMORA_INSTALL_TREE);
    for (const char *sub : {"Bin", "Libs", "McuDefs"}) {
        QDir().mkpath(root + sub);
        const QDir from(tree + '/' + sub);
        for (const QString &name : from.entryList(QDir::Files))
            if (!name.endsWith(".ppu") && !name.endsWith(".o"))
                QFile::link(from.filePath(name), root + sub + '/' + name);
    }
    QFile::link(tree + "/libvexa.rcc", root + "libvexa.rcc");
}

void removeCompiled(const QString &folder)
{
    QDir dir(folder);
    for (const QString &f : dir.entryList({"*.ppu", "*.o", "*.hex", "*.elf", "*.bin"}, QDir::Files))
        dir.remove(f);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_BuildThroughTheJobAgainstTheBareCompiler(benchmark::State &state)
{
    if (!QFileInfo(QStringLiteral(VELMORA_INSTALL_TREE "/Libs/LPC17xxGPIO.ecl")).isFile()) {
        state.SkipWithError("the installation tree has no tool chain");
        return;
    }
    QTemporaryDir work;
    const QString ideRoot = work.filePath("ide") + '/';
    const QString bareRoot = work.filePath("bare") + '/';
    const QString ideProject = work.filePath("project-ide") + '/';
    const QString bareProject = work.filePath("project-bare") + '/';
    linkTree(ideRoot);
    linkTree(bareRoot);

    const QString unitText = bench::generatedUnit("Work", int(state.range(0)) - 20);
    const QString program = bench::generatedProgram("Blink");
    for (const QString &folder : {ideProject, bareProject}) {
        bench::writeLatin1(folder + "Work.pas", unitText);
        bench::writeLatin1(folder + "Blink.tps", program);
    }
    state.counters["project_lines"] = bench::lineCount(unitText) + bench::lineCount(program);

    core::TSettings settings;
    core::setIDESettings(&settings);
    toolchain::TCompilerMessages messages;
    toolchain::setCompilerMessages(&messages);
    core::setProjectPlatformFactory(toolchain::CreateARMPlatform);
    core::TIDEProject project;
    project.SetFileName(ideProject + "Blink.kvproj");
    project.SetDevice("LPC1768");
    toolchain::TARMPlatform::of(&project)->SelectDevice("LPC1768");
    project.SaveToFile(project.FileName());

    // One build through the job gives the command; the bare compiler gets
    // it with its own folders, its units unpacked once beforehand.
    platform::setProgramDirOverride(ideRoot);
    toolchain::TBuildJob first(&project);
    if (!first.BuildProject(toolchain::bmRelease)) {
        for (const QString &line : first.outputLines())
            fprintf(stderr, "%s\n", qPrintable(line));
        state.SkipWithError("the project does not build");
        return;
    }
    QStringList bareArgs = first.command().arguments;
    bareArgs.replaceInStrings(QDir::cleanPath(ideRoot), QDir::cleanPath(bareRoot));
    bareArgs.replaceInStrings(QDir::cleanPath(ideProject), QDir::cleanPath(bareProject));
    const QString bareProgram = bareRoot + "Bin/fpcvexa";
    // The folder the bare compiler finds the units in: the job's own unit
    // folder (its first -Fu) in the bare project.
    QString bareUnits;
    for (const QString &a : bareArgs)
        if (bareUnits.isEmpty() && a.startsWith("-Fu"))
            bareUnits = a.mid(3) + '/';
    {
        platform::setProgramDirOverride(bareRoot);
        toolchain::TBuildJob unpack(&project);
        unpack.ExtractRtlUnits();
        unpack.ExtractSysCfgUnit(toolchain::bmRelease);
        unpack.ExtractRegisterUnit(toolchain::bmRelease);
        if (!QDir().rename(unpack.unitFolder(), bareUnits))
            qFatal("cannot move the units to %s", qPrintable(bareUnits));
        core::TDataFile gpio(bareRoot + "Libs/LPC17xxGPIO.ecl");
        QByteArray data;
        gpio.ReadStream("LPC1768", "RELEASE_SHORT_ppuFile", data);
        bench::writeLatin1(bareUnits + "LPC17xxGPIO.ppu", QString::fromLatin1(data));
        gpio.ReadStream("LPC1768", "RELEASE_SHORT_oFile", data);
        bench::writeLatin1(bareUnits + "LPC17xxGPIO.o", QString::fromLatin1(data));
        QFile generated(ideProject + "Blink.sysinit");
        generated.open(QIODevice::ReadOnly);
        QStringList sysinit = QString::fromLatin1(generated.readAll()).split("\r\n");
        if (!sysinit.isEmpty() && sysinit.last().isEmpty())
            sysinit.removeLast();
        core::StripSysInitHeader(sysinit);
        bench::writeLatin1(bareProject + "SysInit.tps", sysinit.join("\r\n") + "\r\n");
    }
    platform::setProgramDirOverride(ideRoot);

    std::vector<double> ide, bare;
    for (auto _ : state) {
        removeCompiled(ideProject);
        removeCompiled(bareProject);

        // The two in turns, so that neither always runs second, after the
        // other has warmed the caches.
        bool ok = false;
        QProcess compiler;
        auto runJob = [&] {
            QElapsedTimer clock;
            clock.start();
            toolchain::TBuildJob job(&project);
            ok = job.BuildProject(toolchain::bmRelease);
            ide.push_back(clock.nsecsElapsed() / 1e6);
        };
        auto runBare = [&] {
            QElapsedTimer clock;
            clock.start();
            compiler.setWorkingDirectory(bareProject);
            compiler.start(bareProgram, bareArgs);
            compiler.waitForFinished(60000);
            bare.push_back(clock.nsecsElapsed() / 1e6);
        };
        if (ide.size() % 2 == 0) {
            runJob();
            runBare();
        } else {
            runBare();
            runJob();
        }
        if (!ok || !QFileInfo(bareProject + "Blink.hex").isFile()) {
            fprintf(stderr, "job %d, bare:\n%s\n", int(ok), compiler.readAllStandardOutput().constData());
            state.SkipWithError("a build failed");
            break;
        }
    }
    state.counters["ide_median_ms"] = median(ide);
    state.counters["bare_median_ms"] = median(bare);
    state.counters["ratio"] = median(bare) > 0 ? median(ide) / median(bare) : 0;
    if (!ide.empty() && !bare.empty()) {
        state.counters["ide_min_ms"] = *std::min_element(ide.begin(), ide.end());
        state.counters["ide_max_ms"] = *std::max_element(ide.begin(), ide.end());
        state.counters["bare_min_ms"] = *std::min_element(bare.begin(), bare.end());
        state.counters["bare_max_ms"] = *std::max_element(bare.begin(), bare.end());
    }

    platform::setProgramDirOverride(QString());
    toolchain::setCompilerMessages(nullptr);
    core::setIDESettings(nullptr);
}
BENCHMARK(BM_BuildThroughTheJobAgainstTheBareCompiler)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(8000)
    ->Iterations(21)
    ->Unit(benchmark::kMillisecond);

const QString &largeUnit()
{
    static const QString text = bench::generatedUnit("Large", 20000);
    return text;
}

// Arg 1: the file changes before every collection (each is parsed); arg 0:
// it stays the same, as between most builds (the scan is kept).
void BM_UsesClauseEngine(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("large.pas");
    const bool changing = state.range(0) != 0;
    bench::writeLatin1(file, largeUnit());
    int round = 0;
    for (auto _ : state) {
        if (changing) {
            state.PauseTiming();
            bench::writeLatin1(file, largeUnit() + QStringLiteral("{ %1 }\r\n").arg(++round));
            state.ResumeTiming();
        }
        codetools::TPascalUsesClauseEngine engine;
        QStringList used;
        benchmark::DoNotOptimize(engine.CollectUses(file, used));
    }
    state.counters["lines_per_s"] =
        benchmark::Counter(double(bench::lineCount(largeUnit())) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UsesClauseEngine)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_StructureParser(benchmark::State &state)
{
    for (auto _ : state) {
        codetools::TPascalParser parser;
        parser.parse(largeUnit());
    }
    state.counters["lines_per_s"] =
        benchmark::Counter(double(bench::lineCount(largeUnit())) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StructureParser)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The build job waits for the compiler in an event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
