// The uses-clause engine against the compiler's own view: Free Pascal units
// from Debian's source package, compared with the used-unit lists that
// `ppudump` (fp-utils) reads from Debian's compiled .ppu files of the same
// units. These units declare generic records, classes and routines, set
// local switches that {$IFOPT} tests, and hide units behind {$IF}.

#include "pascal/PascalLanguageEngine.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::codetools;

namespace {

const char kSources[] = "/usr/share/fpcsrc/3.2.2";

// The compiled unit of that name from the installed run-time units.
QString findPpu(const QString &package, const QString &unit)
{
    const QDir lib(QStringLiteral("/usr/lib"));
    for (const QString &triplet : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QDir units(lib.filePath(triplet) + QStringLiteral("/fpc/3.2.2/units"));
        for (const QString &target : units.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString path = units.filePath(target) + '/' + package + '/' + unit + QStringLiteral(".ppu");
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return QString();
}

// The units ppudump lists as used, interface and implementation together,
// in lower case; System and objpas (used by every unit, and by every unit in
// objfpc mode) are named in no uses clause and are left out.
QStringList ppudumpUses(const QString &ppu)
{
    QProcess dump;
    dump.start(QStringLiteral("ppudump"), {ppu});
    EXPECT_TRUE(dump.waitForFinished(30000)) << ppu.toStdString();
    const QString out = QString::fromLatin1(dump.readAllStandardOutput());
    static const QRegularExpression line(QStringLiteral("^Uses unit: (\\w+)"), QRegularExpression::MultilineOption);
    QStringList units;
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const QString name = it.next().captured(1).toLower();
        if (name != QLatin1String("system") && name != QLatin1String("objpas"))
            units << name;
    }
    return units;
}

} // namespace

TEST(RtlUsesClause, MatchesTheCompiledUnitsUsedUnits)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ppudump")).isEmpty()) << "package fp-utils-3.2.2";
    const struct {
        const char *source;  // under the Free Pascal sources
        const char *package; // folder of the compiled unit
        const char *unit;
    } cases[] = {
        {"packages/rtl-objpas/src/inc/nullable.pp", "rtl-objpas", "nullable"},
        {"rtl/objpas/types.pp", "rtl", "types"},
        {"packages/rtl-objpas/src/inc/fmtbcd.pp", "rtl-objpas", "fmtbcd"},
    };
    for (const auto &c : cases) {
        const QString source = QLatin1String(kSources) + '/' + QLatin1String(c.source);
        ASSERT_TRUE(QFileInfo(source).isFile()) << source.toStdString() << " (package fpc-source-3.2.2)";
        const QString ppu = findPpu(QLatin1String(c.package), QLatin1String(c.unit));
        ASSERT_FALSE(ppu.isEmpty()) << c.unit << ".ppu (package fp-units-rtl-3.2.2)";
        const QStringList expected = ppudumpUses(ppu);
        ASSERT_FALSE(expected.isEmpty()) << c.unit;

        TPascalUsesClauseEngine engine;
        QStringList found;
        EXPECT_TRUE(engine.CollectUses(source, found)) << c.unit;
        EXPECT_EQ(found.join(',').toLower(), expected.join(',')) << c.unit;
    }
}
