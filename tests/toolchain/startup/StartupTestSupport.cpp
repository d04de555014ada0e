/*
 * Builds the parts of an installation that the start-up tests read, inside a program folder the
 * caller supplies. Definition text goes through zlibStream before it is stored, while resource
 * bytes are packed as handed over, so a caller compresses them first or passes damaged ones on
 * purpose.
 */
#include "tests/toolchain/startup/StartupTestSupport.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <stdexcept>

namespace velmora::test {

QString startupFixture(const QString &name)
{
    return dataPath(QStringLiteral("startup/") + name);
}

void writeDeviceDefinition(const QString &programFolder, const QString &device,
                           const QString &componentText)
{
    writeFile(QDir(programFolder).filePath(QStringLiteral("McuDefs/") + device + QStringLiteral(".def")),
              zlibStream(componentText.toLatin1()));
}

void writeLpc1768Definition(const QString &programFolder)
{
    // Latin-1 maps every byte to one character and back, so the fixture's bytes reach zlibStream
    // unchanged.
    writeDeviceDefinition(programFolder, QStringLiteral("LPC1768"),
                          QString::fromLatin1(readFile(startupFixture(QStringLiteral("LPC1768.def.txt")))));
}

void writeResourceLibrary(const QString &programFolder,
                          const QList<QPair<QString, QByteArray>> &storedResources)
{
    // Holds rcc's input files and is deleted on return, so rcc has to be done by then; the wait
    // below sees to that.
    QTemporaryDir work;
    QByteArray qrc = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const auto &[name, bytes] : storedResources) {
        const QString file = work.filePath(name);
        writeFile(file, bytes);
        qrc += "  <file alias=\"text/" + name.toLatin1() + "\">" + file.toLatin1() + "</file>\n";
    }
    qrc += "</qresource>\n</RCC>\n";
    writeFile(work.filePath(QStringLiteral("libvexa.qrc")), qrc);
    const QString rcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc");
    QProcess process;
    process.start(rcc, {QStringLiteral("--binary"), QStringLiteral("--no-compress"),
                        work.filePath(QStringLiteral("libvexa.qrc")), QStringLiteral("-o"),
                        QDir(programFolder).filePath(QStringLiteral("libvexa.rcc"))});
    // A program that cannot be started also makes waitForFinished return false, so a missing rcc
    // throws too, as does one still running after 30 seconds.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        throw std::runtime_error("rcc failed: " + process.readAllStandardError().toStdString());
}

QByteArray shippedStartupTemplate(const QString &name)
{
    return readFile(QDir::cleanPath(dataPath(QStringLiteral("../../data/resources/text/") + name)));
}

} // namespace velmora::test
