#include "tests/support/TestSupport.h"

#include "platform/InstallPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace velmora::test {

TempInstallTree::TempInstallTree()
{
    QDir root(m_dir.path());
    for (const char *sub : {"Bin", "Libs", "McuDefs", "User"})
        root.mkpath(QString::fromLatin1(sub));
    platform::setProgramDirOverride(m_dir.path());
}

TempInstallTree::~TempInstallTree()
{
    platform::setProgramDirOverride(QString());
}

QString TempInstallTree::file(const QString &relative) const
{
    return m_dir.filePath(relative);
}

QString dataPath(const QString &relative)
{
#ifdef VELMORA_TEST_DATA
    return QDir(QStringLiteral(VELMORA_TEST_DATA)).filePath(relative);
#else
    return relative;
#endif
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    f.write(bytes);
}

} // namespace velmora::test
