#include "platform/InstallPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace velmora::platform {

namespace {
QString &overrideDir()
{
    static QString dir;
    return dir;
}
} // namespace

QString programDir()
{
    QString dir = overrideDir();
    if (dir.isEmpty())
        dir = qEnvironmentVariable("VELMORA_HOME");
    if (dir.isEmpty()) {
        if (QCoreApplication::instance())
            dir = QCoreApplication::applicationDirPath();
        else
            dir = QDir::currentPath();
    }
    // Asked for by the commands' enabling each time the program is idle: an
    // absolute folder, which no change of the working folder moves, is
    // cleaned once.
    thread_local QString lastAsked, lastAnswer;
    if (!lastAsked.isEmpty() && dir == lastAsked)
        return lastAnswer;
    const QString answer = QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
    if (QDir::isAbsolutePath(dir)) {
        lastAsked = dir;
        lastAnswer = answer;
    }
    return answer;
}

QString programPath(const QString &relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(programDir() + QLatin1Char('/') + rel);
}

void setProgramDirOverride(const QString &dir)
{
    overrideDir() = dir;
}

} // namespace velmora::platform
