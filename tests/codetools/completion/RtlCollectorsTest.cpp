// The completion collectors over Free Pascal's own run-time sources (Debian's
// fpc-source package): nothing raises, every routine heading of the interface
// gets an entry, and a few entries read off the files come out exactly.

#include "codetools/completion/PascalCodeCompletion.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::codetools;

namespace {

const QString Rtl = QStringLiteral("/usr/share/fpcsrc/3.2.2/rtl/");

// The routine names a plain reading of the text finds: every line that
// begins with "function" or "procedure" before "implementation".
QSet<QString> headingNames(const QString &text)
{
    static const QRegularExpression heading(QStringLiteral("^\\s*(?:function|procedure)\\s+(\\w+)\\s*[(:;]"),
                                            QRegularExpression::MultilineOption
                                                | QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression implementation(QStringLiteral("^\\s*implementation\\b"),
                                                   QRegularExpression::MultilineOption
                                                       | QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch end = implementation.match(text);
    const QString part = end.hasMatch() ? text.left(end.capturedStart()) : text;
    QSet<QString> names;
    for (auto it = heading.globalMatch(part); it.hasNext();)
        names.insert(it.next().captured(1).toUpper());
    return names;
}

QString itemOf(const TNameValueList &list, const QString &name, int overload = 0)
{
    for (const TNameValue &entry : list)
        if (entry.Name == name && overload-- == 0)
            return entry.Value;
    return QStringLiteral("<none>");
}

} // namespace

TEST(RtlCollectors, EveryRoutineOfTheRunTimeInterfacesHasItsEntry)
{
    if (!QFileInfo::exists(Rtl + "inc/systemh.inc"))
        GTEST_SKIP() << "fpc-source-3.2.2 is not installed";
    core::RecordingPrompter prompter;
    // The ARM embedded target's symbols, as the project gives them.
    core::TIDEProject project;
    project.SetCompilerDirectives(QStringLiteral(
        "FPC,VER3,VER3_2,VER3_2_2,EMBEDDED,CPUARM,CPU32,ENDIAN_LITTLE,FPUSOFT,FPC_HAS_TYPE_SINGLE,"
        "FPC_HAS_TYPE_DOUBLE,FPC_HAS_FEATURE_HEAP,FPC_HAS_FEATURE_TEXTIO,FPC_HAS_FEATURE_ANSISTRINGS,"
        "FPC_HAS_FEATURE_CLASSES,FPC_HAS_FEATURE_EXCEPTIONS,FPC_HAS_FEATURE_DYNARRAYS"));
    core::setCurrentProject(&project);
    struct File {
        const char *path;
        // Names a plain reading finds that the symbols hide (not ARM, not
        // this feature set).
        QSet<QString> hidden;
    } files[] = {
        {"inc/systemh.inc",
         {"DELETE", "INSERT", "MOVEDATA", "FPC_SETSTRING_ANSISTR_PANSICHAR", "FPC_SETSTRING_ANSISTR_PWIDECHAR",
          "INTERLOCKEDCOMPAREEXCHANGE64", "INTERLOCKEDDECREMENT64", "INTERLOCKEDEXCHANGE64",
          "INTERLOCKEDEXCHANGEADD64", "INTERLOCKEDINCREMENT64", "SYSFLUSHSTDIO", "SYSINITSTDIO"}},
        {"objpas/sysutils/sysstrh.inc", {}},
        {"objpas/math.pp", {}},
    };
    for (const File &f : files) {
        const QString text = readSourceText(Rtl + QLatin1String(f.path));
        TCodeCompletionEngine engine;
        // A bare include text, and a unit with its implementation.
        EXPECT_NO_THROW(engine.CollectParameters(text)) << f.path;
        QSet<QString> entries;
        for (const TNameValue &e : std::as_const(engine.Parameters))
            entries.insert(e.Name);
        QStringList missing;
        for (const QString &name : headingNames(text))
            if (!entries.contains(name) && !f.hidden.contains(name))
                missing << name;
        missing.sort();
        EXPECT_TRUE(missing.isEmpty()) << f.path << ": " << missing.join(' ').toStdString();

        engine.Prefix = QStringLiteral("a");
        EXPECT_NO_THROW(engine.CollectCodePropositions(text)) << f.path;
    }

    TCodeCompletionEngine engine;
    engine.CollectParameters(readSourceText(Rtl + "inc/systemh.inc"));
    EXPECT_EQ(itemOf(engine.Parameters, "FILLCHAR"), QStringLiteral("\"var x;\",\"count: SizeInt;\",\"Value: Byte\""));
    EXPECT_EQ(itemOf(engine.Parameters, "MOVE"), QStringLiteral("\"const source;\",\"var dest;\",\"count: SizeInt\""));
    engine.CollectParameters(readSourceText(Rtl + "objpas/sysutils/sysstrh.inc"));
    // "Const Fmt : String; const Args : Array of const"
    EXPECT_EQ(itemOf(engine.Parameters, "FORMAT"), QStringLiteral("\"const Fmt: String;\",\"const Args: array of const\""));
    engine.CollectParameters(readSourceText(Rtl + "objpas/math.pp"));
    EXPECT_EQ(itemOf(engine.Parameters, "POWER"), QStringLiteral("\"base: float;\",\"exponent: float\""));
    EXPECT_TRUE(prompter.questions().isEmpty());
    core::setCurrentProject(nullptr);
}

// The shipped run-time list holds no method: no entry of it is a method of
// a type of the run-time sources (that no plain routine shares).
TEST(RtlCollectors, TheShippedRunTimeListHoldsNoMethod)
{
    if (!QFileInfo::exists(Rtl + "inc/systemh.inc"))
        GTEST_SKIP() << "fpc-source-3.2.2 is not installed";
    core::RecordingPrompter prompter;
    QSet<QString> methods, plain;
    for (const char *folder : {"inc", "objpas", "objpas/classes", "objpas/sysutils", "embedded"}) {
        const QDir dir(Rtl + QLatin1String(folder));
        for (const QString &name : dir.entryList({QStringLiteral("*.pp"), QStringLiteral("*.inc")}, QDir::Files)) {
            const QString text = readSourceText(dir.filePath(name));
            TCodeCompletionEngine all, routines;
            all.CollectParameters(text);
            routines.CollectParameters(text, true);
            for (const TNameValue &e : std::as_const(routines.Parameters))
                plain.insert(e.Name + QLatin1Char('=') + e.Value);
            for (const TNameValue &e : std::as_const(all.Parameters))
                methods.insert(e.Name + QLatin1Char('=') + e.Value);
        }
    }
    methods.subtract(plain);
    ASSERT_GT(methods.size(), 500); // the sources were read
    ASSERT_TRUE(methods.contains(QStringLiteral("PUT=\"Index: Integer;\",\"const S: string\"")));
    const QStringList lines =
        readSourceText(test::dataPath(QStringLiteral("../../data/resources/text/PASCALFUNCTIONS"))).split(QLatin1Char('\n'));
    QStringList found;
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        const QString name = lines.at(i).trimmed().mid(1).chopped(1);
        const QString key = name.toUpper() + QLatin1Char('=') + lines.at(i + 1).trimmed();
        if (methods.contains(key))
            found << key;
    }
    EXPECT_EQ(found, QStringList()) << found.join('\n').toStdString();
}
