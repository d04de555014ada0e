// The parser against real code no one here wrote: the units and programs of
// Free Pascal 3.2.2's own sources (Debian's fpc-source-3.2.2) parse without a
// grammar message. Include fragments are left out: a file is a unit, program
// or library when its first token after comments and directives is "unit",
// "program" or "library"; any other file (bodies kept in .inc files, pieces of
// declarations) is read only as part of the file that includes it.
#include "pascal/PascalParser.h"
#include "tests/support/TestSupport.h"

#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::codetools;

namespace {

// Files that do not parse here, and why.
const struct {
    const char *path;
    const char *reason;
} kExceptions[] = {
    {"rtl/inc/objc.pp", "Objective-Pascal (objcclass, objcprotocol, selectors), a dialect of Apple targets only"},
    {"packages/fcl-process/src/process.pp", "its interface and implementation are in processbody.inc, read through {$i}"},
    {"packages/fcl-process/src/processunicode.pp", "its interface and implementation are in processbody.inc, read through {$i}"},
};

// The symbols the compiler defines for the project's target (Free Pascal
// 3.2.2 for an ARM Cortex-M3 without operating system).
const char *const kDefines[] = {"FPC", "VER3", "VER3_2", "VER3_2_2", "CPUARM", "CPU32", "EMBEDDED", "ENDIAN_LITTLE"};

bool isUnitOrProgram(const QString &text)
{
    TPascalLexer lexer(text);
    for (const char *symbol : kDefines)
        lexer.define(QLatin1String(symbol));
    const TokenKind first = lexer.next().kind;
    return first == TokenKind::Unit || first == TokenKind::Program || first == TokenKind::Library;
}

} // namespace

TEST(PascalCorpus, FreePascalUnitsParseWithoutGrammarMessages)
{
    const QString root = QString::fromLatin1(test::PascalCorpusRoot);
    if (!QFileInfo(root + QStringLiteral("/rtl/inc")).isDir())
        GTEST_SKIP() << "fpc-source-3.2.2 not installed";
    QStringList exceptions;
    for (const auto &e : kExceptions)
        exceptions << QString::fromLatin1(e.path);
    QStringList failures;
    int parsed = 0;
    for (const QString &path : test::pascalCorpusSources(root)) {
        const QString relative = path.mid(root.size() + 1);
        if (exceptions.contains(relative))
            continue;
        const QString text = QString::fromLatin1(test::readFile(path));
        if (!isUnitOrProgram(text))
            continue;
        ++parsed;
        TPascalParser parser;
        for (const char *symbol : kDefines)
            parser.define(QLatin1String(symbol));
        QStringList messages;
        parser.onMessage = [&](const QString &m, int line, int column) {
            if (messages.size() < 3)
                messages << QStringLiteral("%1:%2:%3: %4").arg(relative).arg(line + 1).arg(column + 1).arg(m);
        };
        try {
            parser.parse(text);
        } catch (const EPascalParserEnd &e) {
            messages << relative + QStringLiteral(": ") + QString::fromUtf8(e.what());
        }
        failures << messages;
    }
    EXPECT_GT(parsed, 400);
    EXPECT_EQ(failures, QStringList()) << failures.join('\n').toStdString();
    // The exceptions are still there and still fail (else they are no
    // longer exceptions).
    for (const auto &e : kExceptions) {
        const QString path = root + '/' + QLatin1String(e.path);
        ASSERT_TRUE(QFileInfo(path).isFile()) << e.path;
        TPascalParser parser;
        for (const char *symbol : kDefines)
            parser.define(QLatin1String(symbol));
        bool failed = false;
        parser.onMessage = [&](const QString &, int, int) { failed = true; };
        try {
            parser.parse(QString::fromLatin1(test::readFile(path)));
        } catch (const EPascalParserEnd &) {
            failed = true;
        }
        EXPECT_TRUE(failed) << e.path << " parses now: " << e.reason;
    }
}
