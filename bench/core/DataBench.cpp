/*
 * Times look-ups in a record container and two ways of reading component text. The container file
 * and the text are built on first use and then shared, and the benchmarks fetch them before their
 * loops, so building them is not measured. One text benchmark parses into a general object tree,
 * the other fills bound variables. Both run over the same string, so their throughput can be
 * compared directly.
 */
#include "core/data/ComponentText.h"
#include "core/data/DataFile.h"
#include "core/data/TovalekUtils.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace velmora::core;

namespace {

// 1000 records of 10240 bytes make 10,240,000 bytes of data, to which the record headers are
// added.
constexpr int RecordCount = 1000;
constexpr int RecordSize = 10 * 1024;

QString recordName(int i)
{
    // Used for writing as well as for looking up, so the names agree: the last record is Unit999.
    return QStringLiteral("Unit%1").arg(i);
}

// A 10 MB container of 1,000 records of 10 KB, written in one go.
const QString &container()
{
    // The folder is declared ahead of the path because the path's initialiser already uses it.
    // Being static, it lasts until the process ends and the file with it.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("units.ecl"));
        TDataFile encoder(p);
        QByteArray bytes;
        const QByteArray data(RecordSize, 'u');
        // The encoder only turns records into bytes here. They are collected in memory and written
        // by one call, which avoids a thousand separate updates of the file.
        for (int i = 0; i < RecordCount; ++i)
            bytes += encoder.EncodeRecord(QStringLiteral("LPC1768"), recordName(i), data);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        // As an installed container: not written in the last seconds.
        f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
        return p;
    }();
    return path;
}

// Every record read by name: each look-up scans the headers from the start.
void BM_ReadAllRecords(benchmark::State &state)
{
    TDataFile file(container());
    QByteArray data;
    for (auto _ : state) {
        for (int i = 0; i < RecordCount; ++i) {
            // The section is asked for in lower case although container() wrote it as LPC1768, so
            // the time applies to a name that differs in case.
            file.ReadStream(QStringLiteral("lpc1768"), recordName(i), data);
            benchmark::DoNotOptimize(data.data());
        }
    }
    // One pass reads all the records, so the file size, headers included, is counted once per
    // pass.
    state.SetBytesProcessed(state.iterations() * QFile(container()).size());
    state.SetItemsProcessed(state.iterations() * RecordCount);
}
BENCHMARK(BM_ReadAllRecords)->Unit(benchmark::kMillisecond);

// One look-up of the last record: a scan over all 1,000 headers.
void BM_FindLastRecord(benchmark::State &state)
{
    TDataFile file(container());
    for (auto _ : state)
        benchmark::DoNotOptimize(file.ValueExists(QStringLiteral("LPC1768"), recordName(RecordCount - 1)));
}
BENCHMARK(BM_FindLastRecord)->Unit(benchmark::kMicrosecond);

// About 1 MB of library description text: targets with element collections
// and an interface section of string-list lines.
const QString &componentText()
{
    static const QString text = [] {
        QString t = QStringLiteral("object EmbeddedLibrary1: TEmbeddedLibrary\r\n  ID = 'GPIO'\r\n"
                                   "  IsPublished = True\r\n  InterfaceSection.Strings = (\r\n");
        // The doubled quote in it''s stands for a single one within a quoted string. The number
        // sign before the pin is inside the quotes as well, so it is plain text and not a
        // character code.
        for (int i = 0; i < 2000; ++i)
            t += QStringLiteral("    'procedure GPIO_SetPin%1(Port: LongWord; Pin: Byte); // it''s pin #%1'\r\n").arg(i);
        t += QStringLiteral("    '')\r\n  Targets = <\r\n");
        int target = 0;
        // The size is checked after a whole target, so the text passes 1048576 characters by less
        // than one target with its 20 elements.
        while (t.size() < 1024 * 1024) {
            t += QStringLiteral("    item\r\n      Name = 'LPC17%1'\r\n      Elements = <\r\n").arg(target++);
            for (int e = 0; e < 20; ++e)
                t += QStringLiteral("        item\r\n          ElementType = etStdFunc\r\n          Name = 'GPIO_Func%1'\r\n"
                                    "          Visible = True\r\n          Help = 'Sets the pin '#13#10 +\r\n"
                                    "            'and returns.'\r\n        end")
                         .arg(e);
            t += QStringLiteral(">\r\n    end");
        }
        t += QStringLiteral(">\r\nend\r\n");
        return t;
    }();
    return text;
}

void BM_ParseComponentText(benchmark::State &state)
{
    const QString &text = componentText();
    for (auto _ : state) {
        // The tree is built and destroyed within each pass, so releasing it is part of the time.
        TComponentObject root = TComponentTextReader::parse(text);
        benchmark::DoNotOptimize(root.properties.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ParseComponentText)->Unit(benchmark::kMillisecond);

void BM_LoadComponentText(benchmark::State &state)
{
    const QString &text = componentText();
    struct Element {
        int type = 0;
        QString name, help;
        bool visible = false;
    };
    for (auto _ : state) {
        // The variables are declared inside the loop, so each pass fills empty ones. Outside it,
        // targets would grow with each pass.
        QString id;
        bool published = false;
        QStringList lines;
        std::vector<std::pair<QString, std::vector<Element>>> targets;
        TPropertyBinder b;
        b.bind(QStringLiteral("ID"), id)
            .bind(QStringLiteral("IsPublished"), published)
            .bind(QStringLiteral("InterfaceSection"), lines)
            .bindCollection(QStringLiteral("Targets"), [&](TPropertyBinder &item) {
                // The nested callback keeps a reference to this new entry. Appending another
                // target may move the vector's contents, so the elements of one target have to be
                // read before the next target is added. The same holds for el and the elements
                // below.
                auto &t = targets.emplace_back();
                item.bind(QStringLiteral("Name"), t.first)
                    .bindCollection(QStringLiteral("Elements"), [&t](TPropertyBinder &e) {
                        Element &el = t.second.emplace_back();
                        // The list of names holds the one value that the generated text uses for
                        // this property.
                        e.bindEnum(QStringLiteral("ElementType"), el.type, {QStringLiteral("etStdFunc")})
                            .bind(QStringLiteral("Name"), el.name)
                            .bind(QStringLiteral("Visible"), el.visible)
                            .bind(QStringLiteral("Help"), el.help);
                    });
            });
        // The binder only describes where values go, and this call reads the text and fills the
        // variables, so all of them must still exist at this point.
        LoadComponentFromText(text, b);
        benchmark::DoNotOptimize(targets.data());
    }
    // size() counts characters. The generated text is plain ASCII, so this equals its length in
    // bytes when stored in a file.
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_LoadComponentText)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
