/*
 * Reads Pascal source text by running subclasses of one parser and noting what their overridden
 * grammar methods meet on the way. Each override puts a record or a callback around the call of
 * the base method, so the parse itself stays as it is. Built on these are a search for the line of
 * a routine's body, a collector of used units that can follow them through folders, a test for
 * program or unit, and a record of comments. Scans of uses clauses are shared through one locked
 * cache; other state belongs to a single object.
 */
#include "pascal/PascalLanguageEngine.h"

#include "core/base/AtomicSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <mutex>

namespace velmora::codetools {

QString readSourceText(const QString &fileName)
{
    const QByteArray bytes = core::LoadBytesFromFile(fileName, platform::SourceFileRead);
    // decode() returns a proxy that is decoded only when it becomes a QString, so the error flag
    // means something only after the next line; with auto in place of QString it would be read too
    // early. Stateless makes a sequence cut off at the end of the file count as an error too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    return text;
}

// ---------------------------------------------------------------- parsers

namespace {

// Records the heading line of every routine that has its body here, and
// the line of the main block's "begin".
class TRoutineBodyParser : public TPascalParser
{
public:
    struct TBody {
        QString name;
        int line = -1; // 0-based
    };
    QList<TBody> bodies;
    int mainLine = -1;

protected:
    void ProcedureDeclarationSection() override
    {
        m_headings.append(tokenLine());
        TPascalParser::ProcedureDeclarationSection();
        m_headings.removeLast();
    }
    void FunctionProcedureName() override
    {
        m_last = {routineQualifiedName(), m_headings.isEmpty() ? tokenLine() : m_headings.last()};
        TPascalParser::FunctionProcedureName();
    }
    void RoutineBody() override
    {
        // Only here does the last heading become an entry, so a heading whose body is not parsed
        // leaves none. It is added before the base call, as a nested routine met in there replaces
        // m_last.
        bodies.append(m_last);
        ++m_bodyDepth;
        TPascalParser::RoutineBody();
        --m_bodyDepth;
    }
    void ProgramBlock() override
    {
        m_inProgram = true;
        TPascalParser::ProgramBlock();
    }
    void CompoundStatement() override
    {
        // Outside routine bodies the first compound statement of a program is its main block;
        // statements nested in it come later and find mainLine set. Only ProgramBlock() sets
        // m_inProgram.
        if (m_inProgram && m_bodyDepth == 0 && mainLine < 0)
            mainLine = tokenLine();
        TPascalParser::CompoundStatement();
    }

private:
    QList<int> m_headings;
    TBody m_last;
    int m_bodyDepth = 0;
    bool m_inProgram = false;
};

} // namespace

int RoutineHeadingLine(const QString &text, const QString &name)
{
    TRoutineBodyParser parser;
    try {
        parser.parse(text);
    } catch (const EPascalParserEnd &) {
        // A cut text: the bodies read before its end still count.
    }
    // The main block answers to this name even when a routine is called Main; without a main
    // block, -1 + 1 gives 0.
    if (name.compare(QLatin1String("main"), Qt::CaseInsensitive) == 0)
        return parser.mainLine + 1;
    // Takes the name whole or with one more part in front. For "HELPER.TPORT.OPEN" and the routine
    // TPort.Open, 17 - 10 - 1 = 6 is the index of the dot, the right 10 characters agree and
    // "HELPER" holds no dot. A routine Open is refused, since "HELPER.TPORT" before it holds one.
    const auto sameName = [&name](const QString &routine) {
        if (routine.isEmpty())
            return false;
        if (name.compare(routine, Qt::CaseInsensitive) == 0)
            return true;
        // OWNER.ROUTINE: the unit's or program's name before the routine's.
        return name.size() > routine.size() && name.at(name.size() - routine.size() - 1) == QLatin1Char('.')
               && QStringView(name).right(routine.size()).compare(routine, Qt::CaseInsensitive) == 0
               && !QStringView(name).left(name.size() - routine.size() - 1).contains(QLatin1Char('.'));
    };
    for (const TRoutineBodyParser::TBody &body : parser.bodies)
        if (sameName(body.name))
            return body.line + 1;
    return 0;
}

void TPascalUsesClauseParser::UsedUnitName()
{
    if (onUsedUnitName)
        onUsedUnitName();
    TPascalParser::UsedUnitName();
}

void TPascalUsesClauseParser::ProgramUsesClause()
{
    if (onProgramUsesClause)
        onProgramUsesClause();
    TPascalParser::ProgramUsesClause();
}

void TPascalUsesClauseParser::UsesClause()
{
    // The callback comes after the base method: an exception from a clause cut short passes it by,
    // which is how scanUses() knows the clause as unfinished.
    TPascalParser::UsesClause();
    if (onUsesClauseEnd)
        onUsesClauseEnd();
}

void TPascalSourceParser::ProgramFile()
{
    if (onProgramFile)
        onProgramFile();
    TPascalParser::ProgramFile();
}

void TPascalSourceParser::UnitFile()
{
    if (onUnitFile)
        onUnitFile();
    TPascalParser::UnitFile();
}

void TPascalCommentParser::UnitFile()
{
    if (onUnitFile)
        onUnitFile();
    TPascalParser::UnitFile();
}

void TPascalCommentParser::InterfaceSection()
{
    if (onInterfaceSection)
        onInterfaceSection();
    TPascalParser::InterfaceSection();
}

void TPascalCommentParser::ImplementationSection()
{
    if (onImplementationSection)
        onImplementationSection();
    TPascalParser::ImplementationSection();
}

// ---------------------------------------------------------------- uses clauses

bool TPascalUsesClauseEngine::CollectUses(const QString &fileName, QStringList &result)
{
    // m_level is above 0 only while collect() follows units, so each outer call starts with no
    // file visited and no mode.
    if (m_level == 0) {
        m_visited.clear();
        Modes.clear();
    }
    return collect(fileName, result);
}

namespace {

// What the parse of one text gave: the names of its uses clauses (those read
// to their end when the text ran out early), the modes it names in their
// order, and whether it parsed to its end.
struct TUsesScan {
    QString text;
    QStringList units;
    QStringList modes;
    bool ok = true;
};

TUsesScan scanUses(const QString &text)
{
    TUsesScan scan;
    TPascalUsesClauseParser parser;
    qsizetype complete = 0; // the names of the uses clauses read to their end
    parser.onUsedUnitName = [&] { scan.units.append(parser.tokenText()); };
    // Marks how many names are certain. With "uses A, B;" read and "uses C," cut off, units holds
    // 3 names and complete is 2, so the handler below drops C.
    parser.onUsesClauseEnd = [&] { complete = scan.units.size(); };
    parser.onComment = [&scan](const QString &comment, int, int) {
        if (!comment.startsWith(QLatin1String("{$")) && !comment.startsWith(QLatin1String("(*$")))
            return;
        // Cuts the opener off: "{$MODE OBJFPC}" becomes "mode objfpc}", and taking away 5 more
        // characters and the closing mark leaves "objfpc". The cut at '*' serves the "(*$...*)"
        // form.
        const QString body = comment.mid(comment.startsWith(QLatin1Char('{')) ? 2 : 3).toLower();
        QString mode;
        if (body.startsWith(QLatin1String("mode ")))
            mode = body.mid(5).section(QLatin1Char('}'), 0, 0).section(QLatin1Char('*'), 0, 0).trimmed();
        else if (body.startsWith(QLatin1String("modeswitch ")))
            mode = QStringLiteral("switch:")
                   + body.mid(11).section(QLatin1Char('}'), 0, 0).trimmed().section(QRegularExpression(QStringLiteral("[\\s+\\-*]")), 0, 0);
        if (!mode.isEmpty() && !scan.modes.contains(mode))
            scan.modes << mode;
    };
    try {
        parser.parse(text);
    } catch (const core::EVelmoraException &) {
        // The text ended early: a clause cut by the end does not count.
        scan.units.resize(complete);
        scan.ok = false;
    }
    return scan;
}

// The scans of the files read before, by file: each build reads the same
// sources again, mostly unchanged, and parsing a large unit whole was most of
// the wait before the build could choose its units. A scan is reused only
// for the very same text.
class TUsesScanCache
{
public:
    static TUsesScanCache &instance()
    {
        static TUsesScanCache cache;
        return cache;
    }

