// Load and save of a 2 MB settings-like document: TXMLParser beside
// QDomDocument on the same bytes. Real-shaped documents beside it: a 2 MB
// registry of types and commands (long attribute lists, long comments), a
// 2 MB Latin-1 project file (long texts with accented letters) and deep
// nesting; for each, both loads in the same run and their ratio.
#include "core/xml/XMLParser.h"
#include "core/xml/XMLUtils.h"

#include <QBuffer>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

#ifdef VELMORA_BENCH_QDOM
#include <QDomDocument>
#endif

using namespace velmora::core;

namespace {

// Sections of keys with attributes, text lists with escapes and line breaks.
const QByteArray &documentBytes()
{
    static const QByteArray bytes = [] {
        TXMLParser doc;
        TXMLItem *root = doc.GetRoot();
        root->SetName(QStringLiteral("Settings"));
        SetXMLParam(QStringLiteral("Version"), QStringLiteral("1"), root);
        int n = 0;
        while (true) {
            TXMLItem *section = AddXMLItem(QStringLiteral("Section%1").arg(n), root);
            for (int k = 0; k < 20; ++k)
                AddXMLValueItem(QStringLiteral("Key%1").arg(k), QStringLiteral("Value"),
                                QStringLiteral("value %1 & \"quoted\" <%2>").arg(n).arg(k), section);
            TXMLItem *list = AddXMLItem(QStringLiteral("Files"), section);
            for (int k = 0; k < 10; ++k)
                AddXMLTextItem(QStringLiteral("File%1").arg(k),
                               QStringLiteral("C:\\Projects\\Demo%1\\unit%2.tps\r\nsecond line").arg(n).arg(k), list);
            ++n;
            if (n % 50 == 0 && doc.saveToBytes().size() >= 2 * 1024 * 1024)
                break;
        }
        return doc.saveToBytes();
    }();
    return bytes;
}


// A registry of API types, enums and commands: elements with many
// attributes, mixed content and long comments, about 2.1 MB.
QByteArray registryBytes()
{
    QByteArray b = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<registry>\n"
                   "<comment>Copyright and licence text of the registry, kept here as one long comment element "
                   "the way real registries carry them at their top.</comment>\n<types>\n";
    int n = 0;
    while (b.size() < 1400 * 1024) {
        const QByteArray i = QByteArray::number(n++);
        b += "<type category=\"struct\" name=\"VkStructure" + i + "\" returnedonly=\"true\" structextends=\"VkBase" + i +
             ",VkOther" + i + "\" comment=\"Structure number " + i + " &amp; its extension chain\">\n";
        for (int m = 0; m < 6; ++m) {
            const QByteArray k = QByteArray::number(m);
            b += "  <member optional=\"true\" len=\"count" + k + "\" altlen=\"(count" + k +
                 " + 7) / 8\" noautovalidity=\"true\" values=\"VK_STRUCTURE_TYPE_" + i + "\"><type>uint32_t</type>"
                 "        <name>field" + k + "</name><comment>The field's meaning, in a sentence long enough to be "
                 "read as real documentation text</comment></member>\n";
        }
        b += "</type>\n";
    }
    b += "</types>\n<enums name=\"VkResult\" type=\"enum\">\n";
    while (b.size() < 1750 * 1024) {
        const QByteArray i = QByteArray::number(n++);
        b += "  <enum value=\"-" + i + "\" name=\"VK_ERROR_" + i + "\" comment=\"An error that may come back, number " +
             i + "\"/>\n";
    }
    b += "</enums>\n<commands>\n";
    while (b.size() < 2150 * 1024) {
        const QByteArray i = QByteArray::number(n++);
        b += "<command successcodes=\"VK_SUCCESS,VK_INCOMPLETE\" errorcodes=\"VK_ERROR_OUT_OF_HOST_MEMORY,"
             "VK_ERROR_OUT_OF_DEVICE_MEMORY\" queues=\"graphics,compute\" renderpass=\"both\"><proto><type>VkResult"
             "</type> <name>vkCommand" + i + "</name></proto>\n  <param><type>VkDevice</type> <name>device</name>"
             "</param>\n  <param len=\"count\" optional=\"false,true\"><type>VkHandle</type>* <name>handles</name>"
             "</param>\n</command>\n";
    }
    b += "</commands>\n</registry>\n";
    return b;
}

// A Latin-1 project file: settings with accented values and long texts
// (file lists, descriptions), about 2 MB.
QByteArray latin1ProjectBytes()
{
    QByteArray b = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Project Version=\"3\">\n";
    int n = 0;
    while (b.size() < 2 * 1024 * 1024) {
        const QByteArray i = QByteArray::number(n++);
        b += "  <Unit Name=\"Pr\xe9" "sentation" + i + "\" Ouvert=\"Vrai\" Ligne=\"" + i + "\" Colonne=\"12\">\n"
             "    <Description>Unit\xe9" " de d\xe9" "monstration num\xe9" "ro " + i + " : contr\xf4" "le des diodes, "
             "lecture des entr\xe9" "es et mise \xe0" " jour de l'\xe9" "cran ; le texte est long comme une vraie "
             "description saisie par l'utilisateur &amp; enregistr\xe9" "e telle quelle.</Description>\n"
             "    <Fichiers>C:\\Projets\\D\xe9" "mo" + i + "\\source.tps;C:\\Projets\\D\xe9" "mo" + i +
             "\\biblioth\xe8" "que.tps;C:\\Projets\\Commun\\r\xe9" "glages.tps</Fichiers>\n  </Unit>\n";
    }
    b += "</Project>\n";
    return b;
}

// Nesting 60 levels deep, repeated, with a short text at the bottom.
QByteArray deepBytes()
{
    QByteArray b = "<?xml version=\"1.0\"?>\n<Root>\n";
    int n = 0;
    while (b.size() < 2 * 1024 * 1024) {
        for (int d = 0; d < 60; ++d)
            b += "<Level" + QByteArray::number(d) + " depth=\"" + QByteArray::number(d) + "\">";
        b += "leaf " + QByteArray::number(n++);
        for (int d = 59; d >= 0; --d)
            b += "</Level" + QByteArray::number(d) + ">";
        b += "\n";
    }
    b += "</Root>\n";
    return b;
}

// The Vulkan registry as the system ships it, when it is installed.
QByteArray installedRegistryBytes()
{
    QFile f(QStringLiteral("/usr/share/vulkan/registry/vk.xml"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QByteArray &shapedBytes(int which)
{
    static const QByteArray docs[] = {documentBytes(), registryBytes(), latin1ProjectBytes(), deepBytes(),
                                      installedRegistryBytes()};
    return docs[which];
}

void BM_TXMLParser_Load(benchmark::State &state)
{
    const QByteArray &bytes = documentBytes();
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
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
    doc.LoadFromStream(in);
    for (auto _ : state) {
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
    state.SetBytesProcessed(int64_t(state.iterations()) * documentBytes().size());
}
BENCHMARK(BM_QDomDocument_Save)->Unit(benchmark::kMillisecond);
#endif

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

#ifdef VELMORA_BENCH_QDOM
// Both loads of one document in each round, their order swapped from round
// to round so neither always runs on the heap and caches the other left;
// one round first warms up and is not counted. Times are the thread's CPU
// time (other processes on the machine do not count). ratio is the median
// of the rounds' TXMLParser / QDomDocument ratios, ratio_min and ratio_max
// their smallest and largest; txml_ms and qdom_ms the medians of each.
void BM_LoadAgainstQDom(benchmark::State &state)
{
    const QByteArray &bytes = shapedBytes(int(state.range(0)));
    if (bytes.isEmpty()) {
        state.SkipWithError("/usr/share/vulkan/registry/vk.xml is not installed");
        return;
    }
    auto ownLoad = [&] {
        const double start = threadCpuMs();
        {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            TXMLParser doc;
            doc.LoadFromStream(buffer);
            benchmark::DoNotOptimize(doc.GetRoot()->Count());
        }
        return threadCpuMs() - start;
    };
    auto domLoad = [&] {
        const double start = threadCpuMs();
        {
            QDomDocument doc;
            if (!doc.setContent(bytes))
                state.SkipWithError("QDomDocument rejected the document");
            benchmark::DoNotOptimize(doc.documentElement().childNodes().count());
        }
        return threadCpuMs() - start;
    };
    ownLoad();
    domLoad();
    QList<double> own, dom, ratios;
    int round = 0;
    for (auto _ : state) {
        double o, d;
        if (round++ % 2) {
            d = domLoad();
            o = ownLoad();
        } else {
            o = ownLoad();
            d = domLoad();
        }
        own.append(o);
        dom.append(d);
        ratios.append(o / d);
    }
    state.counters["txml_ms"] = median(own);
    state.counters["qdom_ms"] = median(dom);
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["MB"] = double(bytes.size()) / (1024.0 * 1024.0);
}
// 0: settings, 1: registry, 2: Latin-1 project, 3: deep nesting, 4: the
// installed vk.xml.
BENCHMARK(BM_LoadAgainstQDom)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(21);
#endif

// One tag with n attributes beside the same n attributes spread over n tags
// of one each, alternating in each round: a reader that checks each new name
// against a list of the names before it grows with n squared on the wide tag
// alone. (QDomDocument is no anchor here: it does.) wide_ms and narrow_ms are
// the medians of the thread's CPU time, ratio the median of wide / narrow.
QByteArray attributeBytes(int n, bool wide)
{
    QByteArray b = "<?xml version=\"1.0\"?>\n<Root>";
    if (wide)
        b += "<R";
    for (int i = 0; i < n; ++i) {
        if (!wide)
            b += "<R";
        b += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
        if (!wide)
            b += "/>";
    }
    if (wide)
        b += "/>";
    b += "</Root>\n";
    return b;
}

void BM_WideTag(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QByteArray wide = attributeBytes(n, true);
    const QByteArray narrow = attributeBytes(n, false);
    auto load = [](const QByteArray &bytes) {
        const double start = threadCpuMs();
        {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            TXMLParser doc;
            doc.LoadFromStream(buffer);
            benchmark::DoNotOptimize(doc.GetRoot()->Count());
        }
        return threadCpuMs() - start;
    };
    QList<double> wideMs, narrowMs, ratios;
    int round = 0;
    for (auto _ : state) {
        double w, o;
        if (round++ % 2) {
            o = load(narrow);
            w = load(wide);
        } else {
            w = load(wide);
            o = load(narrow);
        }
        wideMs.append(w);
        narrowMs.append(o);
        ratios.append(w / o);
    }
    state.counters["wide_ms"] = median(wideMs);
    state.counters["narrow_ms"] = median(narrowMs);
    state.counters["ratio"] = median(ratios);
    state.SetComplexityN(n);
}
BENCHMARK(BM_WideTag)->Arg(10000)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond)->Iterations(11)
    ->Complexity(benchmark::oN);


} // namespace

BENCHMARK_MAIN();
