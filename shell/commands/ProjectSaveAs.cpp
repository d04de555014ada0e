/*
 * Saving a project under a new name pairs two lists by index, the old file names and the new ones,
 * both built from one extension table. Each source that exists is read whole and the heading of
 * the .tps is renamed in memory. The results gather in one write set whose commit comes last, so
 * an earlier error leaves the targets alone.
 */
#include "shell/commands/ProjectSaveAs.h"

#include "platform/AtomicFile.h"
#include "platform/CheckedRead.h"
#include "pascal/PascalHeading.h"

#include <QFile>
#include <QFileInfo>

namespace velmora::shell {

namespace {

const char *const kCopiedExtensions[] = {".cfg", ".tps", ".sysinit", ".bkp", ".user"};

QString withExtension(const QString &fileName, const char *extension)
{
    const QFileInfo info(fileName);
    // Only the last suffix is dropped: "work/blink.v2.prj" with ".cfg" gives "work/blink.v2.cfg".
    const QString base = info.path() + QLatin1Char('/') + info.completeBaseName();
    return base + QLatin1String(extension);
}

} // namespace

QStringList SaveProjectAsTargets(const QString &newProjectFile)
{
    QStringList targets{newProjectFile};
    for (const char *ext : kCopiedExtensions)
        targets << withExtension(newProjectFile, ext);
    return targets;
}

bool RenameProgramHeading(QByteArray &text, const QString &oldName, const QString &newName)
{
    // One character a byte, so the heading's place in the text is its place
    // in the bytes.
    const codetools::TPascalHeading heading = codetools::FindPascalHeading(QString::fromLatin1(text));
    if (heading.Keyword != codetools::TokenKind::Program || heading.Name.compare(oldName, Qt::CaseInsensitive) != 0)
        return false;
    text.replace(heading.NameStart, heading.NameLength, newName.toLatin1());
    return true;
}

QString CopyProjectFiles(const QString &oldProjectFile, const QString &newProjectFile, const QString &oldProgramName)
{
    QStringList sources{oldProjectFile};
    for (const char *ext : kCopiedExtensions)
        sources << withExtension(oldProjectFile, ext);
    const QStringList targets = SaveProjectAsTargets(newProjectFile);
    const QString newName = QFileInfo(newProjectFile).completeBaseName();
    platform::TAtomicWriteSet files;
    for (int i = 0; i < sources.size(); ++i) {
        // A target whose source is missing is not added to the set, so a file already there under
        // that name stays as it is.
        if (!QFileInfo(sources.at(i)).exists())
            continue;
        QByteArray bytes;
        if (const QString error = platform::readRegularFile(sources.at(i), platform::ProjectFileRead, bytes);
            !error.isEmpty())
            return error;
        // The result is ignored on purpose of the copy: a .tps whose heading names something else
        // is still copied, byte for byte.
        if (targets.at(i).endsWith(QLatin1String(".tps")))
            RenameProgramHeading(bytes, oldProgramName, newName);
        files.add(targets.at(i), bytes);
    }
    return files.commit();
}

} // namespace velmora::shell
