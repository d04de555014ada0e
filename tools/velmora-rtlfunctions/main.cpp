// velmora-rtlfunctions: makes the run-time routine list PASCALFUNCTIONS of the
// resource library. For each unit of SYSTEMUNITS it reads the unit's source
// from the Free Pascal sources (include files expanded), takes the part above
// "implementation", and collects the parameter items of its plain routines
// (no methods of its types) with the
// completion engine under the symbols of the ARM embedded target. Routines the
// compiler knows without a declaration are added from the list below. Every
// routine is written as "[Name]" followed by its item; overloads repeat the
// name. Errors go to standard error with exit status 1.
//
//   velmora-rtlfunctions <fpc rtl folder> <SYSTEMUNITS> <output>

#include "codetools/completion/PascalCodeCompletion.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "platform/AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <cstdio>

using namespace velmora;

namespace {

// The symbols the cross compiler defines for the ARM embedded run-time
// library (the target, the CPU and the feature switches of its system.cfg).
const char *const Symbols[] = {
    "FPC", "VER3", "VER3_2", "VER3_2_2", "EMBEDDED", "CPUARM", "CPU32", "CPUARMV7M", "CPUCORTEXM3",
    "ENDIAN_LITTLE", "FPC_LITTLE_ENDIAN", "FPUSOFT", "FPC_HAS_TYPE_SINGLE", "FPC_HAS_TYPE_DOUBLE",
    "FPC_CURRENCY_IS_INT64", "FPC_COMP_IS_INT64", "FPC_REQUIRES_PROPER_ALIGNMENT", "FPC_HAS_FEATURE_TEXTIO",
    "FPC_HAS_FEATURE_FILEIO", "FPC_HAS_FEATURE_HEAP", "FPC_HAS_FEATURE_EXITCODE", "FPC_HAS_FEATURE_SOFTFPU",
    "FPC_HAS_FEATURE_CLASSES", "FPC_HAS_FEATURE_EXCEPTIONS", "FPC_HAS_FEATURE_ANSISTRINGS",
    "FPC_HAS_FEATURE_RTTI", "FPC_HAS_FEATURE_WIDESTRINGS", "FPC_HAS_FEATURE_DYNARRAYS",
    "FPC_HAS_FEATURE_THREADING", "FPC_HAS_FEATURE_VARIANTS", "FPC_HAS_FEATURE_OBJECTS",
    "FPC_HAS_FEATURE_COMMANDARGS", "FPC_HAS_FEATURE_RANDOM", "FPC_HAS_FEATURE_RESOURCES",
};

// Routines the compiler provides itself, with their usual arguments.
const char *const BuiltIns[][2] = {
    {"Abs", "\"x: Number\""},
    {"Addr", "\"var x\""},
    {"Assigned", "\"var p: Pointer\""},
    {"Chr", "\"x: Byte\""},
    {"Concat", "\"s1: string;\",\"s2: string\""},
    {"Copy", "\"s: string;\",\"Index: SizeInt;\",\"Count: SizeInt\""},
    {"Dec", "\"var x: Ordinal\""},
    {"Dec", "\"var x: Ordinal;\",\"n: Ordinal\""},
    {"Delete", "\"var s: string;\",\"Index: SizeInt;\",\"Count: SizeInt\""},
    {"Dispose", "\"var p: Pointer\""},
    {"Exclude", "\"var s: set;\",\"e: Ordinal\""},
    {"Exit", "\"x: ResultType\""},
    {"FreeMem", "\"p: Pointer\""},
    {"GetMem", "\"var p: Pointer;\",\"Size: PtrUInt\""},
    {"Halt", "\"ErrNum: LongInt\""},
    {"Hi", "\"x: Ordinal\""},
    {"High", "\"x: Ordinal\""},
    {"Inc", "\"var x: Ordinal\""},
    {"Inc", "\"var x: Ordinal;\",\"n: Ordinal\""},
    {"Include", "\"var s: set;\",\"e: Ordinal\""},
    {"Insert", "\"const Source: string;\",\"var s: string;\",\"Index: SizeInt\""},
    {"Length", "\"s: string\""},
    {"Lo", "\"x: Ordinal\""},
    {"Low", "\"x: Ordinal\""},
    {"New", "\"var p: Pointer\""},
    {"Odd", "\"x: Ordinal\""},
    {"Ord", "\"x: Ordinal\""},
    {"Pred", "\"x: Ordinal\""},
    {"Read", "\"var f: Text;\",\"var v1\""},
    {"ReadLn", "\"var f: Text;\",\"var v1\""},
    {"SetLength", "\"var s: string;\",\"NewLength: SizeInt\""},
    {"SizeOf", "\"x\""},
    {"Sqr", "\"x: Number\""},
    {"Str", "\"x: Number;\",\"var s: string\""},
    {"Succ", "\"x: Ordinal\""},
    {"Val", "\"s: string;\",\"var v: Number;\",\"var Code: Word\""},
    {"Write", "\"var f: Text;\",\"v1\""},
    {"WriteLn", "\"var f: Text;\",\"v1\""},
};

// Folders of the run-time library looked through for units and include files.
const char *const Folders[] = {
    "embedded", "embedded/arm", "arm", "inc", "objpas", "objpas/sysutils", "objpas/classes",
};

QString findFile(const QString &rtl, const QString &here, const QString &name, const QStringList &exts)
{
    QStringList dirs{here};
    for (const char *f : Folders)
        dirs << QDir(rtl).filePath(QLatin1String(f));
    for (const QString &dir : std::as_const(dirs))
        for (const QString &ext : exts)
            for (const QString &candidate : {name + ext, name.toLower() + ext}) {
                const QString path = QDir(dir).filePath(candidate);
                if (QFileInfo(path).isFile())
                    return path;
            }
    return QString();
}

// The file with its include directives replaced by the files they name.
QString expandIncludes(const QString &rtl, const QString &fileName, int depth)
{
    const QString text = codetools::readSourceText(fileName);
    if (depth > 16)
        return text;
    static const QRegularExpression include(QStringLiteral("\\{\\$(?:i|include)\\s+([^}%]+)\\}"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    for (auto it = include.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QString name = m.captured(1).trimmed().remove(QLatin1Char('\''));
        const QString path = findFile(rtl, QFileInfo(fileName).absolutePath(), name, {QString(), ".inc", ".pp"});
        if (!path.isEmpty())
            out += expandIncludes(rtl, path, depth + 1);
    }
    out += text.mid(last);
    return out;
}

// The unit's text above its "implementation" keyword (found by a parse under
// the symbols, so a keyword in an inactive branch does not count), as a unit
// that ends there.
QString interfaceText(const QString &text, const QStringList &symbols)
{
    codetools::TPascalInterfaceParser parser;
    for (const QString &s : symbols)
        parser.define(s);
    int line = -1;
    parser.onImplementationSection = [&] {
        if (line < 0)
            line = parser.tokenLine();
    };
    try {
        parser.parse(text);
    } catch (const std::exception &) {
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    if (line >= 0)
        lines = lines.mid(0, line);
    return lines.join(QLatin1Char('\n')) + QStringLiteral("\nimplementation\nend.");
}

int fail(const QString &message)
{
    std::fprintf(stderr, "velmora-rtlfunctions: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return fail(QStringLiteral("usage: velmora-rtlfunctions <fpc rtl folder> <SYSTEMUNITS> <output>"));
    const QString rtl = args.at(1);
    core::RecordingPrompter quiet; // a unit that does not parse is reported below

    core::TIDEProject project;
    QStringList symbols;
    for (const char *s : Symbols)
        symbols << QLatin1String(s);
    project.SetCompilerDirectives(symbols.join(QLatin1Char(',')));
    core::setCurrentProject(&project);

    QStringList units;
    try {
        for (const QString &line : codetools::readSourceText(args.at(2)).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                units << line.trimmed();
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }

    codetools::TNameValueList all;
    QSet<QString> seen;
    for (const QString &unit : std::as_const(units)) {
        const QString source = findFile(rtl, QDir(rtl).filePath(QStringLiteral("embedded")), unit, {".pp", ".pas"});
        if (source.isEmpty()) {
            std::fprintf(stderr, "velmora-rtlfunctions: no source for unit %s, passed over\n", qPrintable(unit));
            continue;
        }
        codetools::TCodeCompletionEngine engine;
        try {
            // Plain routines only: a method is no call a program writes alone.
            if (!engine.CollectParameters(interfaceText(expandIncludes(rtl, source, 0), symbols), true))
                std::fprintf(stderr, "velmora-rtlfunctions: %s ends early\n", qPrintable(source));
        } catch (const std::exception &e) {
            return fail(QString::fromUtf8(e.what()));
        }
        for (const codetools::TNameValue &entry : std::as_const(engine.Parameters)) {
            // Operators and entries seen already stay out.
            if (entry.Name.isEmpty() || !codetools::TCodeCompletionEngine::IsIdentifierChar(entry.Name.at(0)))
                continue;
            const QString key = entry.Name + QLatin1Char('=') + entry.Value;
            if (seen.contains(key))
                continue;
            seen.insert(key);
            all.append(entry);
        }
    }
    // The routines the compiler provides without a declaration.
    for (const auto &builtIn : BuiltIns) {
        const QString name = QLatin1String(builtIn[0]);
        if (seen.contains(name.toUpper() + QLatin1Char('=') + QLatin1String(builtIn[1])))
            continue;
        all.append({name, QLatin1String(builtIn[1])});
    }
    std::stable_sort(all.begin(), all.end(), [](const codetools::TNameValue &a, const codetools::TNameValue &b) {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) < 0;
    });

    QByteArray out;
    for (const codetools::TNameValue &entry : std::as_const(all))
        out += '[' + entry.Name.toUtf8() + "]\r\n" + entry.Value.toUtf8() + "\r\n";
    core::setCurrentProject(nullptr);
    const QString error = platform::writeFileAtomically(args.at(3), out);
    if (!error.isEmpty())
        return fail(error);
    std::printf("%lld routines\n", static_cast<long long>(all.size()));
    return 0;
}
