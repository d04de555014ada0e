// Load and save of a 2 MB settings-like document: TXMLParser beside
// QDomDocument on the same bytes.
#include "core/XMLParser.h"
#include "core/XMLUtils.h"

#include <QBuffer>
#include <QByteArray>
#include <benchmark/benchmark.h>

#ifdef VELMORA_BENCH_QDOM
#include <QDomDocument>
#endif

using namespace velmora::core;

namespace {

// Sections of keys with attributes, text lists with escapes and line breaks.
const QByteArray &documentBytes()
{
    // The lambda runs once, on the first call; later calls return the same bytes, so each
    // benchmark works on an identical document.
    static const QByteArray bytes = [] {
        TXMLParser doc;
        TXMLItem *root = doc.GetRoot();
        root->SetName(QStringLiteral("Settings"));
        SetXMLParam(QStringLiteral("Version"), QStringLiteral("1"), root);
        int n = 0;
        while (true) {
            TXMLItem *section = AddXMLItem(QStringLiteral("Section%1").arg(n), root);
            // With n = 3 and k = 7 the value reads: value 3 & "quoted" <7>. Its markup characters
            // have to be escaped on save and resolved again on load.
            for (int k = 0; k < 20; ++k)
                AddXMLValueItem(QStringLiteral("Key%1").arg(k), QStringLiteral("Value"),
                                QStringLiteral("value %1 & \"quoted\" <%2>").arg(n).arg(k), section);
            TXMLItem *list = AddXMLItem(QStringLiteral("Files"), section);
            for (int k = 0; k < 10; ++k)
                AddXMLTextItem(QStringLiteral("File%1").arg(k),
                               QStringLiteral("C:\\Projects\\Demo%1\\unit%2.tps\r\nsecond line").arg(n).arg(k), list);
            ++n;
            // Measuring the size means serializing the whole tree, so it is done only after each
            // 50 sections. The result is therefore at least 2 MB and may overshoot by up to 50
            // sections.
            if (n % 50 == 0 && doc.saveToBytes().size() >= 2 * 1024 * 1024)
                break;
        }
        return doc.saveToBytes();
    }();
    return bytes;
}

void BM_TXMLParser_Load(benchmark::State &state)
{
    // Fetched before the loop, so that building the document on first use is not timed.
    const QByteArray &bytes = documentBytes();
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        // A fresh parser each turn, so its construction and the freeing of its tree count towards
        // the load time.
        TXMLParser doc;
        doc.LoadFromStream(buffer);
        benchmark::DoNotOptimize(doc.GetRoot()->Count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_TXMLParser_Load)->Unit(benchmark::kMillisecond);

void BM_TXMLParser_Save(benchmark::State &state)
{
    const QByteArray &bytes = documentBytes();
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    TXMLParser doc;
    // Parsed once outside the loop; only the saving is timed.
    doc.LoadFromStream(in);
    for (auto _ : state) {
        // A new buffer each turn starts empty, so the time includes growing it to the full output.
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        doc.SaveToStream(out);
        benchmark::DoNotOptimize(out.data().size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_TXMLParser_Save)->Unit(benchmark::kMillisecond);

#ifdef VELMORA_BENCH_QDOM
void BM_QDomDocument_Load(benchmark::State &state)
{
    const QByteArray &bytes = documentBytes();
    for (auto _ : state) {
        QDomDocument doc;
        // The explicit conversion accepts a plain bool as well as the result object that newer Qt
        // 6 releases return.
        const bool ok = bool(doc.setContent(bytes));
        if (!ok)
            state.SkipWithError("QDomDocument rejected the document");
        benchmark::DoNotOptimize(doc.documentElement().childNodes().count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_QDomDocument_Load)->Unit(benchmark::kMillisecond);

void BM_QDomDocument_Save(benchmark::State &state)
{
    QDomDocument doc;
    doc.setContent(documentBytes());
    for (auto _ : state) {
        const QByteArray out = doc.toByteArray(2);
        benchmark::DoNotOptimize(out.size());
    }
    // The rate is based on the shared input's size, not on the size of this indented output, which
    // keeps it comparable with the TXMLParser figure.
    state.SetBytesProcessed(int64_t(state.iterations()) * documentBytes().size());
}
BENCHMARK(BM_QDomDocument_Save)->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK_MAIN();
