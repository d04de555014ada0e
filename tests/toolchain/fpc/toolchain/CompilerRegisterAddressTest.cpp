// The controller units in Libs/System.ecl put each peripheral register at the
// address of the user manual, which our device definitions give as well: a
// program taking a register's address in a typed constant gets that address.

#include "tests/toolchain/CompilerTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::test;
using namespace velmora::test::compiler;

namespace {

struct RegisterCase
{
    const char *device;
    const char *reference;   // the register as the controller unit names it
    quint32 address;         // where the user manual has it
    const char *definitions; // our device definitions of the device
    const char *name;        // the register's name there
};

const RegisterCase kRegisters[] = {
    // LPC13xx: SSP1 has its own block, above SSP0's.
    {"LPC1313", "LPC_SSP0", 0x40040000, "LPC13xx.inc", "SSP0_CR0"},
    {"LPC1313", "LPC_SSP1", 0x40058000, "LPC13xx.inc", "SSP1_CR0"},
    {"LPC1313", "LPC_SSP1.CR0", 0x40058000, "LPC13xx.inc", "SSP1_CR0"},
    {"LPC1343", "LPC_SSP1", 0x40058000, "LPC13xx.inc", "SSP1_CR0"},
    {"LPC1343", "LPC_SSP1.DR", 0x40058008, "LPC13xx.inc", "SSP1_DR"},
    // LPC176x: three reserved words between the port 0 and port 2 interrupt
    // registers.
    {"LPC1768", "LPC_GPIOINT.IntStatus", 0x40028080, "LPC176x.inc", "IOINTSTATUS"},
    {"LPC1768", "LPC_GPIOINT.IO0IntStatR", 0x40028084, "LPC176x.inc", "IO0INTSTATR"},
    {"LPC1768", "LPC_GPIOINT.IO0IntEnF", 0x40028094, "LPC176x.inc", "IO0INTENF"},
    {"LPC1768", "LPC_GPIOINT.IO2IntStatR", 0x400280A4, "LPC176x.inc", "IO2INTSTATR"},
    {"LPC1768", "LPC_GPIOINT.IO2IntStatF", 0x400280A8, "LPC176x.inc", "IO2INTSTATF"},
    {"LPC1768", "LPC_GPIOINT.IO2IntClr", 0x400280AC, "LPC176x.inc", "IO2INTCLR"},
    {"LPC1768", "LPC_GPIOINT.IO2IntEnR", 0x400280B0, "LPC176x.inc", "IO2INTENR"},
    {"LPC1768", "LPC_GPIOINT.IO2IntEnF", 0x400280B4, "LPC176x.inc", "IO2INTENF"},
    // LPC176x SPI: the clock counter register before the three reserved words.
    {"LPC1768", "LPC_SPI.SPCR", 0x40020000, "LPC176x.inc", "SPI_SPCR"},
    {"LPC1768", "LPC_SPI.SPDR", 0x40020008, "LPC176x.inc", "SPI_SPDR"},
    {"LPC1768", "LPC_SPI.SPCCR", 0x4002000C, "LPC176x.inc", "SPI_SPCCR"},
    {"LPC1768", "LPC_SPI.SPINT", 0x4002001C, "LPC176x.inc", "SPI_SPINT"},
    {"LPC1754", "LPC_SPI.SPINT", 0x4002001C, "LPC176x.inc", "SPI_SPINT"},
    {"LPC1769", "LPC_GPIOINT.IO2IntEnF", 0x400280B4, "LPC176x.inc", "IO2INTENF"},
};

// The address a register declaration of our device definitions gives; -1
// when the file has none of that name.
qint64 definedAddress(const QString &file, const QString &name)
{
    const QString text =
        QString::fromLatin1(readFile(sourceFile(QStringLiteral("data/McuDefs/registers/") + file)));
    const QRegularExpression declaration(QStringLiteral(R"(^\s*%1\s*:\s*\w+\s+absolute\s+\$([0-9A-Fa-f]+))")
                                             .arg(QRegularExpression::escape(name)),
                                         QRegularExpression::MultilineOption);
    const auto m = declaration.match(text);
    return m.hasMatch() ? m.captured(1).toLongLong(nullptr, 16) : -1;
}

// The 32-bit little-endian word the image holds at an address of .data;
// -1 when the dump does not cover it.
qint64 dataWord(const QString &elf, quint32 address)
{
    const ToolRun r = runTool(treeFile(QStringLiteral("Bin/objdump")),
                              {QStringLiteral("-s"), QStringLiteral("-j"), QStringLiteral(".data"), elf},
                              QFileInfo(elf).absolutePath());
    static const QRegularExpression row(QStringLiteral(R"(^ ([0-9a-f]{8})((?: [0-9a-f]{2,8}){1,4}))"));
    QMap<quint32, quint8> bytes;
    for (const QString &line : r.out.split(QLatin1Char('\n'))) {
        const auto m = row.match(line);
        if (!m.hasMatch())
            continue;
        quint32 at = m.captured(1).toUInt(nullptr, 16);
        const QString hex = m.captured(2).remove(QLatin1Char(' '));
        for (int i = 0; i + 1 < hex.size(); i += 2)
            bytes.insert(at++, quint8(hex.mid(i, 2).toUInt(nullptr, 16)));
    }
    quint32 word = 0;
    for (int i = 3; i >= 0; --i) {
        if (!bytes.contains(address + i))
            return -1;
        word = word << 8 | bytes[address + i];
    }
    return word;
}

TEST(CompilerRegisterAddress, ControllerUnitsPlaceRegistersAtTheManualsAddresses)
{
    for (const RegisterCase &c : kRegisters) {
        const QString device = QString::fromLatin1(c.device);
        const QString reference = QString::fromLatin1(c.reference);
        SCOPED_TRACE(device.toStdString() + " " + reference.toStdString());

        EXPECT_EQ(definedAddress(QString::fromLatin1(c.definitions), QString::fromLatin1(c.name)), c.address);

        QTemporaryDir dir;
        const QString project = dir.filePath(QStringLiteral("project"));
        const QString libs = dir.filePath(QStringLiteral("Libs"));
        QDir().mkpath(libs);
        unpackRtl(libs, device);
        writeFile(project + QStringLiteral("/probe.pas"),
                  QStringLiteral("program probe;\n\nconst\n  Address: longword = LongWord(@%1);\n\n"
                                 "var\n  Seen: longword;\n\nbegin\n  Seen := Address;\nend.\n")
                      .arg(reference)
                      .toLatin1());

        const ToolRun r = compileForDevice(device, libs, project, project + QStringLiteral("/probe.pas"));
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
        if (r.exitCode != 0)
            continue;
        const QString elf = project + QStringLiteral("/probe.elf");
        const qint64 at = symbol(elf, QStringLiteral("TC_$P$PROBE_$$_ADDRESS"));
        ASSERT_GE(at, 0);
        const qint64 word = dataWord(elf, quint32(at));
        EXPECT_EQ(word, c.address) << "0x" << QString::number(word, 16).toStdString() << " instead of 0x"
                                   << QString::number(c.address, 16).toStdString();
    }
}

} // namespace
