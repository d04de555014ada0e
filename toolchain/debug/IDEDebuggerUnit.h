#pragma once

// The debug session driver: one gdb session at a time, on the selected
// hardware back end or on the simulator.
//
// gdb runs as a child process (platform/ChildProcess, in chunk mode: its
// prompt has no line end; Bin/gdb of the installation tree, arguments
// "--init-eval-command=set osabi none", "--init-eval-command=set
// remotetimeout 30" (a loaded machine's target may answer late) and
// "--annotate=1"). Commands go through one queue: a command is written
// (Command + " " + Argument + CR LF) when gdb shows its prompt, and its
// answer is what gdb writes up to the next prompt; the answer handler of a
// request then runs, in send order. Nothing waits: gdb's output is parsed
// when it arrives (TGdbOutputParser), pauses are the prompts themselves, and
// the session ends through StopSession (by the user, or when gdb ends by
// itself).
//
// Simulator session (cm3sim behind gdb's pipe target):
//   maint set target-async off     queued commands wait for the target
//   file "ELF"
//   target remote | <tree>/Bin/cm3sim --device <device>
//   info program                   the connection's check (ConnectRemote)
//   load
//   set language c                 the scripts' C expressions
//   info var, a display per watch (a register's *ADDR, a global's
//   {__typeof__(NAME)} ADDR), break "file":line per breakpoint
//   break main                     with several locations, every location
//                                  but the first (main's first line) is
//                                  disabled from gdb's answer, so the
//                                  start-up break stops once
//   continue
// "step" and "next" that gdb ends at the first instruction of a routine
// without line information (it cannot unwind our compiler's frames to see
// the call; main's "begin" calls the units' initialisation) go on, when
// "info symbol $pc" shows the routine's first instruction, with
// "advance *$lr" back to the caller and, in the middle of a line, step on.
// "continue" on the simulator plants the scripts' internal breakpoints once
// per session (hidden from the breakpoint list; "info functions ^CONTEXT$"
// names the routine's file, then "break "FILE":LINE" per action line) and lets gdb run; a stop on
// one of them applies the current script object's action and continues, a
// stop anywhere else ends the continue. A script line reached again and
// again with nothing changed (the program's registers and frame, asked for
// from the second round at the same place on, and what the script writes)
// is a wait the script does not end: after WaitRounds such rounds the
// continue ends there with a kind-20 row naming the script's routine, the
// line and its file.
//
// Paths and names reach gdb through platform/CommandQuoting: the ELF file
// as a file argument, the pipe command as sh words, a breakpoint's file as
// a location gdb's lexer ends after the name ('file':line when the name
// holds a single quote). A name none of these carries is not sent: the
// launch, or that breakpoint, ends with a kind-20 row naming it; so does a
// script's routine that is no name (letters, digits, "_", "." and "$").
//
// During a session the driver follows the breakpoint store: an added
// breakpoint is sent, a removed one deleted, and a numbered one whose
// enabling, condition, hit count or log message changed gets "enable N",
// "disable N", "cond N EXPR" ("cond N" alone clears it), "ignore N COUNT"
// (gdb passes the next COUNT crossings, the one after stops) or its new
// dprintf, whichever window changed it. A condition is Pascal: "set language pascal"
// around its "cond", and "info breakpoints N" to see that gdb took it (a
// refused one gives a kind-20 row with gdb's reason, and the breakpoint
// takes back the condition gdb kept). Once gdb numbered a breakpoint (at launch or
// when it was added) its condition, hit count ("ignore N COUNT"), disabling
// and log message follow. A log message is a dprintf of its own at the same
// line ("dprintf "FILE":LINE,"TEXT\n"", numbered from gdb's "Dprintf N at"
// answer); the lines it prints while the program runs become kind-1 Messages
// rows. The dprintf is enabled and disabled with its breakpoint's state (a
// disabled breakpoint or one on a line without code logs nothing; one
// without its break action still logs). Nothing is sent for a breakpoint
// gdb has not numbered.
//
// Failures end the session with a kind-20 row that gives gdb's reason: a
// connection gdb could not make ("target remote" left gdb without a
// program: "info program" says it is not being run; the reason is what gdb
// wrote to standard error since "target remote"; or no answer to "target
// remote" within ConnectTimeout: gdb waits for ever on a target that
// writes bytes that are no packet), a target lost during the
// session ("Remote connection closed", "Remote communication error", "The
// program is not being run."), gdb ending by itself, and a gdb that could
// not be started ("gdb could not be started: PATH: REASON"). gdb notices a
// simulator that ends while it waits at its prompt only at the next command:
// the driver watches the processes gdb started for it once connected, and
// at the end of one asks gdb for something of the target ("monitor"), so
// that gdb's words end the session at once (its own words when gdb finds
// nothing wrong: "its process ended").
//
// StopSession ends gdb and what gdb started (cm3sim runs in a session of
// its own, so gdb's process group does not reach it) in every state of the
// session: gdb quits on the end of its input (and ends cm3sim); after a
// while it is terminated, then killed, and the processes it started are
// waited for and killed when they stay.
//
// Qt Core only; the windows follow the signals and the session model.

