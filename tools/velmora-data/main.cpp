// velmora-data: the developer tool that makes and inspects the installation's
// data files. Every error goes to standard error with exit status 1.

#include "core/base/AtomicSave.h"
#include "core/data/ComponentText.h"
#include "core/data/DataFile.h"
#include "core/data/TovalekUtils.h"
#include "codetools/help/HelpMap.h"
#include "toolchain/devices/DeviceDefinitionUnit.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <zlib.h>

using namespace velmora::core;

namespace {

// Runs one of several subcommands over data container files, zlib streams and component texts. The
// main function takes the first argument as the command, finds it in a table, checks the argument
// count and calls the handler with the rest. Handlers share no state: each reads its inputs whole
// through readAll, works in memory and, where it produces a file, hands the bytes to writeAll or
// to TDataFile. A handler returns 0 or throws, and main turns a Failure or EVelmoraException into
// a message and exit status 1.
const char Usage[] =
    "usage:\n"
    "  velmora-data put <container> <section> <name> <file>\n"
    "  velmora-data pack <container> <manifest>\n"
    "      manifest lines: section<TAB>name<TAB>file (a relative file is looked for\n"
    "      beside the manifest, then in the current folder; '#' lines and empty\n"
    "      lines are skipped); the container is made anew\n"
    "  velmora-data get <container> <section> <name> <outfile>\n"
    "  velmora-data list <container>\n"
    "  velmora-data compress <in> <out>\n"
    "  velmora-data inflate <in> <out>\n"
    "  velmora-data check-component <file>\n"
    "  velmora-data register-unit <definition> <device> <out>\n"
    "      the DeviceRegisters unit of the device from a device definition\n"
    "      (component text, or compressed); <out> is rewritten only when it differs\n"
    "  velmora-data pack-help <container> <folder>\n"
    "      every file of the folder (and its subfolders) becomes the record\n"
    "      EXTENSION/BASENAME (upper case); the folder's map.txt becomes the\n"
    "      navigation map FILEMAP/MAP: one node a line, two blanks of indent\n"
    "      per level, text<TAB>page[<TAB>title]; the container is made anew\n";

// Thrown by fail and caught in main, so a handler can give up at any depth without passing error
// codes back.
struct Failure {
    QString message;
};

// Marked noreturn so that callers can go on as if the checked condition holds, with no return
// after the call.
[[noreturn]] void fail(const QString &message)
{
    throw Failure{message};
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read \"%1\": %2").arg(path, f.errorString()));
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    SaveBytesToFile(path, bytes, QStringLiteral("cannot write \"%1\": %2"));
}

// Called before a TDataFile is made on the path, so that reading from a mistyped name ends with
// this message. A folder of that name is refused too.
void requireContainer(const QString &path)
{
    if (!QFileInfo(path).isFile())
        fail(QStringLiteral("no container \"%1\"").arg(path));
}

QByteArray compress(const QByteArray &data)
{
    // compressBound gives the largest size the result can take, so one call to compress2 is
    // enough. compress2 then overwrites size with the length really used, and the buffer is cut to
    // it below.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(int(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                  reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), 9) != Z_OK)
        fail(QStringLiteral("compression failed"));
    out.resize(int(size));
    return out;
}

// Decides whether a definition or component file must be inflated before it is read as text. For
// example, the bytes 78 9C pass: the low four bits of 78 are 8, and 0x789C is 30876, which is 31
// times 996. Input shorter than two bytes counts as plain.
bool looksCompressed(const QByteArray &data)
{
    // A zlib header: deflate method, and the two bytes a multiple of 31.
    return data.size() >= 2 && (uchar(data[0]) & 0x0f) == 8
           && ((uchar(data[0]) << 8) | uchar(data[1])) % 31 == 0;
}

int put(const QStringList &a)
{
    // Unlike get and list, this does not call requireContainer, so a missing container is not
    // refused here.
    TDataFile file(a[0]);
    file.WriteStream(a[1], a[2], readAll(a[3]));
    return 0;
}

