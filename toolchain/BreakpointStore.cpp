/*
 * Keeps the list of breakpoints and tells listeners about each change to it. The store owns the
 * breakpoint objects: adding creates one, and the delete methods free it through one shared
 * removal step, which announces the object while it is still valid. Edits go through setters that
 * signal just on a real change. A global guarded pointer gives access to the store in use, and a
 * separate function decides whether a source line can carry code.
 */
#include "toolchain/BreakpointStore.h"

#include "codetools/PascalLanguageEngine.h"
#include "core/EmbeddedCompilerUtils.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace velmora::toolchain {

namespace {
// A QPointer turns null by itself when the store is destroyed, so the accessor then returns null
// and not a dangling pointer. Setting it does not transfer ownership.
QPointer<TBreakpointStore> g_store;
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
    qDeleteAll(m_breakpoints);
}

// Compares addresses without reading the object, so a pointer whose breakpoint may already be
// deleted can be checked here before it is used.
bool TBreakpointStore::Contains(const TBreakPoint *bp) const
{
    return std::find(m_breakpoints.cbegin(), m_breakpoints.cend(), bp) != m_breakpoints.cend();
}

TBreakPoint *TBreakpointStore::FindBreakpoint(int line, const QString &fileName) const
{
    for (TBreakPoint *bp : m_breakpoints)
        if (bp->Line == line && bp->FileName == fileName)
            return bp;
    return nullptr;
}

// Does not look for an existing breakpoint on the same line, so a caller that wants no duplicates
// has to ask FindBreakpoint first. The store keeps ownership of the returned object.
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

// The index must be valid. Listeners get the signal while the object is still alive and listed.
// The callers emit listChanged, so that a bulk removal signals it once.
void TBreakpointStore::removeAt(int index)
{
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
    if (at < 0)
        return;
    removeAt(at);
    emit listChanged();
}

void TBreakpointStore::DeleteBreakpointsOfFile(const QString &fileName)
{
    bool any = false;
    // Walks from the end so that a removal does not shift the entries still to be visited. The
    // bound is tested again because a receiver of breakpointRemoving may have shortened the list.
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
    // An unchanged value sends no signal, so a listener that writes back the same line does not
    // start a loop.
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

// Lines count from 1. A non-empty text is taken as it is, and an empty one makes the function read
// the file.
bool IsCodeLine(int line, const QString &text, const QString &fileName)
{
    QString source = text;
    if (source.isEmpty()) {
        source = codetools::readSourceText(fileName);
        if (QFileInfo(fileName).suffix().compare(QLatin1String("sysinit"), Qt::CaseInsensitive) == 0) {
            QStringList lines = source.split(QLatin1Char('\n'));
            for (QString &l : lines)
                if (l.endsWith(QLatin1Char('\r')))
                    l.chop(1);
            if (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            if (core::HasSysInitHeader(lines))
                core::StripSysInitHeader(lines);
            source = lines.join(QLatin1String("\r\n"));
        }
    }
    QStringList lines = source.split(QLatin1Char('\n'));
    if (line < 1 || line > lines.size())
        return false;
    QString lineText = lines.at(line - 1);
    if (lineText.endsWith(QLatin1Char('\r')))
        lineText.chop(1);
    if (lineText.trimmed().isEmpty())
        return false;
    codetools::TPascalCommentParserEngine engine;
    engine.Parse(source);
    return !engine.IsNoCodeLine(line - 1, lineText);
}

} // namespace velmora::toolchain
