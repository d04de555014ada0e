/*
 * Owns the list of breakpoints and announces each addition, removal and change by signals, and
 * decides whether a source line can carry a breakpoint. Additions and changes are stored first and
 * then announced, while a removal is announced before the object is deleted. Deletions all pass
 * through removeAt, and their callers send listChanged afterwards. The code-line test is separate
 * from the list: it normalises the text, asks the Pascal comment parser, and then scans for
 * itself.
 */
#include "toolchain/breakpoints/BreakpointStore.h"

#include "pascal/PascalLanguageEngine.h"
#include "core/data/EmbeddedCompilerUtils.h"
#include "core/data/TovalekUtils.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace velmora::toolchain {

namespace {
// QPointer turns null when the store is destroyed, so BreakpointStore() gives nullptr then and not
// a dangling pointer.
QPointer<TBreakpointStore> g_store;

// True when the 0-based line of the text holds anything but blanks and
// comments (brace, parenthesis-star and line comments, directives).
bool holdsMoreThanComments(const QString &text, int line)
{
    enum { Code, Brace, Paren, LineComment, Quoted } state = Code;
    int current = 0;
    // Scanning starts at the top of the text because a block comment opened on an earlier line may
    // cover the wanted one.
    for (int i = 0; i < text.size() && current <= line; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            ++current;
            // Line comments and strings end with their line; brace and parenthesis-star comments
            // run on.
            if (state == LineComment || state == Quoted)
                state = Code;
            continue;
        }
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        switch (state) {
        case Code:
            if (c == QLatin1Char('{')) {
                state = Brace;
            } else if (c == QLatin1Char('(') && next == QLatin1Char('*')) {
                state = Paren;
                // Skipping the star keeps "(*)" from closing the comment it has just opened.
                ++i;
            } else if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
                state = LineComment;
            } else if (c.unicode() > 32) {
                // On the wanted line the first visible character outside comments settles it: "{ a
                // } x" gives true at x, "{ a } // b" reaches the end and gives false. On earlier
                // lines only a quote matters, so that a brace inside a string opens no comment.
                if (current == line)
                    return true;
                if (c == QLatin1Char('\''))
                    state = Quoted;
            }
            break;
        case Brace:
            if (c == QLatin1Char('}'))
                state = Code;
            break;
        case Paren:
            if (c == QLatin1Char('*') && next == QLatin1Char(')')) {
                state = Code;
                ++i;
            }
            break;
        case LineComment:
            break;
        case Quoted:
            if (c == QLatin1Char('\''))
                state = Code; // a doubled quote opens the string again
            break;
        }
    }
    return false;
}
} // namespace

TBreakpointStore *BreakpointStore()
{
    return g_store.data();
}

void setBreakpointStore(TBreakpointStore *store)
{
    g_store = store;
}

TBreakpointStore::TBreakpointStore(QObject *parent) : QObject(parent)
{
}

TBreakpointStore::~TBreakpointStore()
{
    // Frees the breakpoints without sending breakpointRemoving.
    qDeleteAll(m_breakpoints);
}

bool TBreakpointStore::Contains(const TBreakPoint *bp) const
{
    // Compares addresses only and reads nothing through bp.
    return std::find(m_breakpoints.cbegin(), m_breakpoints.cend(), bp) != m_breakpoints.cend();
}

TBreakPoint *TBreakpointStore::FindBreakpoint(int line, const QString &fileName) const
{
    for (TBreakPoint *bp : m_breakpoints)
        if (bp->Line == line && bp->FileName == fileName)
            return bp;
    return nullptr;
}

TBreakPoint *TBreakpointStore::AddBreakpoint(int line, bool hasCode, const QString &fileName)
{
    auto *bp = new TBreakPoint;
    bp->FileName = fileName;
    bp->Line = line;
    bp->State = hasCode ? TBreakPoint::bsActive : TBreakPoint::bsNoCode;
    m_breakpoints.append(bp);
    emit breakpointAdded(bp);
    emit listChanged();
    return bp;
}

