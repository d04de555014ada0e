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
    return QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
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
