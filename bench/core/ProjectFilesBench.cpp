// Reading hostile per-user and project files whose lists hold N empty
// children (OPENED_FILES of a .user; SEARCH and one section of a .kvproj).
// Reading must stay linear in N: 200,000 children well under half a second.
#include "core/project/ProjectDefinitionUnit.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmora::core;

namespace {

// Each benchmark builds its Files fixture before the timed loop, so generating and writing the XML
// is not measured. One benchmark loads a small project and then the long per-user file beside it;
// the other loads a project that is long itself. Both report N to the library, which fits the
// times against a straight line.
QByteArray emptyChildren(const char *prefix, int n)
{
    QByteArray bytes;
    // Sixteen bytes a child covers the longest one generated here: "<Item199999/>" with its line
    // break takes 15.
    bytes.reserve(qsizetype(n) * 16);
    for (int i = 0; i < n; ++i)
        bytes += "<" + QByteArray(prefix) + QByteArray::number(i) + "/>\r\n";
    return bytes;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::abort();
}

struct Files {
    // Deletes the directory when destroyed, so a Files object has to outlive every load from its
    // paths.
    QTemporaryDir dir;
    QString project;
    explicit Files(int n)
    {
        project = dir.filePath(QStringLiteral("P.kvproj"));
        write(project, "<PROJECT_FILE Version=\"1\"><TARGET Device=\"LPC1768\"/></PROJECT_FILE>\r\n");
        write(dir.filePath(QStringLiteral("P.user")),
              "<USER_CONFIG Version=\"1\">\r\n<OPENED_FILES>\r\n" + emptyChildren("Item", n) +
                  "</OPENED_FILES>\r\n</USER_CONFIG>\r\n");
        // N is split over the two lists: 5,000 gives 2,500 children under SEARCH and 2,500 under
        // SECTION_0.
        write(dir.filePath(QStringLiteral("Big.kvproj")),
              "<PROJECT_FILE Version=\"1\"><TARGET Device=\"LPC1768\"/><PATHS><SEARCH>\r\n" +
                  emptyChildren("File", n / 2) +
                  "</SEARCH></PATHS><PROJECT_SECTIONS><SECTION_0 Name=\"S\">\r\n" + emptyChildren("File", n / 2) +
                  "</SECTION_0></PROJECT_SECTIONS></PROJECT_FILE>\r\n");
    }
};

void BM_LoadUserFile(benchmark::State &state)
{
    const int n = int(state.range(0));
    const Files files(n);
    TIDEProjectGroup group;
    for (auto _ : state) {
        // The group outlives the iteration, so it is emptied before the same project is added
        // again; this is timed too.
        group.Reset();
        TIDEProject *p = group.AddProjectFromFile(files.project);
        group.SelectProject(p->GUID());
        group.LoadUserFile();
        benchmark::DoNotOptimize(group.OpenedFiles().size());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_LoadUserFile)->Arg(5000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_LoadProjectFile(benchmark::State &state)
{
    const int n = int(state.range(0));
    const Files files(n);
    for (auto _ : state) {
        // A new project for each iteration puts its construction and destruction inside the
        // timing.
        TIDEProject project;
        project.Clear();
        project.LoadFromFile(files.dir.filePath(QStringLiteral("Big.kvproj")));
        benchmark::DoNotOptimize(project.SearchPaths().size());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_LoadProjectFile)->Arg(5000)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
