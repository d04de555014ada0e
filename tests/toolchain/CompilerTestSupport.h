#pragma once
// Helpers of the cross-compiler tests: the installation tree the build made,
// its unit containers unpacked into a test's own Libs folder the way a build
// does, and the compiler and binutils run on the results.

#include "core/data/DataFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

namespace velmora::test::compiler {

inline QString installTree()
{
    return QStringLiteral(VELMORA_INSTALL_TREE);
}

inline QString treeFile(const QString &relative)
{
    return QDir(installTree()).filePath(relative);
}

// The tool-chain build's own folder: the stock compiler lives there.
inline QString toolchainWork(const QString &relative)
{
    return QDir(installTree() + QStringLiteral("/../toolchain-fpc/current")).filePath(relative);
}

inline QString sourceFile(const QString &relative)
{
    return QDir(dataPath(QStringLiteral("../.."))).filePath(relative);
}

struct ToolRun
{
    int exitCode = -1;
    QString out; // standard output
    QString err; // standard error
};

inline ToolRun runTool(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    ToolRun result;
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

// Lines of a resource text (CR LF or LF), without empty ones.
inline QStringList resourceLines(const QString &name)
{
    const QString text = QString::fromLatin1(
        readFile(sourceFile(QStringLiteral("data/resources/text/") + name)));
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

// The controller unit TARGETUNITS names for a device ("" when none).
inline QString controllerUnit(const QString &device)
{
    const QStringList lines = resourceLines(QStringLiteral("TARGETUNITS"));
    const int i = lines.indexOf(QLatin1Char('[') + device + QLatin1Char(']'));
    return i >= 0 && i + 1 < lines.size() ? lines[i + 1] : QString();
}

// Writes a record of a container to a file; false when the record is missing.
inline bool unpack(core::TDataFile &container, const QString &section, const QString &name,
                   const QString &file)
{
    QByteArray data;
    if (container.ReadStream(section, name, data) < 0)
        return false;
    writeFile(file, data);
    return true;
}

// Unpacks the run-time units of SYSTEMUNITS and the device's controller unit
// from Libs/System.ecl into the folder, as the build does before compiling.
inline void unpackRtl(const QString &libs, const QString &device)
{
    core::TDataFile container(treeFile(QStringLiteral("Libs/System.ecl")));
    QStringList units = resourceLines(QStringLiteral("SYSTEMUNITS"));
    units << controllerUnit(device);
    for (const QString &unit : units) {
        unpack(container, unit, QStringLiteral("ppuFile"), libs + QLatin1Char('/') + unit + QStringLiteral(".ppu"));
        unpack(container, unit, QStringLiteral("oFile"), libs + QLatin1Char('/') + unit + QStringLiteral(".o"));
    }
}

// Runs Bin/fpcvexa with the options the build passes for a device and mode 0.
inline ToolRun compileForDevice(const QString &device, const QString &libs, const QString &projectFolder,
                            const QString &program, const QStringList &extra = {})
{
    QStringList args = {QStringLiteral("-FD") + treeFile(QStringLiteral("Bin")),
                        QStringLiteral("-Fu") + libs,
                        QStringLiteral("-Fu") + projectFolder + QLatin1Char('/'),
                        QStringLiteral("-d") + device,
                        QStringLiteral("-dRELEASE"),
                        QStringLiteral("-dFPC_VERSION_271"),
                        QStringLiteral("-dCM3"),
                        QStringLiteral("-dCORTEXM3"),
                        QStringLiteral("-Cparmv7m"),
                        QStringLiteral("-Sm")};
    args << extra;
    args << QStringLiteral("-vi") << QStringLiteral("-vh") << QStringLiteral("-vw")
         << QStringLiteral("-Parm") << QStringLiteral("-Tembedded")
         << QStringLiteral("-Wp") + device << program;
    return runTool(treeFile(QStringLiteral("Bin/fpcvexa")), args, projectFolder);
}

// A start-up unit as the IDE writes it: the family's statements in its
// initialization, SysCfg in its uses clause; extra declarations after uses.
inline QByteArray startupUnit(const QString &statements, const QString &declarations = {})
{
    return QStringLiteral("unit SysInit;\r\n\r\ninterface\r\n\r\nuses\r\n  SysCfg;\r\n\r\n%1"
                          "procedure SystemInitialization;\r\n\r\nimplementation\r\n\r\n"
                          "procedure SystemInitialization;\r\nbegin\r\n%2\r\nend;\r\n\r\n"
                          "initialization\r\n  SystemInitialization;\r\nend.\r\n")
        .arg(declarations, statements)
        .toLatin1();
}

// Unpacks the device's SysCfg unit of one variant from Libs/SysCfg.ecl as the
// build does ("Libs/SysCfg.ppu", "Libs/SysCfg.o"); false when a record is missing.
inline bool unpackSysCfg(const QString &libs, const QString &device, const QString &variant)
{
    core::TDataFile container(treeFile(QStringLiteral("Libs/SysCfg.ecl")));
    return unpack(container, device, variant + QStringLiteral("_ppuFile"), libs + QStringLiteral("/SysCfg.ppu"))
           && unpack(container, device, variant + QStringLiteral("_oFile"), libs + QStringLiteral("/SysCfg.o"));
}

struct Section
{
    quint32 vma = 0;
    quint32 lma = 0;
    quint32 size = 0;
};

// The sections that `objdump -h` lists, by name.
inline QMap<QString, Section> sections(const QString &elf)
{
    const ToolRun r = runTool(treeFile(QStringLiteral("Bin/objdump")), {QStringLiteral("-h"), elf},
                      QFileInfo(elf).absolutePath());
    QMap<QString, Section> result;
    static const QRegularExpression row(QStringLiteral(
        R"(^\s*\d+\s+(\S+)\s+([0-9a-f]{8})\s+([0-9a-f]{8})\s+([0-9a-f]{8})\s)"));
    for (const QString &line : r.out.split(QLatin1Char('\n'))) {
        const auto m = row.match(line);
        if (m.hasMatch())
            result.insert(m.captured(1), {m.captured(3).toUInt(nullptr, 16), m.captured(4).toUInt(nullptr, 16),
                                          m.captured(2).toUInt(nullptr, 16)});
    }
    return result;
}

// The value of a symbol of the ELF file, as `nm` shows it; -1 when missing.
inline qint64 symbol(const QString &elf, const QString &name)
{
    const ToolRun r = runTool(QStandardPaths::findExecutable(QStringLiteral("arm-none-eabi-nm")), {elf},
                      QFileInfo(elf).absolutePath());
    for (const QString &line : r.out.split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() == 3 && parts[2] == name)
            return parts[0].toLongLong(nullptr, 16);
    }
    return -1;
}

} // namespace velmora::test::compiler