// Collects all records in memory and writes the container once at the end, so a bad line or an
// unreadable file stops the run before the old container is touched.
int pack(const QStringList &a)
{
    const QString container = a[0];
    const QString manifest = a[1];
    const QDir base = QFileInfo(manifest).absoluteDir();
    const QList<QByteArray> lines = readAll(manifest).split('\n');

    struct Record {
        QString section, name;
        QByteArray data;
    };
    QList<Record> records;
    int lineNo = 0;
    for (QByteArray raw : lines) {
        // Counted before blank and comment lines are skipped, so the number in an error matches
        // the line in an editor.
        ++lineNo;
        // With CRLF line ends the carriage return would otherwise stay on the last field and
        // become part of the file name.
        if (raw.endsWith('\r'))
            raw.chop(1);
        // A '#' counts here only in the first column; packHelp also accepts it after blanks. The
        // empty piece that split leaves after a final newline is dropped here as well.
        if (raw.trimmed().isEmpty() || raw.startsWith('#'))
            continue;
        const QList<QByteArray> f = raw.split('\t');
        if (f.size() != 3)
            fail(QStringLiteral("%1:%2: expected section<TAB>name<TAB>file").arg(manifest).arg(lineNo));
        QString path = QString::fromLocal8Bit(f[2]);
        // If nothing exists beside the manifest, the path stays relative and so is opened from the
        // current folder.
        if (QFileInfo(path).isRelative() && QFileInfo::exists(base.filePath(path)))
            path = base.filePath(path);
        Record r{QString::fromLatin1(f[0]), QString::fromLatin1(f[1]), readAll(path)};
        // A second record of the same section and name replaces the first
        // and goes to the end, as a write to the container would.
        for (int i = 0; i < records.size(); ++i) {
            if (records[i].section.compare(r.section, Qt::CaseInsensitive) == 0
                && records[i].name.compare(r.name, Qt::CaseInsensitive) == 0) {
                // The list never holds two records with the same key, so the search can stop at
                // the first match. With A/X, B/Y and then a/x, the result is B/Y, a/x.
                records.removeAt(i);
                break;
            }
        }
        records.append(r);
    }

    // Encode with a container object on a name that is never written.
    TDataFile encoder(container + QStringLiteral(".velmora-data-encoder"));
    QByteArray bytes;
    for (const Record &r : records)
        bytes.append(encoder.EncodeRecord(r.section, r.name, r.data));
    writeAll(container, bytes);
    return 0;
}

int get(const QStringList &a)
{
    requireContainer(a[0]);
    TDataFile file(a[0]);
    QByteArray data;
    // A negative result means there is no such record. A result of zero passes, and an empty
    // output file is written.
    if (file.ReadStream(a[1], a[2], data) < 0)
        fail(QStringLiteral("no record %1/%2 in \"%3\"").arg(a[1], a[2], a[0]));
    writeAll(a[3], data);
    return 0;
}

int list(const QStringList &a)
{
    requireContainer(a[0]);
    TDataFile file(a[0]);
    QTextStream out(stdout);
    for (const TDataFile::TEntryHeader &h : file.ReadHeaders())
        out << h.section << '\t' << h.name << '\t' << h.size << '\n';
    return 0;
}

int compressCommand(const QStringList &a)
{
    writeAll(a[1], compress(readAll(a[0])));
    return 0;
}

int inflateCommand(const QStringList &a)
{
    writeAll(a[1], DecompressBytes(readAll(a[0])));
    return 0;
}

int checkComponent(const QStringList &a)
{
    // The file may be component text or its compressed form; the parse below sees plain text in
    // both cases.
    QByteArray data = readAll(a[0]);
    if (looksCompressed(data))
        data = DecompressBytes(data);
    try {
        TComponentTextReader::parse(QString::fromLatin1(data));
    } catch (const EComponentTextError &e) {
        // Rethrown as a Failure so that the message carries the file and line of the error.
        fail(QStringLiteral("%1:%2: %3").arg(a[0]).arg(e.line()).arg(e.reason()));
    }
    return 0;
}

// The Pascal unit of a device's registers.
int registerUnit(const QStringList &a)
{
    QByteArray data = readAll(a[0]);
    if (looksCompressed(data))
        data = DecompressBytes(data);
    velmora::toolchain::TDeviceDefinition definition;
    definition.LoadFromText(QString::fromLatin1(data));
    const QByteArray text = velmora::toolchain::DeviceRegistersUnitText(definition, a[1]).toLatin1();
    // The existence test must come first, since readAll throws on a missing file. Leaving an equal
    // file alone keeps its modification time, so a build that depends on it is not set off again.
    if (!QFileInfo(a[2]).isFile() || readAll(a[2]) != text)
        writeAll(a[2], text);
    return 0;
}