void TBreakpointStore::removeAt(int index)
{
    // The pointer is kept because the index may be stale once the receivers have run. listChanged
    // is left to the callers, so removing many breakpoints rebuilds the rows once.
    TBreakPoint *bp = m_breakpoints.at(index);
    emit breakpointRemoving(bp);
    // A receiver may have changed the list.
    const int at = int(m_breakpoints.indexOf(bp));
    if (at >= 0)
        m_breakpoints.removeAt(at);
    delete bp;
}

bool TBreakpointStore::DeleteBreakpoint(int line, const QString &fileName)
{
    for (int i = 0; i < m_breakpoints.size(); ++i) {
        const TBreakPoint *bp = m_breakpoints.at(i);
        if (bp->Line == line && bp->FileName == fileName) {
            removeAt(i);
            emit listChanged();
            return true;
        }
    }
    return false;
}

void TBreakpointStore::DeleteBreakpoint(TBreakPoint *bp)
{
    const int at = int(m_breakpoints.indexOf(bp));
    // A null or unknown pointer ends here, with nothing deleted and no signal.
    if (at < 0)
        return;
    removeAt(at);
    emit listChanged();
}

void TBreakpointStore::DeleteBreakpointsOfFile(const QString &fileName)
{
    bool any = false;
    // Going down keeps the indexes still to be visited valid after a removal; the size check
    // covers receivers that shortened the list themselves.
    for (int i = int(m_breakpoints.size()) - 1; i >= 0; --i) {
        if (i < m_breakpoints.size() && m_breakpoints.at(i)->FileName == fileName) {
            removeAt(i);
            any = true;
        }
    }
    if (any)
        emit listChanged();
}

void TBreakpointStore::Clear()
{
    if (m_breakpoints.isEmpty())
        return;
    while (!m_breakpoints.isEmpty())
        removeAt(int(m_breakpoints.size()) - 1);
    emit listChanged();
}

void TBreakpointStore::SetLine(TBreakPoint *bp, int line)
{
    // An unchanged line sends no signal, so a receiver that sets the same value again starts no
    // loop.
    if (!bp || bp->Line == line)
        return;
    bp->Line = line;
    NotifyChanged(bp);
}

void TBreakpointStore::SetState(TBreakPoint *bp, quint8 state)
{
    if (!bp || bp->State == state)
        return;
    bp->State = state;
    NotifyChanged(bp);
}

void TBreakpointStore::NotifyChanged(TBreakPoint *bp)
{
    if (!bp)
        return;
    emit breakpointChanged(bp);
    emit listChanged();
}

bool IsCodeLine(int line, const QString &text, const QString &fileName)
{
    QString source = text;
    if (source.isEmpty()) {
        source = codetools::readSourceText(fileName);
        // The markup header is dropped so that line numbers count from the first line after it.
        if (QFileInfo(fileName).suffix().compare(QLatin1String("sysinit"), Qt::CaseInsensitive) == 0) {
            QStringList lines = core::SplitLines(source);
            if (core::HasSysInitHeader(lines))
                core::StripSysInitHeader(lines);
            source = lines.join(QLatin1String("\r\n"));
        }
    }
    // The lines as the editor has them, whatever their line ends: the
    // parsers below count LF alone.
    const QStringList lines = core::SplitLines(source);
    source = lines.join(QLatin1Char('\n'));
    // Lines count from 1: with three lines, 1 to 3 pass, while 0 and 4 are refused before the list
    // is indexed.
    if (line < 1 || line > lines.size())
        return false;
    const QString &lineText = lines.at(line - 1);
    if (lineText.trimmed().isEmpty())
        return false;
    codetools::TPascalCommentParserEngine engine;
    engine.Parse(source);
    if (engine.IsNoCodeLine(line - 1, lineText))
        return false;
    // The engine takes a line with two comments ("{ a } // b") for code.
    return holdsMoreThanComments(source, line - 1);
}

} // namespace velmora::toolchain
