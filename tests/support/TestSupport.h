#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <ostream>
#include <thread>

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

// Free Pascal's own sources (Debian's fpc-source), the corpus the code tools
// are tried on: where they are installed, and every Pascal source (.pp, .pas,
// .lpr, .inc) of the corpus's folders below `root`, sorted, as full paths.
inline constexpr char PascalCorpusRoot[] = "/usr/share/fpcsrc/3.2.2";
QStringList pascalCorpusSources(const QString &root);

// A hostile stand-in for a file a reader is given, made at `path`: a symbolic
// link to /dev/zero (reads without end), a FIFO (blocks whoever opens it), or a
// link to a FIFO. A reader still waiting on the FIFO after a few seconds is let
// go (a writer opens it, writes `bait` and closes it), so a reader that waits
// fails its test (it read the bait) instead of hanging the run.
class HostileFile
{
public:
    enum Kind { LinkToDevZero, Fifo, LinkToFifo };
    HostileFile(const QString &path, Kind kind, const QByteArray &bait = QByteArray());
    ~HostileFile();
    HostileFile(const HostileFile &) = delete;
    HostileFile &operator=(const HostileFile &) = delete;
    static const char *name(Kind kind);
    // True once a reader had to be let go: it waited on the FIFO.
    bool releasedAReader() const { return m_released; }

private:
    QString m_fifo;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_released{false};
    std::thread m_release;
};

} // namespace velmora::test