#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/debug/DebugSession.h"
#include "toolchain/debug/DebugSessionModel.h"
#include "toolchain/debug/EmbeddedDebuggerUtils.h"
#include "toolchain/debug/EmbeddedSimulatorUtils.h"
#include "toolchain/debug/GdbOutputParser.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace velmora::platform {
class TChildProcess;
struct TChildResult;
} // namespace velmora::platform

namespace velmora::toolchain {

class TEmbeddedDebugger;
class TEmbeddedSimulator;

class TIDEDebugger : public QObject
{
    Q_OBJECT
public:
    static constexpr int GdbStopTimeout = 3000; // ms gdb gets to end after "quit"
    static constexpr int RemoteTimeout = 30;     // s gdb waits for each answer of the target
    static constexpr int ConnectTimeout = 2 * RemoteTimeout * 1000; // ms for the answer to "target remote"
    static constexpr int TargetEndTimeout = 3000; // ms gdb's own children get to end after gdb
    static constexpr int GdbWordsWait = 500;      // ms gdb's standard error may lag its prompt
    static constexpr int WaitRounds = 3;          // rounds at a script's line with nothing changed before it stops
    // What is kept of one answer of gdb: text and records.
    static constexpr qsizetype MaxAnswerBytes = 1 << 20;
    static constexpr qsizetype MaxAnswerRecords = 100000;

    explicit TIDEDebugger(QObject *parent = nullptr);
    ~TIDEDebugger() override;

    // --- Back ends -----------------------------------------------------------
    // Takes ownership; the back ends are found by short name. A back end
    // replaces the one of the same short name (not while a session runs on it).
    void AddBackEnd(TEmbeddedDebugger *backEnd);
    TEmbeddedDebugger *BackEnd(const QString &shortName) const;
    const QList<TEmbeddedDebugger *> &BackEnds() const { return m_backEnds; }
    TEmbeddedSimulator *Simulator() const { return m_simulator; }
    // "JLINK" or "OCD" selects that back end (its settings are loaded); any
    // other name keeps the selection.
    void SelectDebugger(const QString &name);
    TEmbeddedDebugger *SelectedDebugger() const { return m_selected; }
    TEmbeddedDebugger *ActiveDebugger() const { return m_active; }

    // --- Session ---------------------------------------------------------------
    void StartSimulator();
    void StartHardwareDebug();
    void StopSession();
    bool Running() const { return m_running; }
    bool SimulatorMode() const { return m_simulatorMode; }
    bool SimulatorRunning() const { return m_simulatorRunning; }
    // The ELF file of the session as gdb's file argument (in double quotes,
    // platform::GdbFileWord).
    const QString &ElfPath() const { return m_elfPath; }

    // Queues Command + " " + Argument (line breaks removed). "continue"
    // clears the execution line first; on the simulator it is the fast
    // continue. Without a session: "Pipe not ready." and StopSession.
    void SendCommand(const QString &command, const QString &argument = QString());
    // The same line; `onAnswer` runs with gdb's answer to it.
    void Request(const QString &command, const QString &argument, TDebugAnswerHandler onAnswer);
    // Queues "target remote" `target` (the back ends' connection), then the
    // check that gdb is connected; without a connection the session ends
    // with a row giving gdb's reason.
    void ConnectRemote(const QString &target);
    // How long the answer to "target remote" may take (ms; ConnectTimeout
    // unless set).
    void SetConnectTimeout(int ms) { m_connectTimer.setInterval(ms); }

    // A watch added during the session. A register or global watch takes
    // the next display number and its display is sent (a register's word
    // "*ADDRESS", a global variable at its address in its own type); gdb's
    // answer numbers it and gives its value at once. A local watch is read
    // at once while the program is stopped (the local-variable query; out
    // of scope when gdb knows no such name there), else at the next stop.
    // Without a session: as SendCommand.
    void DisplayWatch(int row);

    // "Modify Value" of a global or local variable watch: gdb's type of the
    // variable where the program stopped (VariableTypeQuery), then, when
    // `value` (the value editor's unsigned 32 bits) fits it, the write in
    // its own type and size at the watch's address ("set var" with
    // VariableWrite's argument, in front of what was queued meanwhile) and
    // the row shows the value the variable then holds. Otherwise nothing
    // is written and `refused` runs with why (gdb has no type for the name
    // there, not an integer, a value beyond its size). Without a session:
    // as SendCommand.
    void ModifyVariable(int row, quint32 value, std::function<void(const QString &why)> refused);

