#pragma once

// The user's source breakpoints. The store is the one list of them: the
// editors show a gutter mark per breakpoint of their file, the breakpoint
// list window shows every row, and the debug session hands them to gdb.
// Every change is announced by a signal, so the windows follow the store
// rather than the other way round.

#include <QList>
#include <QObject>
#include <QString>

namespace velmora::toolchain {

struct TBreakPoint {
    enum : quint8 { bsActive = 0, bsNoCode = 1, bsDisabled = 2 };
    enum : quint8 { baBreak = 1, baEvaluate = 2, baLogMessage = 4 };

    QString FileName;     // full path of the source file
    int Line = -1;        // 1-based
    quint8 State = bsActive;
    quint8 Actions = baBreak;
    QString Condition;
    int HitCount = 0;
    QString LogMessage;
    int GdbNumber = -1;   // gdb's number in the running session, -1 when none
    int DprintfNumber = -1; // gdb's number of its log message (a dprintf), -1 when none
};

class TBreakpointStore : public QObject
{
    Q_OBJECT
public:
    explicit TBreakpointStore(QObject *parent = nullptr);
    ~TBreakpointStore() override;

    // In creation order; the store owns them.
    const QList<TBreakPoint *> &Breakpoints() const { return m_breakpoints; }
    int Count() const { return int(m_breakpoints.size()); }
    bool Contains(const TBreakPoint *bp) const;

    // The first breakpoint with that line and exactly that file name.
    TBreakPoint *FindBreakpoint(int line, const QString &fileName) const;
    // A new breakpoint, state active (hasCode) or no code (not).
    TBreakPoint *AddBreakpoint(int line, bool hasCode, const QString &fileName);
    // Removes the first breakpoint with that line and file name; false when
    // there is none.
    bool DeleteBreakpoint(int line, const QString &fileName);
    void DeleteBreakpoint(TBreakPoint *bp);
    // Removes every breakpoint of exactly that file name, last first.
    void DeleteBreakpointsOfFile(const QString &fileName);
    void Clear();

    // The breakpoint's line moved with the text of its editor.
    void SetLine(TBreakPoint *bp, int line);
    void SetState(TBreakPoint *bp, quint8 state);
    // Announces a change made to the breakpoint's other fields.
    void NotifyChanged(TBreakPoint *bp);

signals:
    void breakpointAdded(velmora::toolchain::TBreakPoint *bp);
    // Sent while the breakpoint still exists.
    void breakpointRemoving(velmora::toolchain::TBreakPoint *bp);
    // Line, state or another field changed.
    void breakpointChanged(velmora::toolchain::TBreakPoint *bp);
    // After any of the above: the list window rebuilds its rows.
    void listChanged();

private:
    void removeAt(int index);

    QList<TBreakPoint *> m_breakpoints;
};

// The program's store (nullptr while there is none).
TBreakpointStore *BreakpointStore();
void setBreakpointStore(TBreakpointStore *store);

// True when the 1-based line of the text holds code: neither blank nor
// comment nor in a unit's interface part. An empty text reads the file
// (a ".sysinit" file without its markup lines); a file that cannot be read
// raises core::EFileError.
bool IsCodeLine(int line, const QString &text, const QString &fileName);

} // namespace velmora::toolchain
