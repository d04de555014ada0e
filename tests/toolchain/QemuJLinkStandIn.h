#pragma once

// The hardware tests' board: plain.pas built for the LPC1768 and linked with
// its RAM where qemu's Cortex-M3 board has some, and a J-Link GDB server
// stand-in that logs its arguments, one a line, then runs that board with a
// gdb stub on the port it was given.

#include "tests/toolchain/CompilerTestSupport.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace velmora::test::compiler {

// Builds folder/plain.pas (unpacking the LPC1768 units into libs) and sets
// elf to the program it made.
inline void buildPlainForQemu(const QString &libs, const QString &folder, QString &elf)
{
    QDir().mkpath(libs);
    writeFile(folder + QStringLiteral("/plain.pas"), readFile(dataPath(QStringLiteral("fpc/plain.pas"))));
    writeFile(folder + QStringLiteral("/moved-ram.ld"), readFile(dataPath(QStringLiteral("fpc/moved-ram.ld"))));
    unpackRtl(libs, QStringLiteral("LPC1768"));
    const ToolRun built = compileForDevice(QStringLiteral("LPC1768"), libs, folder, folder + QStringLiteral("/plain.pas"),
                                           {QStringLiteral("-g"), QStringLiteral("-k") + folder + QStringLiteral("/moved-ram.ld")});
    ASSERT_EQ(built.exitCode, 0) << built.out.toStdString();
    elf = folder + QStringLiteral("/plain.elf");
}

// Writes tools/JLinkGDBServerCL: its arguments to log, then qemu running elf.
inline void writeJLinkStandIn(const QString &tools, const QString &log, const QString &qemu, const QString &elf)
{
    QDir().mkpath(tools);
    const QString stub = tools + QStringLiteral("/JLinkGDBServerCL");
    writeFile(stub, QStringLiteral("#!/bin/sh\n"
                                   "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1'\n"
                                   "port=2331\n"
                                   "while [ $# -gt 0 ]; do [ \"$1\" = -port ] && port=$2; shift; done\n"
                                   "exec '%2' -M lm3s6965evb -S -gdb tcp:127.0.0.1:$port -display none -nodefaults "
                                   "-kernel '%3'\n")
                        .arg(log, qemu, elf)
                        .toUtf8());
    QFile::setPermissions(stub, QFile::permissions(stub) | QFileDevice::ExeOwner);
}

} // namespace velmora::test::compiler