    // The kind-20 row "Error during debugging process: " + text.
    static void ReportError(const QString &text);

    // --- Breakpoints (the store's; the driver follows its signals) ----------
    // What the breakpoint windows send for a breakpoint they changed.
    enum class TBreakpointSend {
        Enabling,        // "enable N" or "disable N"
        CondAndEnabling, // "cond N [EXPR]", then the enabling
        Everything       // and "ignore N COUNT", then its log message when that changed
    };
    // Runs `change` (a window's edit of the breakpoint through the store),
    // then, while a session runs and gdb numbered the breakpoint, sends
    // `what`; the store's signals for the change send nothing of their own.
    void ChangeBreakpoint(TBreakPoint *bp, const std::function<void()> &change, TBreakpointSend what);
    void setBreakpointStore(TBreakpointStore *store);
    TBreakpointStore *breakpointStore() const { return m_store; }
    // The next gdb breakpoint number (1 at start: the first user breakpoint
    // of a session is 2) and display number (0: the first display is 1).
    int NextBreakpointNumber() const { return m_breakpointNumber; }
    int NextDisplayNumber() const { return m_displayNumber; }

    // --- What the session shows -------------------------------------------
    TDebugSessionModel &Model() { return m_model; }
    const TDebugSessionModel &Model() const { return m_model; }
    TSimScripts &SimScripts() { return m_scripts; }
    // The execution line: the full path and 1-based line gdb stopped at
    // (empty and -1 while running or without a session).
    const QString &StopFile() const { return m_stopFile; }
    int StopLine() const { return m_stopLine; }

    // What was written to gdb since the session started (tests, event log).
    qint64 BytesWritten() const { return m_bytesWritten; }
    int QueuedCommands() const { return int(m_queue.size()) + (m_inFlight ? 1 : 0); }
    // The target runs: the command in flight resumed it and gdb has not
    // stopped it yet. Interrupts: how often gdb was interrupted for a
    // breakpoint change (tests).
    bool TargetRunning() const { return m_targetRunning; }
    int Interrupts() const { return m_interrupts; }

    // Parses a chunk of gdb output as if gdb had written it (the benchmark
    // and table tests drive a session without gdb).
    void FeedOutput(const QByteArray &chunk);
    // Starts the session state without a process: commands are only queued.
    void BeginDetachedSession(bool simulator);
    // gdb's next command would be written now (the detached session's
    // stand-in for a prompt).
    QByteArray TakeWrittenBytes();

signals:
    void sessionStateChanged(bool running);
    void activeDebuggerChanged(const QString &displayName); // "none" when idle
    void selectedDebuggerChanged(velmora::toolchain::TEmbeddedDebugger *backEnd);
    // gdb stopped at line (1-based) of the file (full path).
    void stopLocation(const QString &fileName, int line);
    // The program runs (or the session ended): no execution line.
    void executionLineCleared();

private:
    struct TQueued {
        QByteArray line;
        TDebugAnswerHandler handler;
        std::function<void(const QList<TGdbRecord> &)> recordHandler;
    };

    // True while the session takes commands; otherwise "Pipe not ready."
    // and StopSession.
    bool pipeReady();
    void launchSession();
    void queueStartupCommands();
    void queue(const QString &command, const QString &argument, TDebugAnswerHandler handler = {},
               std::function<void(const QList<TGdbRecord> &)> recordHandler = {}, bool front = false);
    void writeNext();
    void handleRecords(const QList<TGdbRecord> &records);
    void answerDone();
    void showStopLocation(const QString &fileName, int line);
    // "step" or "next" (with its argument); `depth` routines without line
    // information were already returned from on the way.
    void queueStep(const QString &command, const QString &argument, int depth, bool front);
    static bool stoppedOutsideSource(const QList<TGdbRecord> &records);
    void returnAndStep(const QString &command, const QString &argument, int depth);
    static constexpr int MaxStepReturns = 8;
    void fastContinue();
    void plantInternalBreaks();
    void stopped(const QList<TGdbRecord> &answer);
    void breakpointAdded(TBreakPoint *bp);
    void breakpointRemoving(TBreakPoint *bp);
    void breakpointChanged(TBreakPoint *bp);
    void rememberSent(TBreakPoint *bp);
    void sendBreakpoint(TBreakPoint *bp, bool atLaunch);
    void sendCondition(TBreakPoint *bp, bool front);
    void sendHitCount(TBreakPoint *bp, bool front);
    void sendLogMessage(TBreakPoint *bp, bool front);
    void sendLogEnabling(TBreakPoint *bp, bool always, bool front);
    void updatePrintedTexts();
    void printed(const TGdbRecord &record);
    static QString displayExpression(const TWatch &w);
    void displayWatch(int row, const QString &expression);
    void watchDisplayed(int row, const QString &address, const QString &expression, const QList<TGdbRecord> &records);
    void queryLocal(const QString &name);
    void gdbFinished(const platform::TChildResult &result);
    // Ends gdb (see StopSession) and the processes it started.
    void endGdb(platform::TChildProcess *gdb);
    void connectionChecked(const QList<TGdbRecord> &records);
    // A breakpoint change while the target runs: gdb is interrupted, the
    // queued change is made at its prompt and the interrupted command is
    // given again, and no stop is shown.
    void interruptForChange(qsizetype queuedBefore);
    // The simulator or the GDB server ended in the middle of the session,
    // or (`byGdb`: gdb's words, before the connection was made) gdb could
    // not connect to it.
    void targetEnded(const QString &why, bool byGdb = true);
    // Watches the processes gdb started for the simulator (see above).
    void watchSimulator();
    void simulatorProcessEnded();
    void clearSessionState();

