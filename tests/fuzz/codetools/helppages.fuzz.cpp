// Feeds arbitrary bytes to the help pages' readers. The first byte picks the
// reader: 0 a routine's Help text made HTML (no tag of the text may reach
// the page), 1 a help store container and its navigation map, 2 a "strm"
// URL on a small store, 3 a "lib" URL in a program folder without
// libraries. Every failure must be one of the program's errors.
#include "codetools/help/HelpConnections.h"
#include "codetools/help/HelpMap.h"
#include "core/data/DataFile.h"
#include "core/base/Exceptions.h"
#include "platform/InstallPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace velmora;
using namespace velmora::codetools;

namespace {

const QString &scratchTree()
{
    static const QString path = [] {
        const QString dir = QDir::temp().filePath(
            QStringLiteral("fuzz_helppages_%1").arg(QCoreApplication::applicationPid()));
        QDir().mkpath(dir + QStringLiteral("/Libs"));
        platform::setProgramDirOverride(dir);
        core::TDataFile store(dir + QStringLiteral("/Help.hlp"));
        store.WriteStream(QStringLiteral("HTML"), QStringLiteral("INDEX"), QByteArray("<p>index</p>"));
        std::atexit([] { QDir(scratchTree()).removeRecursively(); });
        return dir;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString tree = scratchTree();
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    const QString text = QString::fromLatin1(bytes);
    switch (data[0] % 4) {
    case 0: {
        QStringList lines;
        HelpTextToHtml(text, lines);
        const QString html = lines.join(QLatin1Char('\n'));
        // Only the page's own markup: every "<" opens one of our tags.
        static const QStringList ours = {
            "<h3>", "</h3>", "<div", "</div>", "<p", "</p>", "<span", "</span>", "<ul>", "</ul>", "<li>", "</li>",
            "<table>", "</table>", "<tr>", "</tr>", "<th>", "</th>", "<td>", "</td>", "<a href", "</a>", "<br>", "<!--"};
        for (qsizetype at = html.indexOf(QLatin1Char('<')); at >= 0; at = html.indexOf(QLatin1Char('<'), at + 1)) {
            bool known = false;
            for (const QString &tag : ours)
                known = known || QStringView(html).mid(at).startsWith(tag);
            if (!known)
                abort();
        }
        break;
    }
    case 1: {
        const QString store = tree + QStringLiteral("/fuzz.hlp");
        QFile file(store);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(bytes);
        file.close();
        try {
            TStreamConnection connection(store);
            connection.Get(QStringLiteral("strm:///index.html"));
            core::TDataFile container(store);
            QByteArray map;
            if (container.ReadStream(QStringLiteral("FILEMAP"), QStringLiteral("MAP"), map) >= 0)
                DecodeHelpMap(map);
        } catch (const core::EVelmoraException &) {
        }
        DecodeHelpMap(bytes);
        break;
    }
    case 2: {
        QString section, name;
        TStreamConnection::RecordOfUrl(text, section, name);
        if (name.contains(QLatin1Char('/')) || section.contains(QLatin1Char('/')))
            abort();
        TStreamConnection connection;
        try {
            connection.Get(text);
        } catch (const core::EVelmoraException &) {
        }
        break;
    }
    default: {
        TLibraryConnection connection;
        connection.SetDeviceName(QStringLiteral("LPC1768"));
        connection.Get(text);
        if (connection.StatusCode() != 404)
            abort();
        break;
    }
    }
    return 0;
}