// The help store: the pages and pictures of a folder and its navigation map.
int packHelp(const QStringList &a)
{
    const QString container = a[0];
    const QDir folder(a[1]);
    const QString mapName = folder.filePath(QStringLiteral("map.txt"));
    if (!QFileInfo(mapName).isFile())
        fail(QStringLiteral("no map \"%1\"").arg(mapName));

    // Nodes are kept in file order, and the tree is expressed by their Depth alone.
    QList<velmora::codetools::THelpMapNode> nodes;
    int lineNo = 0;
    for (QByteArray raw : readAll(mapName).split('\n')) {
        ++lineNo;
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.trimmed().isEmpty() || raw.trimmed().startsWith('#'))
            continue;
        int indent = 0;
        while (indent < raw.size() && raw[indent] == ' ')
            ++indent;
        const QList<QByteArray> f = raw.mid(indent).split('\t');
        const int depth = indent / 2;
        // A node may go at most one level deeper than the one before, and the first must be at
        // level 0. After a node indented by two blanks (depth 1), four blanks are accepted and six
        // are refused; stepping back out by several levels at once is allowed.
        if (indent % 2 || f.size() < 2 || f.size() > 3 || depth > (nodes.isEmpty() ? 0 : nodes.last().Depth + 1))
            fail(QStringLiteral("%1:%2: expected an indent of two blanks a level and text<TAB>page[<TAB>title]")
                     .arg(mapName)
                     .arg(lineNo));
        const QString text = QString::fromLatin1(f[0]);
        const QString page = QString::fromLatin1(f[1]);
        // An empty page is allowed, for a node that has no page of its own.
        if (!page.isEmpty() && !QFileInfo(folder.filePath(page)).isFile())
            fail(QStringLiteral("%1:%2: no page \"%3\"").arg(mapName).arg(lineNo).arg(page));
        // Without a third field the node's text serves as its title.
        nodes.append({depth, text, page, f.size() > 2 ? QString::fromLatin1(f[2]) : text});
    }

    TDataFile encoder(container + QStringLiteral(".velmora-data-encoder"));
    QByteArray bytes;
    QStringList seen;
    QStringList files;
    QDirIterator it(folder.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    // QDirIterator promises no order; sorting gives the records the same order on each run over
    // the same paths.
    files.sort();
    for (const QString &path : files) {
        const QFileInfo info(path);
        if (info.fileName() == QLatin1String("map.txt") || info.fileName() == QLatin1String("data.cmake")
            || info.fileName().startsWith(QLatin1Char('.'))
            || info.fileName().endsWith(QLatin1Char('~')))
            continue;
        const QString section = info.suffix().toUpper();
        // The name keeps inner dots but not the folder: sub/a.b.png becomes PNG/A.B. Files in
        // different subfolders can therefore clash, which the check on seen catches.
        const QString name = info.completeBaseName().toUpper();
        if (section.isEmpty())
            fail(QStringLiteral("\"%1\" has no extension").arg(path));
        const QString key = section + QLatin1Char('/') + name;
        if (seen.contains(key))
            fail(QStringLiteral("\"%1\": a second record %2").arg(path, key));
        seen.append(key);
        bytes.append(encoder.EncodeRecord(section, name, readAll(path)));
    }
    // The map goes in after the files, as the last record.
    bytes.append(encoder.EncodeRecord(QStringLiteral("FILEMAP"), QStringLiteral("MAP"),
                                      velmora::codetools::EncodeHelpMap(nodes)));
    writeAll(container, bytes);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    // argCount leaves out the command's own name. Handlers index their list without checking it,
    // so the count must cover the highest index they use.
    struct Command {
        const char *name;
        int argCount;
        int (*run)(const QStringList &);
    };
    const Command commands[] = {
        {"put", 4, put},           {"pack", 2, pack},
        {"get", 4, get},           {"list", 1, list},
        {"compress", 2, compressCommand}, {"inflate", 2, inflateCommand},
        {"check-component", 1, checkComponent}, {"pack-help", 2, packHelp},
        {"register-unit", 3, registerUnit},
    };

    if (args.isEmpty()) {
        std::fputs(Usage, stderr);
        return 1;
    }
    const QString name = args.takeFirst();
    for (const Command &c : commands) {
        if (name != QLatin1String(c.name))
            continue;
        // The count must match exactly; extra arguments are refused just like missing ones.
        if (args.size() != c.argCount) {
            std::fputs(Usage, stderr);
            return 1;
        }
        try {
            return c.run(args);
        } catch (const Failure &f) {
            std::fprintf(stderr, "velmora-data: %s\n", qPrintable(f.message));
        } catch (const EVelmoraException &e) {
            std::fprintf(stderr, "velmora-data: %s\n", qPrintable(e.message()));
        }
        return 1;
    }
    std::fprintf(stderr, "velmora-data: unknown command \"%s\"\n%s", qPrintable(name), Usage);
    return 1;
}
