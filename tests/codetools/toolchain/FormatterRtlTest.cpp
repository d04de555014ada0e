// The formatter on Free Pascal's own run-time units (Debian's fpc-source):
// the formatted text keeps every code token, still compiles with the host
// compiler, and a second run changes nothing.
#include "codetools/FormatterEngine.h"
#include "codetools/PascalLexer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::codetools;

namespace {

// The unit paths below and the relative include folders in compiles() are joined to this root. The
// test is skipped when it is not a directory.
const char kRtl[] = "/usr/share/fpcsrc/3.2.2/rtl";

const char *const kUnits[] = {
    "objpas/fgl.pp",     "objpas/math.pp", "objpas/types.pp",   "objpas/typinfo.pp", "objpas/character.pas",
    "objpas/sysconst.pp", "inc/getopts.pp", "inc/heaptrc.pp",    "unix/unixutil.pp",  "inc/lineinfo.pp",
    "inc/strings.pp",    "unix/dos.pp",    "inc/exeinfo.pp",
};


// A new formatter serves each call, so a second run cannot lean on state left by the first. The
// text comes back even when *ok is false, so the caller has to look at *ok before using it.
QString format(const QString &text, bool *ok)
{
    TPascalFormatter formatter;
    formatter.Clear();
    formatter.LoadText(text);
    *ok = formatter.Format();
    return formatter.GetText();
}

// The code tokens; reserved words and numbers compared in upper case.
QStringList codeTokens(const QString &text)
{
    // The end token is not added, so a text without tokens gives an empty list.
    TPascalLexer lexer(text);
    QStringList tokens;
    for (PascalToken t = lexer.next(); t.kind != TokenKind::EndOfText; t = lexer.next()) {
        // A token is folded when its upper-case text looks up to the kind it already has. A change
        // of case in such a word, or 1e5 turned into 1E5, is then no difference; other tokens must
        // keep their exact text.
        const bool folded = t.kind == TokenKind::Number
            || TPascalLexer::reservedWord(t.text.toUpper()) == t.kind;
        tokens << (folded ? t.text.toUpper() : t.text);
    }
    return tokens;
}

// "" when the texts are equal, else the first line that differs, with its
// number, as each text has it.
QString firstDifference(const QString &a, const QString &b)
{
    if (a == b)
        return QString();
    const QStringList la = a.split(QStringLiteral("\r\n")), lb = b.split(QStringLiteral("\r\n"));
    // The loop runs to the longer list, and value() gives an empty string past the end of the
    // shorter one. Both lines go into one arg() call, so a "%3" inside a source line is not taken
    // for a place marker.
    for (int i = 0; i < std::max(la.size(), lb.size()); ++i)
        if (la.value(i) != lb.value(i))
            return QStringLiteral("line %1:\n  %2\n  %3").arg(i + 1).arg(la.value(i), lb.value(i));
    // Reached for "a" against "a\r\n": the second splits into "a" and "", and the line absent from
    // the first reads as empty too.
    return QStringLiteral("line ends differ");
}

bool compiles(const QString &fpc, const QString &unitPath, const QString &sourceDir, QString *log)
{
    const QString rtl = QString::fromLatin1(kRtl);
    // The compiler's output goes here and is removed when the function returns.
    QTemporaryDir out;
    QProcess p;
    p.setWorkingDirectory(QFileInfo(unitPath).path());
    // The unit is compiled from a copy, so the folder of the original comes first: include files
    // lying beside it are still found.
    const QStringList includes = {sourceDir, QStringLiteral("inc"), QStringLiteral("x86_64"), QStringLiteral("unix"),
                                  QStringLiteral("linux"), QStringLiteral("linux/x86_64")};
    QStringList args;
    for (const QString &dir : includes)
        args << QStringLiteral("-Fi") + (dir.startsWith('/') ? dir : rtl + '/' + dir);
    args << QStringLiteral("-FE") + out.path() << unitPath;
    p.start(fpc, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        // Waits for the killed process to end before p and the output folder are destroyed.
        p.waitForFinished();
        *log = QStringLiteral("time-out");
        return false;
    }
    *log = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    // The exit code means something only after a normal exit, so a crash is ruled out first.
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
        // Latin-1 maps each byte to one character, so bytes above 127 come through here and
        // through toLatin1() below unchanged.
        const QString original = QString::fromLatin1(test::readFile(source));
        bool ok = false;
        const QString once = format(original, &ok);
        // Stops the whole test, as the checks below need formatted text; the EXPECT lines let the
        // remaining units run.
        ASSERT_TRUE(ok);
        EXPECT_EQ(codeTokens(once), codeTokens(original));
        const QString twice = format(once, &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(firstDifference(once, twice), QString());
        // The copy keeps its file name, because the compiler wants it to match the unit name.
        // objpas/math.pp becomes math/math.pp in the work folder.
        const QString dir = work.path() + '/' + QFileInfo(source).completeBaseName();
        QDir().mkpath(dir);
        const QString copy = dir + '/' + QFileInfo(source).fileName();
        test::writeFile(copy, once.toLatin1());
        QString log;
        EXPECT_TRUE(compiles(fpc, copy, QFileInfo(source).path(), &log)) << log.toStdString();
    }
}

