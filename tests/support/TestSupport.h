#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace velmora::test {

// A temporary installation tree (Bin/, Libs/, McuDefs/, User/) made the
// program's folder for the lifetime of the object.
class TempInstallTree
{
public:
    TempInstallTree();
    ~TempInstallTree();
    QString path() const { return m_dir.path(); }
    QString file(const QString &relative) const;

private:
    QTemporaryDir m_dir;
};

// The folder of the fixtures under tests/data.
QString dataPath(const QString &relative);

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

} // namespace velmora::test
