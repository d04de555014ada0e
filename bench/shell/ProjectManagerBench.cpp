// The project manager's tree for a project with 2,000 section entries
// (20 sections of 100: files that exist, missing files and web links),
// built the way opening the project builds it. Target: under 100 ms.

#include "core/project/ProjectDefinitionUnit.h"
#include "core/project/ui/ProjectManagerUnit.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmora::core;

namespace {

// Measures how long the project manager form takes to clear, fill and expand its tree for one
// large project. The sections and the files they name are prepared first, outside the timed loop,
// in a temporary directory; the project is then registered through a global group pointer, and
// each pass rebuilds the same tree in the same form.
void BM_ProjectTreeWith2000Entries(benchmark::State &state)
{
    QTemporaryDir dir;
    QList<TProjectSection> sections;
    const char *const extensions[] = {".pas", ".txt", ".pdf", ".inc", ".c", ".png", ".xyz"};
    for (int s = 0; s < 20; ++s) {
        TProjectSection section;
        section.Name = QStringLiteral("Section %1").arg(s);
        for (int e = 0; e < 100; ++e) {
            TProjectSectionEntry entry;
            if (e % 10 == 9) {
                entry.Link = QStringLiteral("https://www.example.org/boards/%1/%2/documentation.html").arg(s).arg(e);
                entry.Extension = QStringLiteral(".html");
            } else {
                entry.FileName = dir.filePath(QStringLiteral("f%1_%2%3").arg(s).arg(e).arg(QLatin1String(extensions[e % 7])));
                entry.Extension = entry.FileName.mid(entry.FileName.lastIndexOf(QLatin1Char('.')));
                // Of the 90 file entries in a section, 30 get an empty file on disk and 60 are
                // marked missing: e = 3 creates f0_3.inc in section 0, while e = 4 creates
                // nothing.
                if (e % 3 == 0) {
                    QFile f(entry.FileName);
                    f.open(QIODevice::WriteOnly);
                } else {
                    entry.NodeKind = TProjectSectionEntry::nkMissingFile;
                }
            }
            section.Entries.append(entry);
        }
        sections.append(section);
    }
    TIDEProjectGroup group;
    setProjectGroup(&group);
    TIDEProject *project = group.AddNewProject();
    project->SetFileName(dir.filePath(QStringLiteral("Big.kvproj")));
    project->SetDevice(QStringLiteral("LPC1768"));
    project->SetSections(sections);
    TProjectManagerForm form;
    for (auto _ : state) {
        // Part of the measured time: from the second pass on it removes the nodes the pass before
        // added.
        form.ClearTree();
        form.AddProjectNode(project, false);
        form.ExpandActiveProject();
    }
    // The group is a local, so the global pointer must be cleared before it goes out of scope.
    setProjectGroup(nullptr);
}
BENCHMARK(BM_ProjectTreeWith2000Entries)->Unit(benchmark::kMillisecond);

} // namespace
