// Library reference pages: one request of a fresh connection (reading the
// index, inflating the library, reading the page template, formatting and
// converting every example) for a library of 60 documented routines, and for
// the shipped GPIO library.
#include "codetools/help/HelpConnections.h"
#include "core/data/DataFile.h"
#include "platform/InstallPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <zlib.h>

using namespace velmora;
using namespace velmora::codetools;

namespace {

QByteArray zlibStream(const QByteArray &bytes)
{
    // qCompress writes the uncompressed size as four bytes ahead of the zlib data. Dropping them
    // leaves a plain zlib stream.
    return qCompress(bytes, 9).mid(4); // without the length qCompress puts in front
}

// 60 routines, each with a summary, two parameters, a prototype and a
// 10-line example.
QByteArray bigLibrary()
{
    QByteArray text = "object EmbeddedLibrary: TEmbeddedLibrary\n  ID = 'Big'\n  Title = 'Big'\n"
                      "  IsPublished = True\n  Targets = <\n    item\n      Name = 'LPC1768'\n      Elements = <\n";
    for (int i = 0; i < 60; ++i) {
        const QByteArray n = "Big_Routine" + QByteArray::number(i);
        // The help is built as the inside of a quoted string, so the quotes in it matter. In the
        // example lines '#13#10' closes the string, adds a carriage return and line feed by their
        // codes and opens the string again.
        QByteArray help = "<summary>Does step " + QByteArray::number(i) +
                          " with [c]Value[/c] and more words to fill a line of text.</summary>"
                          "<param name=\"Port\">The port.</param><param name=\"Value\">The value.</param>"
                          "<_prototype>procedure " + n + "(Port:Byte;Value:LongWord);</_prototype>"
                          "<example>Use:<code>";
        for (int k = 0; k < 10; ++k)
            help += "if Value>" + QByteArray::number(k) + " then " + n + "(Port,Value-1);[br/]'#13#10'";
        help += "</code></example>";
        // i / 10 spreads the routines over six sections of ten: routine 0 falls in S0, routine 59
        // in S5.
        text += "        item\n          ElementType = etStdFunc\n          Name = '" + n +
                "'\n          Visible = True\n          SectionName = 'S" + QByteArray::number(i / 10) +
                "'\n          Help = '" + help + "'\n        end\n";
    }
    text += "      >\n    end>\nend\n";
    return text;
}

// A scratch program folder with two libraries and their index. The temporary folder is deleted
// together with this object, so the tree has to outlive all requests made against it.
struct Tree {
    QTemporaryDir dir;
    Tree()
    {
        platform::setProgramDirOverride(dir.path());
        // The folder must exist before the copies and the writes below, since QFile does not
        // create missing directories.
        QDir(dir.path()).mkpath(QStringLiteral("Libs"));
        const QString install = QStringLiteral(VELMORA_INSTALL_TREE);
        QFile::copy(install + QStringLiteral("/libvexa.rcc"), dir.filePath(QStringLiteral("libvexa.rcc")));
        QFile::copy(install + QStringLiteral("/Libs/LPC17xxGPIO.lib"), dir.filePath(QStringLiteral("Libs/LPC17xxGPIO.lib")));
        // Both libraries are entered in the index under the same section, with the library's file
        // name without its extension as the key.
        core::TDataFile index(dir.filePath(QStringLiteral("Libs/libinfos.dat")));
        index.WriteInteger(QStringLiteral("LIBRARY_TYPE"), QStringLiteral("Big"), 0);
        index.WriteInteger(QStringLiteral("LIBRARY_TYPE"), QStringLiteral("LPC17xxGPIO"), 0);
        QFile lib(dir.filePath(QStringLiteral("Libs/Big.lib")));
        if (lib.open(QIODevice::WriteOnly))
            lib.write(zlibStream(bigLibrary()));
    }
};

// The shared body of both benchmarks. The tree is built before the loop and is not timed, while a
// new connection is made in each pass so that nothing held by the connection object is reused.
void page(benchmark::State &state, const QString &url)
{
    Tree tree;
    qint64 bytes = 0;
    for (auto _ : state) {
        TLibraryConnection connection;
        connection.SetDeviceName(QStringLiteral("LPC1768"));
        connection.Get(url);
        // Any status but 200 ends the run as an error, so the time of a failed request is not
        // reported as a result. The page_bytes counter is then left unset.
        if (connection.StatusCode() != 200) {
            state.SkipWithError("no page");
            return;
        }
        bytes = connection.Result().size();
    }
    state.counters["page_bytes"] = double(bytes);
}

void BM_LibraryPage60Routines(benchmark::State &state)
{
    // The folder and the page in the address both carry the library's name, as in the index entry
    // and in Big.lib.
    page(state, QStringLiteral("lib:/Big/Big.html"));
}
BENCHMARK(BM_LibraryPage60Routines)->Unit(benchmark::kMillisecond);

void BM_LibraryPageShippedGPIO(benchmark::State &state)
{
    page(state, QStringLiteral("lib:/LPC17xxGPIO/LPC17xxGPIO.html"));
}
BENCHMARK(BM_LibraryPageShippedGPIO)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
