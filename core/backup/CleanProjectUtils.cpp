/*
 * Decides which files below a project folder may be cleaned away and deletes the chosen ones.
 * ListProjectFolder walks the folder and marks entries by name and by the project's own file list,
 * then markCompilerListings withdraws the mark from assembler and log files that no unit accounts
 * for. DeleteProjectFiles tests each path again before removal. ProjectSectionFiles supplies the
 * protected paths, which both functions look up by the result of entryPath, so the set must hold
 * paths in that form.
 */
#include "core/backup/CleanProjectUtils.h"

#include "core/project/ProjectDefinitionUnit.h"
#include "core/data/TovalekUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace velmora::core {

namespace {

// inList searches for the item between two '#' signs, so ".s" does not match inside ".sysinit". A
// new item needs a '#' on both sides.
const QLatin1String kBuildFiles("#.o#.ppu#.s#.map#.log#.bin#");
const QLatin1String kOtherNames("#thumbs.db#fpcdebug.txt#");
// Include files and hand-written linker scripts are sources of a project
// too: deleting one loses work a build cannot make again.
const QLatin1String kProjectFiles(
    "#.pvproj#.kvproj#.evproj#.pvprojgrp#.kvprojgrp#.evprojgrp#.qps#.pas#.pp#.cfg#.bkp#.tps#.sysinit#.inc#.ld#");

QString lowerExt(const QString &fileName)
{
    // Taking the bare name first keeps a dotted folder from counting: "lib.d/Makefile" has no
    // extension, and inList rejects the empty text.
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

// Files the compiler writes beside a unit's object, and the Pascal sources
// whose units it compiles.
const QLatin1String kCompilerListings("#.s#.log#");
const QLatin1String kPascalSources("#.tps#.pas#.pp#");

bool inList(QLatin1String list, const QString &item)
{
    return !item.isEmpty() && QString(list).contains(QLatin1Char('#') + item + QLatin1Char('#'));
}

// The canonical path of the entry's folder followed by its name: a link is
// not resolved, its folder is.
QString entryPath(const QString &path)
{
    const QFileInfo info(path);
    const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    // Only the folder has to exist; the entry itself may be missing. An empty result means that
    // the folder could not be resolved.
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + info.fileName();
}

} // namespace

bool IsBuildFileExtension(const QString &fileName)
{
    return inList(kBuildFiles, lowerExt(fileName));
}

bool IsCleanPreselected(const QString &fileName)
{
    const QString ext = lowerExt(fileName);
    // An editor copy such as "unit1.~pas" has the extension ".~pas", so a prefix test covers them
    // whatever follows the tilde.
    return inList(kBuildFiles, ext) || ext.startsWith(QLatin1String(".~"))
        || inList(kOtherNames, QFileInfo(fileName).fileName().toLower());
}

bool IsProjectFileExtension(const QString &fileName)
{
    return inList(kProjectFiles, lowerExt(fileName));
}

QSet<QString> ProjectSectionFiles(const TIDEProject *project)
{
    QSet<QString> files;
    if (!project)
        return files;
    for (const TProjectSection &section : project->Sections())
        for (const TProjectSectionEntry &entry : section.Entries) {
            if (entry.FileName.isEmpty())
                continue;
            QString path = entry.FileName;
            // The relative name is joined without a separator, so GetProjectDir() has to end in
            // one.
            if (QDir::isRelativePath(path))
                path = project->GetProjectDir() + path;
            const QString canonical = entryPath(path);
            if (!canonical.isEmpty())
                files.insert(canonical);
        }
    return files;
}

QString CleanUnitOutputFolder(const TIDEProject *project)
{
    if (!project)
        return QString();
    QString units = project->UnitsOutputDir();
    units.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (units.isEmpty())
        return project->GetProjectDir();
    return QDir::isRelativePath(units) ? project->GetProjectDir() + units : units;
}

namespace {

QString folderOf(const QString &relativePath)
{
    const int slash = relativePath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relativePath.left(slash);
}

QString lowerBaseName(const QString &path)
{
    return QFileInfo(path).completeBaseName().toLower();
}

// Assembler and log files are the compiler's only when it wrote them for a
// unit of the project; any other is somebody's work.
void markCompilerListings(QList<TCleanEntry> &entries, const QSet<QString> &listedFiles,
                          const std::optional<QString> &unitFolder)
{
    // Both sets are complete before any entry is judged, since an object file may come after its
    // listing.
    QSet<QString> units;   // base names of the project's Pascal sources
    QSet<QString> objects; // folder + "/" + base name of each object file
    for (const TCleanEntry &e : entries) {
        const QString ext = lowerExt(e.RelativePath);
        if (inList(kPascalSources, ext))
            units.insert(lowerBaseName(e.RelativePath));
        else if (ext == QLatin1String(".o"))
            objects.insert(folderOf(e.RelativePath) + QLatin1Char('/') + lowerBaseName(e.RelativePath));
    }
    // A source named by the project may lie outside the listed folder and so be absent from the
    // entries.
    for (const QString &file : listedFiles)
        if (inList(kPascalSources, lowerExt(file)))
            units.insert(lowerBaseName(file));
    for (TCleanEntry &e : entries) {
        if (!inList(kCompilerListings, lowerExt(e.RelativePath)))
            continue;
        const QString folder = folderOf(e.RelativePath);
        const QString base = lowerBaseName(e.RelativePath);
        // With src/Main.pas, lib/main.o and lib/main.s, "main" is a unit and "lib/main" an object,
        // so the listing counts as made. An unset unitFolder equals no string, not even the "" of
        // a top-level file.
        const bool made = units.contains(base)
            && (folder == unitFolder || objects.contains(folder + QLatin1Char('/') + base));
        e.Checked = e.Checked && made;
        e.Warned = !made;
    }
}

} // namespace

QList<TCleanEntry> ListProjectFolder(const QString &folder, const QSet<QString> &listedFiles,
                                     const QString &unitOutputFolder, const std::atomic_bool *stop)
{
    QList<TCleanEntry> entries;
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return entries;
    const QDir rootDir(root);
    // Without the FollowSymlinks flag the iterator does not descend into linked folders; such a
    // link is listed as one entry.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // A partial list is still marked and sorted. An object file not reached yet can only leave
        // its listing unchecked.
        if (stop && *stop)
            break;
        it.next();
        const QFileInfo info = it.fileInfo();
        const bool link = info.isSymLink();
        if (!link && info.isDir())
            continue;
        TCleanEntry e;
        e.RelativePath = rootDir.relativeFilePath(info.filePath());
        e.SymLink = link;
        e.Size = link ? 0 : info.size();
        e.Listed = listedFiles.contains(entryPath(info.filePath()));
        e.Checked = !e.Listed && IsCleanPreselected(e.RelativePath);
        e.Warned = IsProjectFileExtension(e.RelativePath);
        entries.append(std::move(e));
    }
    // The units output folder relative to the listed one (none when outside).
    std::optional<QString> unitFolder;
    const QString units = unitOutputFolder.isEmpty() ? QString() : QFileInfo(unitOutputFolder).canonicalFilePath();
    // The root itself becomes "", as folderOf gives for top-level files. Below it, the added slash
    // keeps "/p/demo-old" from counting as inside "/p/demo", while "/p/demo/lib" leaves "lib".
    if (units == root)
        unitFolder = QString();
    else if (!units.isEmpty() && units.startsWith(root + QLatin1Char('/')))
        unitFolder = units.mid(root.size() + 1);
    markCompilerListings(entries, listedFiles, unitFolder);
    std::sort(entries.begin(), entries.end(),
              [](const TCleanEntry &a, const TCleanEntry &b) { return a.RelativePath < b.RelativePath; });
    return entries;
}

QStringList DeleteProjectFiles(const QString &folder, const QStringList &relativePaths,
                               const QSet<QString> &listedFiles)
{
    QStringList left;
    const QString root = QFileInfo(folder).canonicalFilePath();
    for (const QString &rel : relativePaths) {
        // entryPath resolves the folder part, so "../x" or a path through a linked folder shows
        // its real place before the prefix test. If the root cannot be resolved, every entry is
        // returned as not deleted.
        const QString path = root.isEmpty() ? QString() : entryPath(root + QLatin1Char('/') + rel);
        const bool inside = !path.isEmpty() && path.startsWith(root + QLatin1Char('/'));
        // remove() stands last and runs only when the other tests let the path through. Real
        // folders are left alone, but a link to a folder is removed as a link.
        if (!inside || listedFiles.contains(path) || (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            || !QFile::remove(path))
            left.append(rel);
    }
    return left;
}

QString CleanCountText(int count, qint64 totalSize)
{
    return GroupDigits(QString::number(count)) + QStringLiteral(" Files : ") + GroupDigits(QString::number(totalSize))
        + QStringLiteral(" Octets");
}

} // namespace velmora::core
