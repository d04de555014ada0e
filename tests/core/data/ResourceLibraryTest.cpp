/*
 * Checks reading named texts and bytes out of a Qt binary resource file. A test first sets up a
 * TempInstallTree and puts libvexa.rcc into it, packed by the rcc tool or filled with junk, and
 * then reads by name. The read calls get no path, so the tree must be in place before them. A name
 * that is not in a loaded library raises an error, while a library that does not load gives an
 * empty optional.
 */
#include "core/data/ResourceLibrary.h"
#include "core/data/TovalekUtils.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace velmora::core;
using velmora::test::TempInstallTree;
using velmora::test::writeFile;

namespace {

// Packs `texts` (name -> plain text) into <tree>/libvexa.rcc the way the
// build does: each text as its zlib stream, rcc --binary without compression.
// A name starting with '!' is stored as given (not compressed).
void packLibrary(const TempInstallTree &tree, const QList<QPair<QString, QByteArray>> &texts)
{
    const QString work = tree.file(QStringLiteral("packing"));
    QDir().mkpath(work + QStringLiteral("/text"));
    QString qrc = QStringLiteral("<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n");
    for (const auto &t : texts) {
        QString name = t.first;
        QByteArray bytes = t.second;
        // mid(4) drops the length that qCompress puts before the zlib stream. The '!' is cut off
        // here, so neither the file name nor the alias contains it.
        if (name.startsWith(QLatin1Char('!')))
            name = name.mid(1);
        else
            bytes = qCompress(bytes).mid(4);
        writeFile(work + QStringLiteral("/text/") + name, bytes);
        qrc += QStringLiteral("<file alias=\"text/%1\">text/%1</file>\n").arg(name);
    }
    qrc += QStringLiteral("</qresource>\n</RCC>\n");
    writeFile(work + QStringLiteral("/lib.qrc"), qrc.toUtf8());
    const QString rcc = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/rcc");
    QProcess p;
    // lib.qrc is passed as a relative name, so rcc has to start in the packing folder.
    p.setWorkingDirectory(work);
    p.start(rcc, {QStringLiteral("--binary"), QStringLiteral("--no-compress"), QStringLiteral("lib.qrc"),
                  QStringLiteral("-o"), tree.file(QStringLiteral("libvexa.rcc"))});
    // ASSERT_* returns from the function it stands in, which is why this helper has to be void.
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

} // namespace

TEST(ResourceLibrary, ReadsTextsByNameIgnoringCase)
{
    TempInstallTree tree;
    // The length 5 is given because the data holds a NUL, where a plain literal would end.
    packLibrary(tree, {{QStringLiteral("FIXTURELIST"), "[A]\nunit_a\n[B]\r\nunit_b"},
                       {QStringLiteral("FIXTUREBYTES"), QByteArray("x\ny\0z", 5)}});
    EXPECT_EQ(ReadResourceText(QStringLiteral("FIXTURELIST")), QStringLiteral("[A]\r\nunit_a\r\n[B]\r\nunit_b\r\n"));
    EXPECT_EQ(ReadResourceText(QStringLiteral("fixtureList")), QStringLiteral("[A]\r\nunit_a\r\n[B]\r\nunit_b\r\n"));
    EXPECT_EQ(ReadResourceBytes(QStringLiteral("FIXTUREBYTES")), QByteArray("x\ny\0z", 5));

    const TResourceLibrary library;
    ASSERT_TRUE(library.isLoaded());
    // The same five bytes read as text become eight characters: LF turns into CR LF, the NUL
    // stays, and a final CR LF is added.
    EXPECT_EQ(library.readText(QStringLiteral("FIXTUREBYTES")), QStringLiteral("x\r\ny\u0000z\r\n"));
}

TEST(ResourceLibrary, MissingAndDamagedResourcesRaiseAndTheLibraryIsFreed)
{
    TempInstallTree tree;
    packLibrary(tree, {{QStringLiteral("FIXTUREGOOD"), "ok"}, {QStringLiteral("!FIXTUREBAD"), "not a zlib stream"}});
    // The second name would reach a real entry if it were simply joined to the text folder, so it
    // has to be refused as well.
    for (const char *name : {"NOSUCHTEXT", "../text/FIXTUREGOOD", "", "FIXTUREGOOD/"}) {
        SCOPED_TRACE(name);
        try {
            ReadResourceText(QString::fromLatin1(name));
            ADD_FAILURE() << "no error";
        } catch (const EResNotFound &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Resource %1 not found").arg(QLatin1String(name)));
        }
    }
    // This entry exists but was stored without compression, so the lookup succeeds and inflating
    // fails, with a different exception type.
    EXPECT_THROW(ReadResourceText(QStringLiteral("FIXTUREBAD")), EDecompressionError);
    // Nothing stays registered after a read, also after an error.
    EXPECT_FALSE(QDir(QStringLiteral(":/velmora-resource-library")).exists());
    EXPECT_EQ(ReadResourceText(QStringLiteral("FIXTUREGOOD")), QStringLiteral("ok\r\n"));
    EXPECT_FALSE(QDir(QStringLiteral(":/velmora-resource-library")).exists());
}

TEST(ResourceLibrary, ALibraryThatDoesNotLoadGivesNoText)
{
    TempInstallTree tree;
    EXPECT_FALSE(ReadResourceText(QStringLiteral("ANYTHING")).has_value());
    // A file that is present but has the wrong format must give the same result as no file at all.
    writeFile(tree.file(QStringLiteral("libvexa.rcc")), "this is no resource file");
    EXPECT_FALSE(ReadResourceText(QStringLiteral("ANYTHING")).has_value());
    EXPECT_FALSE(TResourceLibrary().isLoaded());
}
