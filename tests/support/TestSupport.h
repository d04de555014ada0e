#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

// Readable gtest output for Qt texts.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toStdString() << '"';
}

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

// The bytes as one zlib stream (the containers' record encoding).
inline QByteArray zlibStream(const QByteArray &bytes)
{
    return qCompress(bytes, 9).mid(4); // without the length qCompress puts in front
}

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

} // namespace velmora::test