    QList<TEmbeddedDebugger *> m_backEnds;
    TEmbeddedSimulator *m_simulator = nullptr;
    TEmbeddedDebugger *m_selected = nullptr;
    TEmbeddedDebugger *m_active = nullptr;
    QPointer<TBreakpointStore> m_store;
    QPointer<TProcessWatch> m_simulatorWatch;
    // What gdb was told of each numbered breakpoint: enabled, condition,
    // the log message's text ('' when none) and whether its dprintf is
    // enabled (gdb makes a dprintf enabled).
    struct TSentBreak {
        bool enabled = true;
        QString condition;
        int hitCount = 0;
        QString accepted; // the last condition gdb took ('' when none)
        QString log;
        bool logEnabled = true;
    };
    QHash<TBreakPoint *, TSentBreak> m_sentBreaks;
    TBreakPoint *m_heldBreak = nullptr; // ChangeBreakpoint sends for it itself

    bool m_running = false;
    bool m_simulatorMode = false;
    bool m_simulatorRunning = false;
    bool m_detached = false;
    bool m_stopping = false;
    QString m_elfPath;
    int m_breakpointNumber = 1;
    int m_displayNumber = 0;

    platform::TChildProcess *m_gdb = nullptr;
    TGdbOutputParser m_parser;
    TGdbOutputParser m_errorParser; // standard error: records join the answer, never a prompt
    QList<TQueued> m_queue;
    qsizetype m_frontIndex = 0; // where the next command queued in front goes (0 for each answer)
    std::unique_ptr<TQueued> m_inFlight;
    QList<TGdbRecord> m_answer;
    qsizetype m_answerBytes = 0; // text kept of the answer
    bool m_answerCut = false;    // output of this answer was dropped
    bool m_gdbReady = false;
    bool m_targetRunning = false; // the command in flight lets the target run
    bool m_interrupting = false;  // gdb was interrupted for a change
    bool m_quitExpected = false;  // an interrupt that found gdb at its prompt: "Quit"
    int m_interrupts = 0;
    QString m_lastGdbLine; // the last line gdb wrote (for the row when it ends)
    bool m_connecting = false;  // "target remote" written, not yet checked
    bool m_connected = false;   // gdb has its target
    QStringList m_connectErrors; // what gdb wrote to standard error while connecting
    QTimer m_connectTimer;       // from "target remote" to the check of its answer
    quint64 m_sessionSerial = 0; // one more per session started
    QByteArray m_written;
    qint64 m_bytesWritten = 0;

    // Fast continue: internal breakpoint numbers of the scripts' actions.
    bool m_internalBreaksPlanted = false;
    QSet<int> m_internalNumbers;
    // A script's line reached again and again: where (breakpoint, file and
    // line), the program's state there last time, and how many rounds in a
    // row found it the same.
    QString m_waitPlace;
    QString m_waitState;
    int m_waitRounds = 0;
    QList<int> m_pendingInternal; // breaks sent, numbers not yet answered

    TDebugSessionModel m_model;
    TSimScripts m_scripts;
    QString m_stopFile;
    int m_stopLine = -1;
};

// The dprintf argument of a log message: "FILE":LINE,"TEXT\n" with the text
// on one line and its quotes, backslashes and per cent signs escaped, so
// that gdb prints the text as it is. The file name is quoted as in "break":
// unquoted, gdb 13 cuts a name at a comma or colon.
QString DprintfArgument(const QString &fileName, int line, const QString &text);
// The line gdb prints for that log message.
QString PrintedLogText(const QString &text);

// The program's driver (nullptr while there is none).
TIDEDebugger *IDEDebugger();
void setIDEDebugger(TIDEDebugger *debugger);

} // namespace velmora::toolchain
