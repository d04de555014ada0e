// The compiler reports problems on standard output, one message a line, as
// "file(line,col) Kind: text", and fails with exit code 1; no image is left.

#include "tests/toolchain/CompilerTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora::test;
using namespace velmora::test::compiler;

namespace {

// Compiles a program with known mistakes for one device and checks the exit code, four exact
// message lines, the error stream and the absence of a hex file. The output is kept in one run
// result, so every check after the compile reads the same run.
TEST(CompilerMessages, ErrorsAndWarningsComeAsPositionedLinesOnStandardOutput)
{
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("project"));
    const QString libs = dir.filePath(QStringLiteral("Libs"));
    QDir().mkpath(libs);
    writeFile(project + QStringLiteral("/broken.tps"), readFile(dataPath(QStringLiteral("fpc/broken.tps"))));
    unpackRtl(libs, QStringLiteral("LPC1768"));

    const ToolRun r = compileForDevice(QStringLiteral("LPC1768"), libs, project, project + QStringLiteral("/broken.tps"));
    EXPECT_EQ(r.exitCode, 1);
    // Splitting first makes the search below compare whole lines: a path before the file name or
    // extra text after the message fails it. Order is not checked, and further lines are allowed.
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    for (const char *expected : {
             R"(broken.tps(10,12) Warning: Local variable "Unset" does not seem to be initialized)",
             R"(broken.tps(14,3) Error: Identifier not found "Countr")",
             R"(broken.tps(15,14) Error: Incompatible types: got "Char" expected "LongWord")",
             R"(broken.tps(18) Fatal: There were 2 errors compiling module, stopping)",
         })
        EXPECT_TRUE(lines.contains(QLatin1String(expected))) << expected << "\nin:\n" << r.out.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("Error:"))) << "messages go to standard output only";
    // A hex file here would mean the failed compile still went on to produce an image.
    EXPECT_FALSE(QFileInfo::exists(project + QStringLiteral("/broken.hex")));
}

} // namespace
