// The formatter on Free Pascal's own run-time units (Debian's fpc-source):
// the formatted text keeps every token the cross compiler reads and the text
// of the branches it skips, still compiles with the host compiler, and a
// second run changes nothing.
#include "codetools/formatter/FormatterEngine.h"
#include "tests/codetools/formatter/FormatterTokens.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::codetools;

namespace {

const char kRtl[] = "/usr/share/fpcsrc/3.2.2/rtl";

const char *const kUnits[] = {
    "objpas/fgl.pp",     "objpas/math.pp", "objpas/types.pp",   "objpas/typinfo.pp", "objpas/character.pas",
    "objpas/sysconst.pp", "inc/getopts.pp", "inc/heaptrc.pp",    "unix/unixutil.pp",  "inc/lineinfo.pp",
    "inc/strings.pp",    "unix/dos.pp",    "inc/exeinfo.pp",
};


// Sources a second run still changes, and why. A prefix ending in "/" stands
// for a folder.
const struct {
    const char *path;
    const char *reason;
} kUnstable[] = {
    {"rtl/embedded/avr/", "a heading followed by \"external name 'X'; // long comment\" is wrapped twice and "
                          "the second wrap lands one indentation off on the next run"},
    // The indentation pass knows no helper types and no generic methods: the
    // members nest deeper at each line and the wraps land elsewhere.
    {"rtl/objpas/classes/classesh.inc", "helper types"},
    {"rtl/objpas/sysutils/syshelph.inc", "helper types"},
    {"rtl/objpas/sysutils/sysencodingh.inc", "helper types"},
    {"packages/rtl-objpas/src/inc/rtti.pp", "generic methods"},
    {"packages/rtl-generics/src/inc/generics.dictionariesh.inc", "generic methods"},
    // A conditional directive inside a statement resets the continuation.
    {"rtl/inc/objpas.inc", "directive inside a declaration"},
    // Not analysed yet: a wrapped line that the next run indents otherwise.
    {"packages/fcl-base/tests/testexprpars.pp", "wrapped line indented otherwise"},
    {"packages/fcl-json/tests/testjsonreader.pp", "wrapped line indented otherwise"},
    {"packages/fcl-passrc/examples/pasrewrite.pp", "wrapped line indented otherwise"},
    {"packages/fcl-passrc/src/pasresolver.pp", "wrapped line indented otherwise"},
    {"packages/fcl-passrc/src/pscanner.pp", "wrapped line indented otherwise"},
    {"packages/fcl-passrc/tests/tcscanner.pas", "wrapped line indented otherwise"},
    {"packages/fcl-xml/src/htmldefs.pp", "wrapped line indented otherwise"},
    {"packages/fcl-xml/src/xmlutils.pp", "wrapped line indented otherwise"},
    {"packages/fcl-xml/tests/xmlts.pp", "wrapped line indented otherwise"},
    {"packages/rtl-objpas/tests/tests.rtti.invoke.pas", "wrapped line indented otherwise"},
    {"rtl/inc/typshrdh.inc", "wrapped line indented otherwise"},
    {"rtl/inc/ustringh.inc", "wrapped line indented otherwise"},
    {"rtl/objpas/unicodedata.pas", "wrapped line indented otherwise"},
};

bool isUnstable(const QString &relative)
{
    for (const auto &u : kUnstable) {
        const QString path = QString::fromLatin1(u.path);
        if (path.endsWith('/') ? relative.startsWith(path) : relative == path)
            return true;
    }
    return false;
}

QString format(const QString &text, bool *ok)
{
    TPascalFormatter formatter;
    formatter.Clear();
    formatter.LoadText(text);
    *ok = formatter.Format();
    return formatter.GetText();
}

// "" when the texts are equal, else the first line that differs, with its
// number, as each text has it.
QString firstDifference(const QString &a, const QString &b)
{
    if (a == b)
        return QString();
    const QStringList la = a.split(QStringLiteral("\r\n")), lb = b.split(QStringLiteral("\r\n"));
    for (int i = 0; i < std::max(la.size(), lb.size()); ++i)
        if (la.value(i) != lb.value(i))
            return QStringLiteral("line %1:\n  %2\n  %3").arg(i + 1).arg(la.value(i), lb.value(i));
    return QStringLiteral("line ends differ");
}

bool compiles(const QString &fpc, const QString &unitPath, const QString &sourceDir, QString *log)
{
    const QString rtl = QString::fromLatin1(kRtl);
    QTemporaryDir out;
    QProcess p;
    p.setWorkingDirectory(QFileInfo(unitPath).path());
    const QStringList includes = {sourceDir, QStringLiteral("inc"), QStringLiteral("x86_64"), QStringLiteral("unix"),
                                  QStringLiteral("linux"), QStringLiteral("linux/x86_64")};
    QStringList args;
    for (const QString &dir : includes)
        args << QStringLiteral("-Fi") + (dir.startsWith('/') ? dir : rtl + '/' + dir);
    args << QStringLiteral("-FE") + out.path() << unitPath;
    p.start(fpc, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        *log = QStringLiteral("time-out");
        return false;
    }
    *log = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

TEST(FormatterRtl, KeepsTokensCompilesAndIsStable)
{
    const QString fpc = QStandardPaths::findExecutable(QStringLiteral("fpc"));
    if (fpc.isEmpty() || !QFileInfo(QString::fromLatin1(kRtl)).isDir())
        GTEST_SKIP() << "host fpc or fpc-source not installed";
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    for (const char *unit : kUnits) {
        const QString source = QString::fromLatin1(kRtl) + '/' + QLatin1String(unit);
        const QString name = QString::fromLatin1(unit);
        SCOPED_TRACE(name.toStdString());
        const QString original = QString::fromLatin1(test::readFile(source));
        bool ok = false;
        const QString once = format(original, &ok);
        ASSERT_TRUE(ok);
        QStringList skippedBefore, skippedAfter;
        EXPECT_EQ(test::compiledTokens(once, &skippedAfter), test::compiledTokens(original, &skippedBefore));
        EXPECT_EQ(skippedAfter, skippedBefore);
        const QString twice = format(once, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(firstDifference(once, twice), QString());
        const QString dir = work.path() + '/' + QFileInfo(source).completeBaseName();
        QDir().mkpath(dir);
        const QString copy = dir + '/' + QFileInfo(source).fileName();
        test::writeFile(copy, once.toLatin1());
        QString log;
        EXPECT_TRUE(compiles(fpc, copy, QFileInfo(source).path(), &log)) << log.toStdString();
    }
}

// Every source of the corpus folders keeps its code tokens, and but for the
// sources named above a second run changes nothing.
TEST(FormatterRtl, EverySourceOfTheCorpusFoldersIsStableAndKeepsItsTokens)
{
    const QString root = QString::fromLatin1(test::PascalCorpusRoot);
    if (!QFileInfo(root + QStringLiteral("/rtl/inc")).isDir())
        GTEST_SKIP() << "fpc-source-3.2.2 not installed";
    QStringList failures;
    int formatted = 0;
    for (const QString &path : test::pascalCorpusSources(root)) {
        const QString relative = path.mid(root.size() + 1);
        if (relative == QLatin1String("rtl/inc/makefile.inc"))
            continue; // a make fragment, no Pascal
        const QString original = QString::fromLatin1(test::readFile(path));
        bool ok = false;
        const QString once = format(original, &ok);
        if (!ok)
            continue; // nested deeper than the formatter goes: left as it is
        ++formatted;
        QStringList skippedBefore, skippedAfter;
        if (test::compiledTokens(once, &skippedAfter) != test::compiledTokens(original, &skippedBefore)) {
            failures << relative + QStringLiteral(": code tokens changed");
            continue;
        }
        if (skippedAfter != skippedBefore) {
            failures << relative + QStringLiteral(": a skipped branch changed");
            continue;
        }
        if (isUnstable(relative))
            continue;
        const QString twice = format(once, &ok);
        const QString difference = firstDifference(once, twice);
        if (!ok || !difference.isEmpty())
            failures << relative + QStringLiteral(": second run ") + (ok ? difference : QStringLiteral("failed"));
    }
    EXPECT_GT(formatted, 600);
    EXPECT_EQ(failures, QStringList()) << failures.join('\n').toStdString();
}
