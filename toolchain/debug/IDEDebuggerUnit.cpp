#include "toolchain/debug/IDEDebuggerUnit.h"

#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "platform/ChildProcess.h"
#include "platform/CommandQuoting.h"
#include "platform/InstallPaths.h"
#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/build/CompilerWindowUnit.h"
#include "toolchain/debug/EmbeddedDebuggerUtils.h"
#include "toolchain/backends/JLinkDebugger.h"
#include "toolchain/backends/OpenOCDDebugger.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <csignal>
#include <exception>
#include <memory>

namespace velmora::toolchain {

namespace {

TIDEDebugger *g_debugger = nullptr;

QString oneLine(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

// Whether gdb should stop at the breakpoint: its break action is on and it
// is active (neither disabled nor on a line without code).
bool breaksEnabled(const TBreakPoint *bp)
{
    return (bp->Actions & TBreakPoint::baBreak) && bp->State == TBreakPoint::bsActive;
}

// Whether the breakpoint's log message is to print: it is active (its
// break action does not matter).
bool logsEnabled(const TBreakPoint *bp)
{
    return bp->State == TBreakPoint::bsActive;
}

// The text gdb is to print for the breakpoint's log message; '' when it has
// none (no log action, or nothing but blanks).
QString wantedLog(const TBreakPoint *bp)
{
    if (!(bp->Actions & TBreakPoint::baLogMessage))
        return {};
    const QString text = PrintedLogText(bp->LogMessage);
    return text.trimmed().isEmpty() ? QString() : text;
}

bool isHexAddress(const QString &address)
{
    static const QRegularExpression hex(QStringLiteral("^0x[0-9A-Fa-f]{1,8}$"));
    return hex.match(address).hasMatch();
}

// A command after which gdb waits for the target to stop.
bool resumesTarget(const QByteArray &line)
{
    static const QList<QByteArray> commands = {"continue", "c", "next", "step", "stepi", "nexti",
                                               "advance", "until", "finish"};
    return commands.contains(line.trimmed().split(' ').value(0));
}

const TGdbRecord *lastOf(const QList<TGdbRecord> &records, TGdbRecord::Kind kind)
{
    for (qsizetype i = records.size() - 1; i >= 0; --i)
        if (records[i].kind == kind)
            return &records[i];
    return nullptr;
}

// An answer whose report of a stop gdb gave up on for an interrupt: a
// "Quit" where the location was to come, and no location.
bool reportCut(const QList<TGdbRecord> &records)
{
    static const QRegularExpression quit(QStringLiteral("(^|[\\s,])Quit$"));
    if (lastOf(records, TGdbRecord::StopLocation))
        return false;
    return std::any_of(records.begin(), records.end(), [](const TGdbRecord &r) {
        return r.kind == TGdbRecord::PlainText && quit.match(r.text.trimmed()).hasMatch();
    });
}

} // namespace

QString PrintedLogText(const QString &text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

QString DprintfArgument(const QString &fileName, int line, const QString &text)
{
    QString escaped;
    for (QChar c : PrintedLogText(text)) {
        if (c == u'\\' || c == u'"')
            escaped += u'\\';
        else if (c == u'%')
            escaped += u'%';
        escaped += c;
    }
    // (A name no location carries sends a dprintf that gdb refuses.)
    QString location;
    platform::GdbSourceLocation(fileName, line, location);
    return location + QLatin1String(",\"") + escaped + QLatin1String("\\n\"");
}

TIDEDebugger *IDEDebugger()
{
    return g_debugger;
}

void setIDEDebugger(TIDEDebugger *debugger)
{
    g_debugger = debugger;
}

TIDEDebugger::TIDEDebugger(QObject *parent)
    : QObject(parent)
{
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(ConnectTimeout);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        if (m_running && m_connecting)
            targetEnded(QStringLiteral("no answer within %1 s").arg(m_connectTimer.interval() / 1000.0));
    });
    m_simulator = new TEmbeddedSimulator(this);
    AddBackEnd(m_simulator);
    AddBackEnd(new TJLINKDebugger(this));
    AddBackEnd(new TOpenOCDDebugger(this));
}

TIDEDebugger::~TIDEDebugger()
{
    if (m_running)
        StopSession();
    qDeleteAll(m_backEnds);
}

// --- Back ends -----------------------------------------------------------------

void TIDEDebugger::AddBackEnd(TEmbeddedDebugger *backEnd)
{
    if (!backEnd || m_backEnds.contains(backEnd))
        return;
    for (int i = 0; i < m_backEnds.size(); ++i) {
        TEmbeddedDebugger *old = m_backEnds[i];
        if (old->ShortName() != backEnd->ShortName())
            continue;
        auto *simulator = qobject_cast<TEmbeddedSimulator *>(backEnd);
        if ((m_running && old == m_active) || (old == m_simulator && !simulator)) {
            delete backEnd;
            return;
        }
        m_backEnds[i] = backEnd;
        if (m_selected == old)
            m_selected = backEnd;
        if (old == m_simulator)
            m_simulator = simulator;
        delete old;
        return;
    }
    m_backEnds.append(backEnd);
}

TEmbeddedDebugger *TIDEDebugger::BackEnd(const QString &shortName) const
{
    for (TEmbeddedDebugger *b : m_backEnds)
        if (b->ShortName() == shortName)
            return b;
    return nullptr;
}

void TIDEDebugger::SelectDebugger(const QString &name)
{
    const QString n = name.trimmed().toUpper();
    if (n != QLatin1String("JLINK") && n != QLatin1String("OCD"))
        return;
    TEmbeddedDebugger *b = toolchain::SelectDebugger(this, n);
    if (!b)
        return;
    m_selected = b;
    b->LoadSettings();
    emit selectedDebuggerChanged(b);
}

// --- Session -------------------------------------------------------------------

void TIDEDebugger::ReportError(const QString &text)
{
    AddMessage(QString(), QString(), QStringLiteral("Error during debugging process: ") + text, 20);
}

void TIDEDebugger::StartSimulator()
{
    if (m_running)
        return;
    m_active = m_simulator;
    emit activeDebuggerChanged(m_simulator->DisplayName());
    m_scripts.DropCurrentObject();
    launchSession();
}

void TIDEDebugger::StartHardwareDebug()
{
    if (m_running)
        return;
    m_active = nullptr;
    if (!m_selected)
        return;
    m_active = m_selected;
    emit activeDebuggerChanged(m_active->DisplayName());
    launchSession();
}

void TIDEDebugger::launchSession()
{
    m_model.Reset();
    m_simulatorRunning = false;
    core::TIDEProject *project = core::CurrentProject();
    if (!m_active) {
        ReportError(QStringLiteral("No debugger registered. Please select a debugging solution."));
        return;
    }
    if (!project) {
        ReportError(QStringLiteral("Debugger launching failure."));
        m_active = nullptr;
        emit activeDebuggerChanged(QStringLiteral("none"));
        return;
    }
    // The ELF file and the target as gdb reads them; a name that no gdb
    // command can hold ends the launch here, saying which.
    const QString elf = ProjectOutputFile(*project, QStringLiteral("elf"));
    QString elfWord;
    const bool elfGiven = platform::GdbFileWord(elf, elfWord);
    if (!elfGiven || !platform::GdbLineText(m_active->RemoteTarget())) {
        ReportError(QStringLiteral("Debugger launching failure."));
        ReportError(platform::UnquotableNameText(elfGiven ? m_active->RemoteTarget() : elf, QStringLiteral("gdb")));
        m_active = nullptr;
        emit activeDebuggerChanged(QStringLiteral("none"));
        return;
    }
    m_elfPath = elfWord;
    m_running = true;
    m_stopping = false;
    m_detached = false;
    m_gdbReady = false;
    m_targetRunning = false;
    m_interrupting = false;
    m_quitExpected = false;
    m_interrupts = 0;
    m_lastGdbLine.clear();
    m_connecting = false;
    m_connected = false;
    m_connectErrors.clear();
    m_internalBreaksPlanted = false;
    m_internalNumbers.clear();
    m_sentBreaks.clear();
    ++m_sessionSerial;
    m_bytesWritten = 0;
    m_breakpointNumber = 1;
    m_displayNumber = 0;
    emit sessionStateChanged(true);

    auto startGdb = [this] {
        m_gdb = new platform::TChildProcess(this);
        m_gdb->setProgram(platform::programPath(QStringLiteral("Bin/gdb")));
        // The targets are bare metal: without an operating system ABI gdb
        // unwinds the compiler's frames (they carry no call-frame
        // information), so "next" steps over a call instead of into it.
        // gdb's remote time-out (2 s) is short for a loaded machine: a
        // target that answers later is taken for a broken one. The
        // libraries' debug information names their sources by file name
        // alone: gdb finds them in the installation's Libs/, wherever it
        // is, before any other folder. gdb splits its source folders at
        // ':', which a folder's name cannot escape.
        QStringList arguments{QStringLiteral("--init-eval-command=set osabi none"),
                              QStringLiteral("--init-eval-command=set remotetimeout %1").arg(RemoteTimeout)};
        const QString libs = platform::programPath(QStringLiteral("Libs"));
        if (libs.contains(QLatin1Char(':')))
            ReportError(QStringLiteral("the libraries' sources in \"%1\" cannot be shown: gdb splits a folder's name at ':'.")
                            .arg(libs));
        else
            arguments << QStringLiteral("--directory=") + libs;
        arguments << QStringLiteral("--annotate=1");
        m_gdb->setArguments(arguments);
        // gdb's prompt has no line end: its output is parsed as it arrives.
        m_gdb->setOutputMode(platform::TChildProcess::Chunks);
        // A program that is killed or crashes takes its session with it:
        // gdb ends, and the simulator it drives through its pipe reads the
        // end of that pipe and ends too.
        m_gdb->setEndsWithParent(true);
        connect(m_gdb, &platform::TChildProcess::standardOutputChunk, this,
                [this](const QByteArray &chunk) { handleRecords(m_parser.feed(chunk)); });
        connect(m_gdb, &platform::TChildProcess::standardErrorLine, this, [this](const QByteArray &line) {
            // While connecting, gdb's reasons (and the target's own words,
            // which gdb passes on) are kept for the row of a failure.
            const QString text = QString::fromUtf8(line.left(400)).trimmed();
            if (m_connecting && !text.isEmpty() && !text.startsWith(QLatin1String("warning:"))) {
                m_connectErrors.append(text);
                if (m_connectErrors.size() > 3)
                    m_connectErrors.removeFirst();
            }
            // gdb's warnings and errors are part of the answer; their own
            // parser, so that they never cut a line of standard output.
            handleRecords(m_errorParser.feed(line + '\n'));
        });
        connect(m_gdb, &platform::TChildProcess::done, this, &TIDEDebugger::gdbFinished);
        m_parser = TGdbOutputParser();
        m_errorParser = TGdbOutputParser();
        m_gdb->start();
    };

    if (m_active == m_simulator) {
        m_simulatorMode = true;
        queueStartupCommands();
        startGdb();
        return;
    }
    // A hardware session: gdb starts once the server listens.
    m_simulatorMode = false;
    TEmbeddedDebugger *backEnd = m_active;
    bool started = false;
    try {
        started = backEnd->StartServer();
    } catch (const std::exception &) {
        ReportError(QStringLiteral("Debugger launching failure."));
        StopSession();
        return;
    }
    if (!started) {
        ReportError(QStringLiteral("Debugger initalization failure."));
        StopSession();
        return;
    }
    auto ready = std::make_shared<QMetaObject::Connection>();
    auto failed = std::make_shared<QMetaObject::Connection>();
    *ready = connect(backEnd, &TEmbeddedDebugger::serverReady, this, [=] {
        disconnect(*ready);
        disconnect(*failed);
        if (!m_running || m_active != backEnd)
            return;
        // A server that ends during the session ends it.
        auto ended = std::make_shared<QMetaObject::Connection>();
        const quint64 session = m_sessionSerial;
        *ended = connect(backEnd, &TEmbeddedDebugger::serverEnded, this, [=] {
            disconnect(*ended);
            if (m_sessionSerial == session && m_active == backEnd)
                targetEnded(QStringLiteral("the server's process ended"), false);
        });
        queueStartupCommands();
        startGdb();
    });
    *failed = connect(backEnd, &TEmbeddedDebugger::serverFailed, this, [=](const QString &reason) {
        disconnect(*ready);
        disconnect(*failed);
        if (!m_running || m_active != backEnd)
            return;
        ReportError(QStringLiteral("Debugger initalization failure."));
        if (!reason.isEmpty())
            ReportError(reason);
        StopSession();
    });
}

void TIDEDebugger::BeginDetachedSession(bool simulator)
{
    m_model.Reset();
    m_running = true;
    m_stopping = false;
    m_detached = true;
    m_simulatorMode = simulator;
    m_simulatorRunning = false;
    m_gdbReady = false;
    m_targetRunning = false;
    m_interrupting = false;
    m_quitExpected = false;
    m_interrupts = 0;
    m_lastGdbLine.clear();
    m_connecting = false;
    m_connected = false;
    m_connectErrors.clear();
    m_internalBreaksPlanted = false;
    m_internalNumbers.clear();
    m_sentBreaks.clear();
    ++m_sessionSerial;
    m_breakpointNumber = 1;
    m_displayNumber = 0;
    m_parser = TGdbOutputParser();
    if (simulator)
        m_active = m_simulator;
    emit sessionStateChanged(true);
}

void TIDEDebugger::queueStartupCommands()
{
    if (m_simulatorMode) {
        m_simulator->ConnectTarget(m_elfPath);
        // The start-up break: with several locations (our compiler gives
        // main two), the first one is main's first line; the others are
        // disabled so that the start-up break stops once.
        queue(QStringLiteral("break"), QStringLiteral("main"), {}, [this](const QList<TGdbRecord> &records) {
            const TGdbRecord *set = lastOf(records, TGdbRecord::BreakpointSet);
            if (!set)
                return;
            m_breakpointNumber = qMax(m_breakpointNumber, set->number);
            QStringList others;
            for (int l = 2; l <= set->locations; ++l)
                others << QStringLiteral("%1.%2").arg(set->number).arg(l);
            if (!others.isEmpty())
                queue(QStringLiteral("disable"), others.join(QLatin1Char(' ')), {}, {}, true);
        });
        // A plain remote target has no "run": the program waits at its reset vector.
        queue(QStringLiteral("continue"), QString(), {}, [this](const QList<TGdbRecord> &r) { stopped(r); });
    } else {
        try {
            m_active->ConnectTarget(m_elfPath);
        } catch (const std::exception &) {
            ReportError(QStringLiteral("Debugger launching failure."));
            StopSession();
            return;
        }
    }
    queue(QStringLiteral("info var"), QString());
    // A local watch gdb has not yet given an address to gets no display.
    for (int row = 0; row < m_model.Watches().size(); ++row) {
        TWatch &w = m_model.Watches()[row];
        if (w.Kind == TWatchKind::LocalVariable && !isHexAddress(w.Address)) {
            w.DisplayNumber = 0;
            continue;
        }
        displayWatch(row, displayExpression(w));
    }
    if (m_store)
        for (TBreakPoint *bp : m_store->Breakpoints())
            sendBreakpoint(bp, true);
}

void TIDEDebugger::sendBreakpoint(TBreakPoint *bp, bool atLaunch)
{
    bool code = false;
    try {
        code = IsCodeLine(bp->Line, QString(), bp->FileName);
    } catch (...) {
        code = false;
    }
    if (!code) {
        if (bp->State == TBreakPoint::bsActive && m_store)
            m_store->SetState(bp, TBreakPoint::bsNoCode);
        return;
    }
    if (bp->State == TBreakPoint::bsNoCode && m_store)
        m_store->SetState(bp, TBreakPoint::bsActive);
    if (!atLaunch && bp->State != TBreakPoint::bsActive)
        return;
    const QString shortName = QFileInfo(bp->FileName).fileName();
    QString location;
    if (!platform::GdbSourceLocation(shortName, bp->Line, location)) {
        ReportError(platform::UnquotableNameText(shortName, QStringLiteral("gdb in a breakpoint")));
        return;
    }
    const QPointer<TBreakpointStore> store = m_store;
    queue(QStringLiteral("break"), location,
          {}, [this, bp, store](const QList<TGdbRecord> &records) {
              if (!store || !store->Contains(bp))
                  return;
              if (const TGdbRecord *nf = lastOf(records, TGdbRecord::NoSourceFile)) {
                  for (TBreakPoint *other : store->Breakpoints())
                      if (QFileInfo(other->FileName).fileName() == nf->file)
                          store->SetState(other, TBreakPoint::bsNoCode);
              }
              // A failed break takes no number.
              const TGdbRecord *set = lastOf(records, TGdbRecord::BreakpointSet);
              if (!set)
                  return;
              bp->GdbNumber = set->number;
              m_breakpointNumber = qMax(m_breakpointNumber, set->number);
              // What follows below is what gdb will know of it.
              rememberSent(bp);
              // In front of what is queued, in this order: the condition,
              // the hit count, the disabling, the log message.
              const QString number = QString::number(set->number);
              if (!bp->Condition.trimmed().isEmpty())
                  sendCondition(bp, true);
              if (bp->HitCount > 0)
                  sendHitCount(bp, true);
              if (!breaksEnabled(bp))
                  queue(QStringLiteral("disable"), number, {}, {}, true);
              sendLogMessage(bp, true);
              // (The windows show its number; what gdb is told is sent.)
              store->NotifyChanged(bp);
          });
}

// The breakpoint's log message as a dprintf at its line, when it changed
// from what gdb was told: the old dprintf is deleted first.
void TIDEDebugger::sendLogMessage(TBreakPoint *bp, bool front)
{
    TSentBreak &sent = m_sentBreaks[bp];
    const QString wanted = wantedLog(bp);
    if (wanted == sent.log)
        return;
    sent.log = wanted;
    const int old = bp->DprintfNumber;
    bp->DprintfNumber = -1;
    updatePrintedTexts();
    if (old >= 1)
        queue(QStringLiteral("delete"), QString::number(old), {}, {}, front);
    if (wanted.isEmpty() || !m_running)
        return;
    const QString fileName = QFileInfo(bp->FileName).fileName();
    const int line = bp->Line;
    const QPointer<TBreakpointStore> store = m_store;
    queue(QStringLiteral("dprintf"), DprintfArgument(fileName, line, bp->LogMessage), {},
          [this, bp, store, wanted, fileName, line](const QList<TGdbRecord> &records) {
              const TGdbRecord *set = lastOf(records, TGdbRecord::BreakpointSet);
              const bool current = store && store->Contains(bp) && m_sentBreaks.contains(bp)
                                   && m_sentBreaks.value(bp).log == wanted;
              if (!set) {
                  // gdb refused it: said, and tried again at the next edit.
                  if (current)
                      m_sentBreaks[bp].log.clear();
                  const auto why = std::find_if(records.begin(), records.end(), [](const TGdbRecord &r) {
                      return r.kind == TGdbRecord::PlainText;
                  });
                  ReportError(QStringLiteral("log message of %1:%2 not set: %3")
                                  .arg(fileName)
                                  .arg(line)
                                  .arg(why != records.end() ? why->text.trimmed() : QStringLiteral("no answer")));
                  return;
              }
              m_breakpointNumber = qMax(m_breakpointNumber, set->number);
              if (!current) {
                  // The breakpoint went or its message changed meanwhile.
                  queue(QStringLiteral("delete"), QString::number(set->number), {}, {}, true);
                  return;
              }
              bp->DprintfNumber = set->number;
              // gdb made it enabled: a breakpoint disabled meanwhile or
              // before the launch disables it at once.
              m_sentBreaks[bp].logEnabled = true;
              sendLogEnabling(bp, false, true);
              updatePrintedTexts();
          },
          front);
}

// "enable D" or "disable D" for the breakpoint's dprintf, as its state asks:
// `always`, or only when that differs from what gdb was told.
void TIDEDebugger::sendLogEnabling(TBreakPoint *bp, bool always, bool front)
{
    if (!m_running || bp->DprintfNumber < 1)
        return;
    TSentBreak &sent = m_sentBreaks[bp];
    const bool enabled = logsEnabled(bp);
    if (!always && enabled == sent.logEnabled)
        return;
    sent.logEnabled = enabled;
    queue(enabled ? QStringLiteral("enable") : QStringLiteral("disable"), QString::number(bp->DprintfNumber), {}, {},
          front);
}

// "cond N EXPR" for the breakpoint's condition ("cond N" clears it). A
// condition is Pascal, like the program: gdb reads an expression in the
// language set when it parses it (at "cond"; the parsed condition is what
// a hit evaluates), and the session's own expressions (displays, the
// scripts' writes, the local-variable query) are C, so the language is
// Pascal for the "cond" alone. In C, "Counter = 105" names no symbol (the
// compiler's names are upper case) and "COUNTER = 105" assigns. A condition
// gdb refuses (a syntax error, an unknown name) leaves gdb with the one it
// had: a row gives gdb's reason, and the breakpoint takes back the condition
// gdb keeps. A condition on several lines is never joined into one.
void TIDEDebugger::sendCondition(TBreakPoint *bp, bool front)
{
    TSentBreak &sent = m_sentBreaks[bp];
    const QString condition = bp->Condition.trimmed();
    const QString number = QString::number(bp->GdbNumber);
    sent.condition = condition;
    if (condition.isEmpty()) {
        sent.accepted.clear();
        queue(QStringLiteral("cond"), number, {}, {}, front);
        return;
    }
    const QString where = QStringLiteral("%1:%2").arg(QFileInfo(bp->FileName).fileName()).arg(bp->Line);
    const QPointer<TBreakpointStore> store = m_store;
    const auto refused = [this, bp, store, condition, where](const QString &reason) {
        ReportError(QStringLiteral("the condition \"%1\" of the breakpoint at %2 is refused: %3")
                        .arg(condition, where, reason));
        if (!store || !store->Contains(bp) || !m_sentBreaks.contains(bp))
            return;
        TSentBreak &s = m_sentBreaks[bp];
        if (s.condition != condition)
            return; // another condition followed it
        s.condition = s.accepted;
        bp->Condition = s.accepted;
        store->NotifyChanged(bp);
    };
    if (condition.contains(QLatin1Char('\n')) || condition.contains(QLatin1Char('\r'))) {
        refused(QStringLiteral("it is not on one line"));
        return;
    }
    // gdb says nothing to a condition it takes, and its reason for one it
    // refuses comes on standard error, which may arrive after the next
    // prompt: the verdict is the condition "info breakpoints" shows ("stop
    // only if EXPR"), the reason the first line of the two answers before.
    auto reasons = std::make_shared<QStringList>();
    const auto collect = [reasons](const QList<TGdbRecord> &records) {
        for (const TGdbRecord &r : records) {
            const QString text = r.text.trimmed();
            if (r.kind == TGdbRecord::PlainText && !text.isEmpty()
                && !text.startsWith(QLatin1String("Warning: the current language does not match this frame")))
                reasons->append(text);
        }
    };
    queue(QStringLiteral("set language"), QStringLiteral("pascal"), {}, {}, front);
    queue(QStringLiteral("cond"), number + QLatin1Char(' ') + condition, {}, collect, front);
    queue(QStringLiteral("set language"), QStringLiteral("c"), {}, collect, front);
    queue(QStringLiteral("info breakpoints"), number, {},
          [this, bp, store, condition, refused, reasons](const QList<TGdbRecord> &records) {
              const QString taken = QStringLiteral("stop only if ") + condition;
              const bool accepted = std::any_of(records.begin(), records.end(), [&](const TGdbRecord &r) {
                  return r.text.trimmed() == taken;
              });
              if (!accepted) {
                  refused(reasons->isEmpty() ? QStringLiteral("gdb did not take it") : reasons->first());
                  return;
              }
              if (store && store->Contains(bp) && m_sentBreaks.contains(bp))
                  m_sentBreaks[bp].accepted = condition;
          },
          front);
}

// The texts the parser knows as printed by the session's dprintfs.
void TIDEDebugger::updatePrintedTexts()
{
    QHash<QString, int> texts;
    if (m_store)
        for (TBreakPoint *bp : m_store->Breakpoints()) {
            const auto it = m_sentBreaks.constFind(bp);
            if (bp->DprintfNumber >= 1 && it != m_sentBreaks.constEnd() && !it->log.isEmpty())
                texts.insert(it->log, bp->DprintfNumber);
        }
    m_parser.setPrintedTexts(texts);
}

// A line a log message printed: a kind-1 row at its breakpoint's line.
void TIDEDebugger::printed(const TGdbRecord &record)
{
    QString line, unit;
    if (m_store)
        for (const TBreakPoint *bp : m_store->Breakpoints())
            if (bp->DprintfNumber == record.number) {
                line = QString::number(bp->Line);
                unit = QFileInfo(bp->FileName).fileName();
                break;
            }
    AddMessage(line, unit, record.text.trimmed(), 1);
}

// What the display of a watch shows: a register's word at its address
// ("*0x2009C020", an int to gdb, read back as unsigned); a global
// variable at its address in its own type ("{__typeof__(COUNTER)}
// 0x10000054": a LongWord is unsigned, a LongInt signed, a Byte one byte).
QString TIDEDebugger::displayExpression(const TWatch &w)
{
    if (w.Kind == TWatchKind::GlobalVariable)
        return VariableAtAddress(w.Name, w.Address);
    return QLatin1Char('*') + w.Address;
}

void TIDEDebugger::displayWatch(int row, const QString &expression)
{
    TWatch &w = m_model.Watches()[row];
    w.DisplayNumber = ++m_displayNumber;
    w.Expression = expression;
    const QString address = w.Address;
    queue(QStringLiteral("display"), expression, {},
          [this, row, address, expression](const QList<TGdbRecord> &records) {
              watchDisplayed(row, address, expression, records);
          });
}

// gdb's answer to a display numbers the watch of that row (when it is
// still the one the display was for).
void TIDEDebugger::watchDisplayed(int row, const QString &address, const QString &expression,
                                  const QList<TGdbRecord> &records)
{
    if (row >= m_model.Watches().size() || m_model.Watches().at(row).Address != address
        || m_model.Watches().at(row).Expression != expression)
        return;
    TWatch &w = m_model.Watches()[row];
    const TGdbRecord *shown = lastOf(records, TGdbRecord::DisplayRow);
    if (!shown && expression != QLatin1Char('*') + address) {
        // gdb has no type for the variable (a unit without debug
        // information): its word at the address, as for a register.
        displayWatch(row, QLatin1Char('*') + address);
        return;
    }
    const int number = shown ? shown->number : 0;
    if (number == w.DisplayNumber)
        return;
    // gdb numbered it otherwise: its value comes with that number.
    w.DisplayNumber = number;
    if (shown) {
        m_displayNumber = qMax(m_displayNumber, number);
        m_model.Apply({*shown});
    }
}

bool TIDEDebugger::pipeReady()
{
    if (m_running && !m_stopping)
        return true;
    ReportError(QStringLiteral("Pipe not ready."));
    StopSession();
    return false;
}

void TIDEDebugger::DisplayWatch(int row)
{
    if (!pipeReady())
        return;
    if (row < 0 || row >= m_model.Watches().size())
        return;
    TWatch &w = m_model.Watches()[row];
    if (w.Kind != TWatchKind::LocalVariable) {
        displayWatch(row, displayExpression(w));
        return;
    }
    // A local is read where the program stopped (while it runs, at its
    // next stop).
    if (m_stopLine >= 0)
        queryLocal(w.Name);
}

void TIDEDebugger::ModifyVariable(int row, quint32 value, std::function<void(const QString &why)> refused)
{
    if (!pipeReady())
        return;
    if (row < 0 || row >= m_model.Watches().size())
        return;
    const TWatch watch = m_model.Watches().at(row);
    if (watch.Kind == TWatchKind::Register || !platform::GdbLineText(watch.Name))
        return;
    queue(QStringLiteral("printf"), VariableTypeQuery(watch.Name), {},
          [this, row, value, watch, refused](const QList<TGdbRecord> &records) {
              // The row may have gone, or moved to another watch, meanwhile.
              if (row >= m_model.Watches().size() || m_model.Watches().at(row).Name != watch.Name
                  || m_model.Watches().at(row).Kind != watch.Kind
                  || m_model.Watches().at(row).Address != watch.Address)
                  return;
              QStringList lines;
              for (const TGdbRecord &r : records)
                  if (r.kind == TGdbRecord::PlainText && !r.text.trimmed().isEmpty())
                      lines << r.text.trimmed();
              TVariableType type;
              QString argument, why;
              qint64 stored = 0;
              if (!ParseVariableType(lines, type)) {
                  why = QStringLiteral("gdb knows no type of ") + watch.Name + QStringLiteral(" here");
                  if (!lines.isEmpty())
                      why += QStringLiteral(": ") + lines.first();
                  if (!why.endsWith(QLatin1Char('.')))
                      why += QLatin1Char('.');
              } else if (VariableWrite(watch.Name, watch.Address, type, value, argument, stored, why)) {
                  TWatch &w = m_model.Watches()[row];
                  w.DecValue = QString::number(stored);
                  w.HexValue = HexValueText(quint64(stored));
                  emit m_model.changed();
                  // Before whatever was queued meanwhile (a step reads it).
                  queue(QStringLiteral("set var"), argument, {}, {}, true);
                  return;
              }
              if (refused)
                  refused(why);
          });
}

// The local-variable query of `name`; gdb's answer fills the local watches
// of that name, and an error (no such name where the program stopped)
// makes them say that it is out of scope.
void TIDEDebugger::queryLocal(const QString &name)
{
    queue(QStringLiteral("printf"), LocalVariableQuery(name), {}, [this, name](const QList<TGdbRecord> &records) {
        const bool known = std::any_of(records.begin(), records.end(), [&](const TGdbRecord &r) {
            return r.kind == TGdbRecord::LocalVariable && r.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            m_model.SetOutOfScope(name);
    });
}

void TIDEDebugger::ChangeBreakpoint(TBreakPoint *bp, const std::function<void()> &change, TBreakpointSend what)
{
    const qsizetype queued = m_queue.size();
    TBreakPoint *const held = m_heldBreak;
    m_heldBreak = bp;
    if (change)
        change();
    m_heldBreak = held;
    if (!m_running || m_stopping || !m_store || !m_store->Contains(bp) || bp->GdbNumber < 1)
        return;
    const QString number = QString::number(bp->GdbNumber);
    // (A failed write ends the session and forgets what was sent: each
    // step looks again.)
    const bool newLog = what == TBreakpointSend::Everything && wantedLog(bp) != m_sentBreaks[bp].log;
    if (what != TBreakpointSend::Enabling) {
        sendCondition(bp, false);
        if (!m_running)
            return;
    }
    const bool enabled = breaksEnabled(bp);
    m_sentBreaks[bp].enabled = enabled;
    queue(enabled ? QStringLiteral("enable") : QStringLiteral("disable"), number);
    // Its log message with it, unless a new one replaces it below.
    if (!newLog)
        sendLogEnabling(bp, true, false);
    if (what == TBreakpointSend::Everything && m_running) {
        sendHitCount(bp, false);
        if (m_running)
            sendLogMessage(bp, false);
    }
    interruptForChange(queued);
}

// "ignore N COUNT": gdb passes the next COUNT crossings of the breakpoint
// and stops at the one after (0: the next crossing stops).
void TIDEDebugger::sendHitCount(TBreakPoint *bp, bool front)
{
    const int count = qMax(0, bp->HitCount);
    m_sentBreaks[bp].hitCount = count;
    queue(QStringLiteral("ignore"), QString::number(bp->GdbNumber) + QLatin1Char(' ') + QString::number(count), {}, {},
          front);
}

void TIDEDebugger::setBreakpointStore(TBreakpointStore *store)
{
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (!store)
        return;
    connect(store, &TBreakpointStore::breakpointAdded, this, &TIDEDebugger::breakpointAdded);
    connect(store, &TBreakpointStore::breakpointRemoving, this, &TIDEDebugger::breakpointRemoving);
    connect(store, &TBreakpointStore::breakpointChanged, this, &TIDEDebugger::breakpointChanged);
}

void TIDEDebugger::rememberSent(TBreakPoint *bp)
{
    TSentBreak &sent = m_sentBreaks[bp];
    sent.enabled = breaksEnabled(bp);
    sent.condition = bp->Condition.trimmed();
    sent.hitCount = 0;
}

void TIDEDebugger::breakpointChanged(TBreakPoint *bp)
{
    const qsizetype queued = m_queue.size();
    if (!m_running || m_stopping || bp->GdbNumber < 1 || bp == m_heldBreak)
        return;
    const auto it = m_sentBreaks.find(bp);
    if (it == m_sentBreaks.end())
        return;
    const QString number = QString::number(bp->GdbNumber);
    const bool enabled = breaksEnabled(bp);
    const QString condition = bp->Condition.trimmed();
    const bool enabling = enabled != it->enabled;
    const bool conditioning = condition != it->condition;
    const bool counting = qMax(0, bp->HitCount) != it->hitCount;
    const bool logging = wantedLog(bp) != it->log;
    it->enabled = enabled;
    // (A failed write ends the session and forgets what was sent: each
    // step looks again.)
    if (enabling)
        queue(enabled ? QStringLiteral("enable") : QStringLiteral("disable"), number);
    if (!logging)
        sendLogEnabling(bp, false, false);
    if (conditioning && m_running)
        sendCondition(bp, false);
    if (counting && m_running)
        sendHitCount(bp, false);
    if (logging && m_running)
        sendLogMessage(bp, false);
    interruptForChange(queued);
}

void TIDEDebugger::breakpointAdded(TBreakPoint *bp)
{
    const qsizetype queued = m_queue.size();
    if (m_running && !m_stopping && bp->State == TBreakPoint::bsActive)
        sendBreakpoint(bp, false);
    interruptForChange(queued);
}

void TIDEDebugger::breakpointRemoving(TBreakPoint *bp)
{
    const qsizetype queued = m_queue.size();
    m_sentBreaks.remove(bp);
    if (m_running && !m_stopping) {
        if (bp->GdbNumber >= 1)
            queue(QStringLiteral("delete"), QString::number(bp->GdbNumber));
        if (bp->DprintfNumber >= 1)
            queue(QStringLiteral("delete"), QString::number(bp->DprintfNumber));
    }
    bp->DprintfNumber = -1;
    updatePrintedTexts();
    interruptForChange(queued);
}

void TIDEDebugger::targetEnded(const QString &why, bool byGdb)
{
    if (!m_running || m_stopping)
        return;
    const QString what = m_simulatorMode ? QStringLiteral("the simulator (cm3sim)")
                                         : (m_active ? m_active->DisplayName() : QStringLiteral("the target"));
    if (m_connected || !byGdb) {
        ReportError(QStringLiteral("%1 ended during the session: %2").arg(what, why));
    } else {
        // What gdb said while connecting, the line that ended it last.
        QStringList reasons = m_connectErrors;
        reasons.removeAll(why);
        reasons.append(why);
        ReportError(QStringLiteral("gdb could not connect to %1: %2").arg(what, reasons.join(QStringLiteral(" / "))));
    }
    StopSession();
}

void TIDEDebugger::ConnectRemote(const QString &target)
{
    if (!pipeReady())
        return;
    queue(QStringLiteral("target remote"), target);
    // A failed "target remote" leaves gdb on its exec target: it goes on
    // with the next command, which fails for want of a program.
    queue(QStringLiteral("info program"), QString(), {},
          [this](const QList<TGdbRecord> &records) { connectionChecked(records); });
}

void TIDEDebugger::connectionChecked(const QList<TGdbRecord> &records)
{
    m_connecting = false;
    m_connectTimer.stop();
    const bool lost = std::any_of(records.begin(), records.end(), [](const TGdbRecord &r) {
        return r.kind == TGdbRecord::PlainText && r.text.contains(QLatin1String("not being run"));
    });
    if (!lost) {
        m_connected = true;
        m_connectErrors.clear();
        if (m_simulatorMode)
            watchSimulator();
        return;
    }
    targetEnded(m_connectErrors.isEmpty() ? QStringLiteral("gdb has no connection to it") : m_connectErrors.takeLast());
}

void TIDEDebugger::watchSimulator()
{
    if (!m_gdb)
        return;
    const QList<TProcessIdentity> processes = ProcessDescendants(m_gdb->processId());
    if (processes.isEmpty())
        return;
    if (m_simulatorWatch)
        m_simulatorWatch->deleteLater();
    m_simulatorWatch = new TProcessWatch(processes, this);
    const quint64 session = m_sessionSerial;
    connect(m_simulatorWatch, &TProcessWatch::ended, this, [this, session] {
        if (m_running && !m_stopping && m_sessionSerial == session)
            simulatorProcessEnded();
    });
}

void TIDEDebugger::simulatorProcessEnded()
{
    // A running target: gdb reads the end of the pipe and says so. At its
    // prompt it learns of it from the next packet it sends.
    const quint64 session = m_sessionSerial;
    // gdb's words come on standard error, which may follow its prompt.
    queue(QStringLiteral("monitor"), QString(), {}, [this, session](const QList<TGdbRecord> &) {
        QTimer::singleShot(GdbWordsWait, this, [this, session] {
            if (m_running && !m_stopping && m_sessionSerial == session)
                targetEnded(QStringLiteral("its process ended"), false);
        });
    });
}

// A change that gave gdb nothing to do (a breakpoint's windows told of it
// again, or nothing gdb knows of it changed) leaves the target running:
// each interrupt may meet the target's own stop.
void TIDEDebugger::interruptForChange(qsizetype queuedBefore)
{
    if (!m_running || m_stopping || !m_targetRunning || m_interrupting || m_queue.size() <= queuedBefore)
        return;
    m_interrupting = true;
    ++m_interrupts;
    if (m_gdb)
        m_gdb->interrupt();
}

void TIDEDebugger::SendCommand(const QString &command, const QString &argument)
{
    if (!pipeReady())
        return;
    if (command == QLatin1String("continue")) {
        m_stopFile.clear();
        m_stopLine = -1;
        emit executionLineCleared();
        if (m_simulatorMode) {
            fastContinue();
            return;
        }
    }
    if (command == QLatin1String("step") || command == QLatin1String("next")) {
        queueStep(command, argument, 0, false);
        return;
    }
    queue(command, argument);
}

// gdb steps over a routine without line information only when it can tell
// that the routine was called from the line being stepped, by unwinding out
// of it. Our compiler's code carries no call frame information and gdb's
// prologue analysis does not follow its frames, so gdb stops at the first
// instruction of such a routine instead ("0xADDR in FUNC ()", no source
// annotation): main's "begin" calls the units' initialisation that way. The
// return address is still in lr there: the driver runs to it and, back in
// the middle of the stepped line, steps on, as gdb itself would have done.
void TIDEDebugger::queueStep(const QString &command, const QString &argument, int depth, bool front)
{
    queue(command, argument, {},
          [this, command, argument, depth](const QList<TGdbRecord> &records) {
              if (const TGdbRecord *stop = lastOf(records, TGdbRecord::StopLocation)) {
                  showStopLocation(stop->file, stop->line);
                  return;
              }
              if (depth >= MaxStepReturns || !stoppedOutsideSource(records))
                  return;
              // lr is the return address only at the routine's first
              // instruction ("FUNC in section S", without "+ OFFSET").
              queue(QStringLiteral("info symbol"), QStringLiteral("$pc"), {},
                    [this, command, argument, depth](const QList<TGdbRecord> &symbol) {
                        bool entry = false;
                        for (const TGdbRecord &r : symbol)
                            if (r.kind == TGdbRecord::PlainText && r.text.contains(QLatin1String(" in section ")))
                                entry = !r.text.contains(QLatin1String(" + "));
                        if (entry)
                            returnAndStep(command, argument, depth);
                    },
                    true);
          },
          front);
}

void TIDEDebugger::returnAndStep(const QString &command, const QString &argument, int depth)
{
    queue(QStringLiteral("advance"), QStringLiteral("*$lr"), {},
          [this, command, argument, depth](const QList<TGdbRecord> &back) {
              const TGdbRecord *stop = lastOf(back, TGdbRecord::StopLocation);
              if (!stop)
                  return;
              // A breakpoint on the way, or the start of a line: that is the stop.
              if (stop->atBeginning || lastOf(back, TGdbRecord::BreakpointHit)) {
                  showStopLocation(stop->file, stop->line);
                  return;
              }
              queueStep(command, argument, depth + 1, true);
          },
          true);
}

bool TIDEDebugger::stoppedOutsideSource(const QList<TGdbRecord> &records)
{
    // gdb's stop line for a frame without source: "0xADDR in FUNC (ARGS)".
    static const QRegularExpression frame(QStringLiteral("^0x[0-9a-fA-F]+ in \\S+ \\(.*\\)$"));
    for (const TGdbRecord &r : records)
        if (r.kind == TGdbRecord::PlainText && frame.match(r.text.trimmed()).hasMatch())
            return true;
    return false;
}

void TIDEDebugger::Request(const QString &command, const QString &argument, TDebugAnswerHandler onAnswer)
{
    if (!pipeReady())
        return;
    queue(command, argument, std::move(onAnswer));
}

void TIDEDebugger::queue(const QString &command, const QString &argument, TDebugAnswerHandler handler,
                         std::function<void(const QList<TGdbRecord> &)> recordHandler, bool front)
{
    TQueued q;
    q.line = oneLine(command + QLatin1Char(' ') + argument).toUtf8();
    q.handler = std::move(handler);
    q.recordHandler = std::move(recordHandler);
    if (front)
        m_queue.insert(qMin(m_frontIndex++, m_queue.size()), std::move(q));
    else
        m_queue.append(std::move(q));
    writeNext();
}

void TIDEDebugger::writeNext()
{
    if (!m_running || !m_gdbReady || m_inFlight || m_queue.isEmpty())
        return;
    m_inFlight = std::make_unique<TQueued>(m_queue.takeFirst());
    m_gdbReady = false;
    if (m_inFlight->line.startsWith("target remote ")) {
        m_connecting = true;
        m_connected = false;
        m_connectErrors.clear();
        m_connectTimer.start();
    }
    m_targetRunning = resumesTarget(m_inFlight->line);
    const QByteArray bytes = m_inFlight->line + "\r\n";
    m_bytesWritten += bytes.size();
    if (m_detached) {
        m_written += bytes;
        return;
    }
    if (!m_gdb || !m_gdb->writeBytes(bytes)) {
        ReportError(QStringLiteral("Pipe not ready."));
        StopSession();
    }
}

QByteArray TIDEDebugger::TakeWrittenBytes()
{
    QByteArray b = m_written;
    m_written.clear();
    return b;
}

void TIDEDebugger::FeedOutput(const QByteArray &chunk)
{
    handleRecords(m_parser.feed(chunk));
}

void TIDEDebugger::handleRecords(const QList<TGdbRecord> &records)
{
    for (const TGdbRecord &r : records) {
        if (!m_running)
            return;
        if (r.kind == TGdbRecord::Prompt) {
            // An interrupt that came when gdb was back at its prompt: gdb
            // answers it with "Quit" and a prompt of its own.
            const bool stray = m_quitExpected && m_answer.size() == 1 && m_answer.first().text.trimmed() == QLatin1String("Quit");
            m_quitExpected = false;
            if (stray) {
                m_answer.clear();
                m_answerBytes = 0;
                continue;
            }
            answerDone();
            continue;
        }
        // What is kept of one answer is bounded: plain output beyond the
        // limit (a program printing without end) is dropped, once said.
        const bool plain = r.kind == TGdbRecord::PlainText || r.kind == TGdbRecord::PrintedText;
        // (Records gdb's answers are read by have room beyond the plain ones.)
        if (plain ? m_answerBytes + r.text.size() > MaxAnswerBytes || m_answer.size() >= MaxAnswerRecords
                  : m_answer.size() >= 2 * MaxAnswerRecords) {
            if (!m_answerCut) {
                m_answerCut = true;
                ReportError(QStringLiteral("gdb's output beyond %1 KB in one answer is dropped.").arg(MaxAnswerBytes / 1024));
            }
            continue;
        }
        m_answerBytes += r.text.size();
        if (r.kind == TGdbRecord::PrintedText)
            printed(r);
        // The target's end (the simulator or the server died, or gdb lost
        // it otherwise): gdb stays, without a program; the session ends
        // with a row naming it.
        if (r.kind == TGdbRecord::PlainText && !m_detached
            && (r.text.contains(QLatin1String("Remote connection closed"))
                || r.text.contains(QLatin1String("Remote communication error"))
                || (m_connected && r.text.trimmed() == QLatin1String("The program is not being run.")))) {
            targetEnded(r.text.trimmed());
            return;
        }
        // (An annotation is no line for the user.)
        if (const QString text = r.text.trimmed(); !text.isEmpty() && r.kind != TGdbRecord::StopLocation)
            m_lastGdbLine = text.left(200);
        m_answer.append(r);
    }
}

void TIDEDebugger::answerDone()
{
    const QList<TGdbRecord> records = std::move(m_answer);
    m_answer.clear();
    m_answerBytes = 0;
    m_answerCut = false;
    std::unique_ptr<TQueued> done = std::move(m_inFlight);
    // gdb waits for the next line, which is written once the handlers have
    // run: what they queue in front goes in the order they queue it.
    const quint64 session = m_sessionSerial;
    m_targetRunning = false;
    if (done && m_interrupting) {
        m_interrupting = false;
        const bool interrupted = std::any_of(records.begin(), records.end(), [](const TGdbRecord &r) {
            return r.text.contains(QLatin1String("Program received signal SIGINT"));
        });
        if (interrupted) {
            // Stopped for the change only: the change (queued meanwhile),
            // then the same command again; nothing is shown.
            m_queue.append(std::move(*done));
            m_frontIndex = 0;
            if (m_running && m_sessionSerial == session)
                m_gdbReady = true;
            writeNext();
            return;
        }
        if (reportCut(records)) {
            // The target stopped by itself as the interrupt came, and gdb's
            // "Quit" cut its report of the stop short ("Breakpoint 1.1,
            // Quit"): where it stands is asked first, and that answer,
            // after what came of this one, is the command's.
            TQueued where;
            where.line = "frame";
            where.handler = std::move(done->handler);
            where.recordHandler = [this, records, recordHandler = std::move(done->recordHandler)](
                                      const QList<TGdbRecord> &frame) {
                QList<TGdbRecord> all = records;
                all += frame;
                if (recordHandler)
                    recordHandler(all);
                else if (const TGdbRecord *stop = lastOf(all, TGdbRecord::StopLocation))
                    showStopLocation(stop->file, stop->line);
            };
            m_queue.prepend(std::move(where));
            m_frontIndex = 0;
            if (m_running && m_sessionSerial == session)
                m_gdbReady = true;
            writeNext();
            return;
        }
        // The target stopped by itself first; the interrupt finds gdb at
        // its prompt.
        m_quitExpected = true;
    }
    if (done) {
        m_frontIndex = 0;
        m_model.Apply(records);
        if (done->recordHandler) {
            done->recordHandler(records);
        } else if (const TGdbRecord *stop = lastOf(records, TGdbRecord::StopLocation)) {
            showStopLocation(stop->file, stop->line);
        }
        if (done->handler && m_running) {
            TDebugAnswer answer;
            for (const TGdbRecord &r : records) {
                if (r.kind == TGdbRecord::MemoryRow)
                    answer.Memory.append({QStringLiteral("0x") + QString::number(r.address, 16), r.value});
                else if (r.kind == TGdbRecord::LocalVariable)
                    answer.Locals.append({r.name, QStringLiteral("0x") + QString::number(r.address, 16).toUpper(),
                                          r.value.toUpper(),
                                          r.decimal.isEmpty() ? QString::number(r.integer) : r.decimal});
                else
                    answer.Lines.append(r.text);
            }
            done->handler(answer);
        }
    }
    m_frontIndex = 0;
    if (m_running && m_sessionSerial == session)
        m_gdbReady = true;
    writeNext();
}

void TIDEDebugger::showStopLocation(const QString &fileName, int line)
{
    if (line < 0)
        return;
    m_stopFile = fileName;
    m_stopLine = line;
    emit stopLocation(fileName, line);
    queue(QStringLiteral("info registers"), QString());
    for (const TWatch &w : m_model.Watches())
        if (w.Kind == TWatchKind::LocalVariable)
            queryLocal(w.Name);
}

void TIDEDebugger::fastContinue()
{
    m_simulatorRunning = true;
    m_waitPlace.clear();
    if (!m_internalBreaksPlanted) {
        m_internalBreaksPlanted = true;
        plantInternalBreaks();
    }
    queue(QStringLiteral("continue"), QString(), {}, [this](const QList<TGdbRecord> &r) { stopped(r); });
}

void TIDEDebugger::plantInternalBreaks()
{
    // The contexts in list order, each with its lines.
    QStringList contexts;
    QHash<QString, QList<int>> lines;
    for (const TSimBreakLine &l : m_scripts.InternalBreakLines()) {
        if (!lines.contains(l.Context))
            contexts.append(l.Context);
        lines[l.Context].append(l.Line);
    }
    const auto planted = [this](const QList<TGdbRecord> &records) {
        if (const TGdbRecord *set = lastOf(records, TGdbRecord::BreakpointSet)) {
            m_internalNumbers.insert(set->number);
            m_breakpointNumber = qMax(m_breakpointNumber, set->number);
        }
    };
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A qualified name ("UNIT.ROUTINE"): one word for gdb, no expression.
    static const QRegularExpression qualified(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.$]*$"));
    static const QRegularExpression fileHeader(QStringLiteral("^File (.+):$"));
    for (const QString &context : contexts) {
        const QList<int> at = lines.value(context);
        if (!qualified.match(context).hasMatch()) {
            AddDebuggerMessage(QStringLiteral("simulator script: ")
                               + platform::UnquotableNameText(context, QStringLiteral("gdb as a routine")));
            continue;
        }
        if (!identifier.match(context).hasMatch()) {
            for (int line : at)
                queue(QStringLiteral("break"), QStringLiteral("-function %1 -line %2").arg(context).arg(line), {},
                      planted);
            continue;
        }
        // gdb 13 reads "-function F -line N" as F's first line: break at the
        // lines of the file that holds F, which "info functions" names.
        queue(QStringLiteral("info functions"), QLatin1Char('^') + context + QLatin1Char('$'), {},
              [this, at, planted](const QList<TGdbRecord> &records) {
                  QStringList files;
                  for (const TGdbRecord &r : records) {
                      const QRegularExpressionMatch m = fileHeader.match(r.text.trimmed());
                      if (m.hasMatch() && !files.contains(m.captured(1)))
                          files.append(m.captured(1));
                  }
                  // In front of what is queued (the continue), in order.
                  QList<QString> arguments;
                  for (const QString &file : files)
                      for (int line : at)
                          if (QString location; platform::GdbSourceLocation(file, line, location))
                              arguments.append(location);
                          else
                              AddDebuggerMessage(QStringLiteral("simulator script: ")
                                                 + platform::UnquotableNameText(file, QStringLiteral("gdb in a breakpoint")));
                  for (const QString &argument : arguments)
                      queue(QStringLiteral("break"), argument, {}, planted, true);
              });
    }
}

void TIDEDebugger::stopped(const QList<TGdbRecord> &answer)
{
    const TGdbRecord *hit = lastOf(answer, TGdbRecord::BreakpointHit);
    const TGdbRecord *stop = lastOf(answer, TGdbRecord::StopLocation);
    if (!hit || !m_internalNumbers.contains(hit->number)) {
        m_simulatorRunning = false;
        m_waitPlace.clear();
        if (stop)
            showStopLocation(stop->file, stop->line);
        return;
    }
    // A script's line: apply the current object's action and go on.
    const QString upper = hit->text.toUpper();
    const TSimObject *object = m_scripts.FindSimObject(upper);
    const QString script = object ? object->FunctionName : QString();
    const int line = stop ? stop->line : hit->line;
    const TSimStepResult result = m_scripts.ApplyActions(upper, line);
    for (const QString &e : result.Errors)
        AddDebuggerMessage(e);
    const auto goOn = [this, commands = result.Commands] {
        for (const TGdbCommand &c : commands)
            queue(c.Command, c.Argument);
        queue(QStringLiteral("continue"), QString(), {}, [this](const QList<TGdbRecord> &r) { stopped(r); });
    };
    const QString file = stop ? stop->file : QString();
    const QString place = QStringLiteral("%1 %2:%3").arg(hit->number).arg(file).arg(line);
    if (place != m_waitPlace) {
        m_waitPlace = place;
        m_waitState.clear();
        m_waitRounds = 0;
        goOn();
        return;
    }
    // The same line again: a wait the script does not end comes back with
    // the program as it was (its registers and its frame, the words from sp
    // up to the frame pointer r11, at most 64) and the script writing what
    // it wrote the round before; after a few such rounds the program stays
    // stopped there. (A script that writes another value each round, as the
    // GPIO library's does, goes on.)
    auto state = std::make_shared<QString>();
    for (const TGdbCommand &c : result.Commands)
        *state += c.Command + QLatin1Char(' ') + c.Argument + QLatin1Char('\n');
    // (gdb's lines may come in pieces, cut anywhere: blanks and the value's
    // history number are left out.)
    const auto keep = [state](const QList<TGdbRecord> &records) {
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        static const QRegularExpression history(QStringLiteral("\\$\\d+="));
        for (const TGdbRecord &r : records)
            *state += r.text;
        state->remove(blanks).remove(history);
    };
    queue(QStringLiteral("info registers"), QString(), {}, keep);
    queue(QStringLiteral("print/x"),
          QStringLiteral("*(unsigned int *) $sp @ (((unsigned int) $r11 - (unsigned int) $sp) / 4 < 64"
                         " ? ((unsigned int) $r11 - (unsigned int) $sp) / 4 : 64)"),
          {},
          [this, keep, state, goOn, script, file, line](const QList<TGdbRecord> &records) {
              keep(records);
              m_waitRounds = *state == m_waitState ? m_waitRounds + 1 : 0;
              m_waitState = *state;
              if (m_waitRounds < WaitRounds) {
                  goOn();
                  return;
              }
              m_simulatorRunning = false;
              m_waitPlace.clear();
              AddDebuggerMessage(QStringLiteral("simulator script: %1 keeps the program waiting at line %2 of %3 "
                                                "(reached again and again with nothing changed); stopped there.")
                                     .arg(script, QString::number(line), QFileInfo(file).fileName()));
              showStopLocation(file, line);
          });
}

void TIDEDebugger::gdbFinished(const platform::TChildResult &result)
{
    if (!m_gdb)
        return;
    if (result.outcome == platform::TChildResult::FailedToStart) {
        // The system's reason, without the call that failed ("execvp: ").
        const QString reason = result.errorText.section(QStringLiteral(": "), -1).trimmed();
        ReportError(QStringLiteral("gdb could not be started: %1: %2")
                        .arg(m_gdb->program(), reason.isEmpty() ? QStringLiteral("unknown error") : reason));
        // gdb never ran: the session ends here.
        QMetaObject::invokeMethod(this, [this] { StopSession(); }, Qt::QueuedConnection);
        return;
    }
    // The last output came before done(); a piece without its line end
    // is all there will be.
    handleRecords(m_errorParser.flush());
    handleRecords(m_parser.flush());
    // gdb ended by itself: the session is over, and the row says how.
    if (m_running && !m_stopping) {
        const QString how = result.outcome == platform::TChildResult::Crashed
                                ? QStringLiteral("gdb crashed")
                                : QStringLiteral("gdb ended with exit code %1").arg(result.exitCode);
        ReportError(m_lastGdbLine.isEmpty() ? how + QLatin1Char('.')
                                            : how + QStringLiteral("; its last line: ") + m_lastGdbLine);
        StopSession();
    }
}

void TIDEDebugger::endGdb(platform::TChildProcess *gdb)
{
    if (!gdb->isRunning())
        return;
    // What gdb started (cm3sim behind the pipe), looked up while gdb runs:
    // once gdb has gone, nothing leads to them.
    QList<TProcessIdentity> started = ProcessDescendants(gdb->processId());
    const auto lookAgain = [&] {
        for (const TProcessIdentity &p : ProcessDescendants(gdb->processId()))
            if (!started.contains(p))
                started.append(p);
    };
    // At a prompt gdb quits on the end of its input (and ends cm3sim
    // through the pipe); a running target is interrupted first, as for a
    // breakpoint change.
    if (m_targetRunning)
        gdb->interrupt();
    gdb->closeInput();
    if (!gdb->waitForEnd(300)) {
        lookAgain();
        gdb->terminate();
        if (!gdb->waitForEnd(GdbStopTimeout)) {
            // Held still, so that it starts nothing between the last look
            // and its end.
            if (const qint64 pid = gdb->processId(); pid > 0)
                ::kill(pid_t(pid), SIGSTOP);
            lookAgain();
            gdb->kill();
            gdb->waitForEnd(GdbStopTimeout);
        }
    }
    EndProcesses(started, TargetEndTimeout);
}

void TIDEDebugger::StopSession()
{
    if (m_stopping)
        return;
    m_stopping = true;
    m_queue.clear();
    m_inFlight.reset();
    m_answer.clear();
    m_answerBytes = 0;
    m_answerCut = false;
    try {
        if (platform::TChildProcess *gdb = m_gdb) {
            m_gdb = nullptr;
            disconnect(gdb, nullptr, this, nullptr);
            endGdb(gdb);
            // Not at once: this may run inside one of its own signals.
            gdb->deleteLater();
        }
        if (m_active)
            m_active->StopServer();
    } catch (...) {
    }
    if (m_store)
        for (TBreakPoint *bp : m_store->Breakpoints()) {
            bp->GdbNumber = -1;
            bp->DprintfNumber = -1;
        }
    m_sentBreaks.clear();
    m_parser.setPrintedTexts({});
    m_frontIndex = 0;
    m_model.Reset();
    m_breakpointNumber = 1;
    m_displayNumber = 0;
    const bool was = m_running;
    m_running = false;
    m_simulatorMode = false;
    m_simulatorRunning = false;
    m_detached = false;
    m_gdbReady = false;
    m_targetRunning = false;
    m_interrupting = false;
    m_quitExpected = false;
    m_connecting = false;
    m_connected = false;
    m_connectErrors.clear();
    m_connectTimer.stop();
    if (m_simulatorWatch)
        m_simulatorWatch->deleteLater();
    m_simulatorWatch = nullptr;
    m_internalNumbers.clear();
    m_internalBreaksPlanted = false;
    m_waitPlace.clear();
    m_stopFile.clear();
    m_stopLine = -1;
    m_active = nullptr;
    m_stopping = false;
    emit executionLineCleared();
    emit activeDebuggerChanged(QStringLiteral("none"));
    if (was)
        emit sessionStateChanged(false);
}

} // namespace velmora::toolchain
