// Feeds arbitrary bytes to the keyed container reader as a container file:
// scans, look-ups and section reads, then a write and a delete, which must
// either work or refuse the file without changing it.
#include "core/data/DataFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>

using namespace velmora::core;

namespace {

const QString &scratchFile()
{
    static const QString path = QDir::temp().filePath(
        QStringLiteral("fuzz_datafile_%1.dat").arg(QCoreApplication::applicationPid()));
    return path;
}

void exercise(TDataFile &file)
{
    const QList<TDataFile::TEntryHeader> headers = file.ReadHeaders();
    QStringList list;
    for (int i = 0; i < headers.size() && i < 8; ++i) {
        const TDataFile::TEntryHeader &h = headers[i];
        (void)file.ReadString(h.section, h.name, QString());
        (void)file.ReadInteger(h.section, h.name, -1);
        file.ReadSection(h.section, list);
        file.ReadSectionValues(h.section, list, i % 2);
    }
    (void)file.SectionExists(QStringLiteral("LIBRARY_TYPE"));
    (void)file.ValueExists(QStringLiteral("x"), QStringLiteral("$test"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString &path = scratchFile();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    try {
        TDataFile file(path);
        exercise(file);
        file.WriteString(QStringLiteral("Fuzz"), QStringLiteral("Record"), QStringLiteral("value"));
        file.DeleteEntry(QStringLiteral("Fuzz"), QStringLiteral("Record"));
        exercise(file);
    } catch (const EVelmoraException &) {
    }
    QFile::remove(path);
    return 0;
}
