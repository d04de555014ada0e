#include "shell/commands/ProjectSaveAs.h"

#include "platform/AtomicFile.h"
#include "platform/CheckedRead.h"

#include <QFile>
#include <QFileInfo>

namespace velmora::shell {

namespace {

const char *const kCopiedExtensions[] = {".cfg", ".tps", ".sysinit", ".bkp", ".user"};

QString withExtension(const QString &fileName, const char *extension)
{
    const QFileInfo info(fileName);
    const QString base = info.path() + QLatin1Char('/') + info.completeBaseName();
    return base + QLatin1String(extension);
}

bool isIdentChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Skips blanks and comments from `at`; returns the first other position.
int skipBlanksAndComments(const QByteArray &text, int at)
{
    const int n = int(text.size());
    while (at < n) {
        const char c = text.at(at);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at;
        } else if (c == '{') {
            const int end = int(text.indexOf('}', at + 1));
            at = end < 0 ? n : end + 1;
        } else if (c == '(' && at + 1 < n && text.at(at + 1) == '*') {
            const int end = int(text.indexOf("*)", at + 2));
            at = end < 0 ? n : end + 2;
        } else if (c == '/' && at + 1 < n && text.at(at + 1) == '/') {
            const int end = int(text.indexOf('\n', at + 2));
            at = end < 0 ? n : end + 1;
        } else {
            break;
        }
    }
    return at;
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
    int at = skipBlanksAndComments(text, 0);
    static const QByteArray keyword("program");
    if (text.mid(at, keyword.size()).toLower() != keyword)
        return false;
    at += int(keyword.size());
    if (at < text.size() && isIdentChar(text.at(at)))
        return false; // "programs", not the keyword
    at = skipBlanksAndComments(text, at);
    int end = at;
    while (end < text.size() && isIdentChar(text.at(end)))
        ++end;
    const QByteArray identifier = text.mid(at, end - at);
    if (identifier.isEmpty() || QString::fromLatin1(identifier).compare(oldName, Qt::CaseInsensitive) != 0)
        return false;
    text.replace(at, end - at, newName.toLatin1());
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
        if (!QFileInfo(sources.at(i)).exists())
            continue;
        QByteArray bytes;
        if (const QString error = platform::readRegularFile(sources.at(i), platform::ProjectFileRead, bytes);
            !error.isEmpty())
            return error;
        if (targets.at(i).endsWith(QLatin1String(".tps")))
            RenameProgramHeading(bytes, oldProgramName, newName);
        files.add(targets.at(i), bytes);
    }
    return files.commit();
}

} // namespace velmora::shell