    TUsesScan scan(const QString &fileName, const QString &text)
    {
        {
            // The lock is held for the look-up and the insertion but not for the parse, so a long
            // parse blocks no other thread. Two threads may then scan the same file at once; the
            // later insertion replaces the earlier.
            const std::lock_guard<std::mutex> guard(m_lock);
            const auto kept = m_scans.constFind(fileName);
            if (kept != m_scans.cend() && kept->text == text)
                return *kept;
        }
        TUsesScan scan = scanUses(text);
        scan.text = text;
        const std::lock_guard<std::mutex> guard(m_lock);
        // The replaced text leaves the count first, so m_chars stays the sum of the texts kept.
        // When the new text would pass Limit, the whole cache is dropped: 16,000,000 kept
        // characters plus 1,000,000 exceed 16,777,216, and afterwards only the new 1,000,000
        // count.
        if (const auto old = m_scans.constFind(fileName); old != m_scans.cend())
            m_chars -= old->text.size();
        if (m_chars + text.size() > Limit) {
            m_scans.clear();
            m_chars = 0;
        }
        m_scans.insert(fileName, scan);
        m_chars += text.size();
        return scan;
    }

private:
    static constexpr qsizetype Limit = 16 << 20; // characters of text kept
    std::mutex m_lock;
    QHash<QString, TUsesScan> m_scans;
    qsizetype m_chars = 0;
};

} // namespace

bool TPascalUsesClauseEngine::collect(const QString &fileName, QStringList &result)
{
    const QString canonical = QFileInfo(fileName).absoluteFilePath();
    // Marked before its units are followed, so units that use each other in a circle end the
    // recursion.
    m_visited.insert(canonical);

    const QString text = readSourceText(fileName); // a read error goes to the caller
    const TUsesScan scan = TUsesScanCache::instance().scan(canonical, text);
    UsedUnits = scan.units;
    for (const QString &mode : scan.modes)
        if (!Modes.contains(mode))
            Modes << mode;
    bool ok = scan.ok;
    result.append(UsedUnits);
    if (!Recursive)
        return ok;

    // A copy is needed: each nested collect() puts its own file's names into UsedUnits.
    const QStringList names = UsedUnits;
    ++m_level;
    try {
        for (const QString &name : names) {
            for (const QString &folder : SearchPaths) {
                QString dir = folder;
                dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
                if (!dir.endsWith(QLatin1Char('/')))
                    dir += QLatin1Char('/');
                // Unit names are matched as written, then in lower case as the
                // compiler also looks for them on case-sensitive file systems.
                QString found;
                for (const QString &candidate : {name, name.toLower()}) {
                    for (const char *ext : {".tps", ".pas", ".pp"}) {
                        const QString path = dir + candidate + QLatin1String(ext);
                        if (QFileInfo::exists(path)) {
                            found = path;
                            break;
                        }
                    }
                    if (!found.isEmpty())
                        break;
                }
                if (found.isEmpty())
                    continue;
                if (m_visited.contains(QFileInfo(found).absoluteFilePath()))
                    continue;
                // The answer is not used: a used unit that is cut short does not make the outer
                // result false.
                collect(found, result);
            }
        }
    } catch (const std::exception &) {
        // An error thrown by a used unit ends the following at this level; the names gathered so
        // far stay in result. Catching it here also lets m_level go back down.
        ok = false;
    }
    --m_level;
    return ok;
}

// ---------------------------------------------------------------- source kind

namespace {
// The heading has told the kind: the rest of the text is not read.
struct TKindKnown {};
} // namespace

void TPascalSourceParserEngine::Parse(const QString &text)
{
    // The callbacks set both flags before they throw, and the throw leaves the parser at once.
    // Nothing clears the flags beforehand, so a text without a heading leaves them as they were.
    TPascalSourceParser parser;
    parser.onProgramFile = [this] {
        IsProgram = true;
        IsUnit = false;
        throw TKindKnown();
    };
    parser.onUnitFile = [this] {
        IsUnit = true;
        IsProgram = false;
        throw TKindKnown();
    };
    try {
        parser.parse(text);
    } catch (const TKindKnown &) {
    } catch (const std::exception &) {
    }
}

// ---------------------------------------------------------------- comments

void TPascalCommentParserEngine::Parse(const QString &text)
{
    TPascalCommentParser parser;
    parser.onUnitFile = [this] { InterfaceEndLine = -1; };
    parser.onInterfaceSection = [this] { InterfaceEndLine = -1; };
    // Every line up to the one where the implementation starts counts as no code in
    // IsNoCodeLine(). In a program, or a unit cut before that section, the value stays -1 and
    // excludes nothing.
    parser.onImplementationSection = [this, &parser] { InterfaceEndLine = parser.tokenLine(); };
    parser.onComment = [this](const QString &comment, int first, int last) {
        TCommentObject c;
        c.FirstLine = first;
        c.LastLine = last;
        QString t = comment;
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        c.Lines = t.split(QLatin1Char('\n'));
        Comments.append(c);
    };
    try {
        parser.parse(text);
    } catch (const std::exception &) {
    }
}

namespace {
QString trimControl(const QString &s)
{
    int b = 0;
    int e = s.size();
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}
} // namespace

bool TPascalCommentParserEngine::IsNoCodeLine(int line, const QString &lineText) const
{
    if (line <= InterfaceEndLine)
        return true;
    const QString trimmedLine = trimControl(lineText);
    for (const TCommentObject &c : Comments) {
        if (c.FirstLine < line && line < c.LastLine)
            return true;
        if (line != c.FirstLine && line != c.LastLine)
            continue;
        // The lexer reports a line comment without its slashes, so removing its text would leave
        // "//" and the test for an empty rest would fail.
        if (trimmedLine.startsWith(QLatin1String("//")))
            return true;
        // Only the comment's part on this line is removed: for "x := 1; {start" that is "{start",
        // and the statement left over makes it a line of code.
        const QString own = trimControl(line == c.FirstLine ? c.Lines.value(0) : c.Lines.value(c.Lines.size() - 1));
        QString rest = trimmedLine;
        const int at = rest.indexOf(own, 0, Qt::CaseInsensitive);
        if (at >= 0)
            rest.remove(at, own.size());
        if (rest.isEmpty())
            return true;
    }
    return false;
}

} // namespace velmora::codetools
