#pragma once

// The build of a project into an Intel HEX file: the tool-chain checks, the
// run-time, start-up configuration and library units unpacked from their
// containers (in Libs/ of the program's folder) into a folder of the build's
// own, the start-up unit and linker script, the compiler run with its output
// captured, the Messages rows, and the clean-up of the unpacked units.
//
// The unpacked units never go into the installation tree, which may not be
// writable and is shared by every build: each build makes a folder
// ".build-units-XXXXXX" (a unique name) in the folder the compiler writes
// the project's own units into (the units output folder when it is set and
// exists, else the project folder), and removes it with its files when it
// ends.
//
// TBuildJob holds no widget: the build window (toolchain/ui) shows its
// phase, sub-task, picture and progress and closes itself when the job asks.
// Everything up to the compiler run happens at once; the compiler then runs
// as a child process (platform::TChildProcess) whose output lines and end
// arrive as signals, so the event loop keeps going while it runs.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

namespace velmora::core {
class TDataFile;
class TIDEProject;
}
namespace velmora::platform {
class TChildProcess;
struct TChildResult;
}

namespace velmora::toolchain {

class TARMPlatform;

// Build modes.
enum TBuildMode : int { bmRelease = 0, bmSimulatorDebug = 1, bmHardwareDebug = 2 };

// What the build asks of windows and subsystems it does not own. Each hook
// may be left empty; the build then skips that part.
struct TBuildHooks {
    // Closes the first open document of the source kind (4 the start-up
    // unit, 6 the linker script), offering to save it.
    std::function<void(int sourceKind)> closeSourceDocument;
    // The project's build number changed: refresh its version node.
    std::function<void(core::TIDEProject *project)> refreshProjectVersion;
    // The debugger's simulator scripts (simulator debug builds).
    std::function<void()> clearSimScripts;
    std::function<void(const QString &device, const QString &fileName)> loadSimFile;
};
void setBuildHooks(const TBuildHooks &hooks);
const TBuildHooks &buildHooks();

// One item of a command: the program or one argument, and how the build
// shows it: `option` as written, then `value`, in double quotes when
// `quoted` (-Fu"/p/Libs", "/p/Blink.tps").
struct TCommandArgument {
    QString option;
    QString value;
    bool quoted = false;

    // What the program is given.
    QString text() const { return option + value; }
    // What the build shows.
    QString displayText() const;
};

// A command line as values: the program, its arguments, and the text the
// build shows for them.
struct TCommandLine {
    QString program;
    QStringList arguments;
    QString commandLine;
};

// The compiler command: its items (the program first) are the one truth;
// the program, the argument list that is started and the text the build
// shows (each item's display text, separated by one blank) are all read
// from them, so what is shown and what runs cannot differ.
class TCompilerCommand
{
public:
    // Appends `text` as one item, shown in quotes when asked.
    void add(const QString &text, bool quoted);
    // Appends an option whose value is shown in quotes: -FD"/p/Bin".
    void addQuoted(const QString &option, const QString &value);
    // Appends options separated by blanks ("-gs -gw2 -O-"), each one item.
    void addOptions(const QString &options);

    const QList<TCommandArgument> &items() const { return m_items; }
    QString program() const;
    QStringList arguments() const;
    QString commandLine() const;
    TCommandLine toCommandLine() const;

private:
    QList<TCommandArgument> m_items;
};

// The short form of a path the compiler is given: the absolute path (a
// trailing '/' kept), or '' when the path does not exist.
QString CompilerPath(const QString &path);

// A folder of the project's settings (an output folder) as a path: a
// relative folder is taken from the project's folder, whatever the program's
// working folder; '' stays ''.
QString ProjectFolderPath(const core::TIDEProject &project, const QString &folder);
// The folder the compiler writes the program's files into, with a trailing
// '/': the application output folder when it is set, else the project folder.
QString ProjectOutputFolder(const core::TIDEProject &project);
// The program's file of that extension there ("hex", "elf").
QString ProjectOutputFile(const core::TIDEProject &project, const QString &extension);

// The units a compiled Free Pascal unit (.ppu) uses, interface and
// implementation, in its order; `ok` false (and no names) when the bytes are
// not a unit file this reader knows.
QStringList PpuUsedUnits(const QByteArray &ppu, bool *ok = nullptr);

// The data bytes of an Intel HEX file: the byte counts of all its records
// (characters 2 and 3 of each trimmed line) added up. Lines without a
// hexadecimal count add nothing; a file that cannot be read gives 0.
qint64 HexDataSize(const QString &fileName);

// Removes the unit folders of every build of this program that has not
// removed its own (the last resort of an error that escaped a build).
void RemoveBuildUnitFolders();

// How the unit folders of the builds are named (a unique ending follows).
// While its build runs, a folder holds a locked owner file; a build removes
// the folders beside its own whose owner has ended (the program was killed
// in the middle of a build), and keeps those of builds that still run.
inline constexpr char UnitFolderPrefix[] = ".build-units-";

// How the folder is named (a unique ending follows) in which the program keeps
// the units it unpacked, in the temporary folder, for the builds to link
// them from; and that folder ('' before the first unit).
inline constexpr char UnitStorePrefix[] = "velmora-units-";
QString BuildUnitStoreFolder();

// Whether a build of the project may go on past a start-up configuration
// file that could not be read: asks whether to take the defaults (the
// damaged file is then kept beside the new one). '' when it may; else the
// failure row that ends the command ("... Compilation aborted.").
QString AcceptUnreadConfiguration(core::TIDEProject &project);

class TBuildJob : public QObject
{
    Q_OBJECT
public:
    enum Picture { picWorking = 0, picSuccess = 1, picFailure = 2 };
    static constexpr int DefaultCompilerTimeout = 60000;
    static constexpr int MaxErrorLines = 200; // standard error lines kept for the Messages list

    // Builds `project`, or the current project when it is null at start.
    explicit TBuildJob(core::TIDEProject *project = nullptr, QObject *parent = nullptr);
    ~TBuildJob() override;

    // Runs the whole build and returns when it has ended: true only when the
    // HEX file was produced. An exception from a step (a damaged container,
    // a missing start-up template, a non-numeric build number, ...) ends the
    // build as a failure with a kind-20 row holding its text, and is raised
    // here after the clean-up.
    bool BuildProject(int mode);
    // Starts the build; `finished` reports its end (at once when it ends
    // before the compiler runs). errorMessage() names an exception that
    // ended it, rethrowError() raises it again.
    void start(int mode);
    bool isRunning() const { return m_running; }
    bool result() const { return m_result; }
    QString errorMessage() const { return m_errorMessage; }
    void rethrowError() const;

    // What the build window shows.
    const QString &actionText() const { return m_action; }
    const QString &taskText() const { return m_task; }
    int picture() const { return m_picture; }
    int progress() const { return m_progress; }
    // The close timer the job asked for (ms), and whether it is enabled.
    int timerInterval() const { return m_timerInterval; }
    bool timerEnabled() const { return m_timerEnabled; }

    // The command of the last build and the compiler's output lines.
    TCommandLine command() const { return m_command.toCommandLine(); }
    const QStringList &outputLines() const { return m_outputLines; }
    // Milliseconds from the start of the build to the end of the compiler run.
    qint64 elapsedMs() const { return m_elapsedMs; }

    // The folder the build unpacks its units into ('' while there is none:
    // it is made by the first unpacking step and removed by CleanBuildUnits).
    QString unitFolder() const { return m_unitDir; }

    // The compiler's time limit; 60000 ms unless a test sets another.
    void setCompilerTimeout(int ms) { m_timeoutMs = ms; }

    // Steps of the build, usable on their own.
    bool ExtractRtlUnits();
    bool ExtractSysCfgUnit(int mode);
    // The DeviceRegisters unit of the device (Libs/Registers.ecl, the
    // release or debug variant); true when the container holds it, and the
    // command line then has the compiler load it into every module.
    bool ExtractRegisterUnit(int mode);
    void CleanBuildUnits();
    void StepProgress(int n);

signals:
    void actionChanged(const QString &text);
    void taskChanged(const QString &text);
    void pictureChanged(int picture);
    void progressChanged(int position);
    // The window gives itself the focus again (after closing a document).
    void focusRequested();
    // Enable the close timer with this interval.
    void closeRequested(int intervalMs);
    void finished(bool ok);

private:
    bool prepare();
    bool prepareCommand();
    // Stops the build with a row per setting the device cannot run.
    bool checkStartupConfiguration(TARMPlatform &platform);
    void runCompiler();
    void compilerEnded(const platform::TChildResult &result);
    void dropCompiler();
    void finish(bool ok);
    void fail(const QString &task, const QString &row, int intervalMs);
    void failRaised(std::exception_ptr error);

    void setAction(const QString &text);
    void setTask(const QString &text);
    void setPicture(int picture);
    void enableTimer(int intervalMs);
    void unpackLibraries(QStringList used, QStringList &defines);
    QString unitVariant(int mode, const QString &kind) const;
    // A file of the build's unit folder, which is made when there is none.
    QString unitFile(const QString &name);
    void makeUnitFolder();
    void removeUnitFolder();
    // The project of the running build, else the one the job was made for,
    // else the current project.
    core::TIDEProject *activeProject() const;

    core::TIDEProject *m_project = nullptr;
    core::TIDEProject *m_buildProject = nullptr;
    int m_mode = 0;
    bool m_running = false;
    bool m_result = false;
    std::exception_ptr m_error;
    QString m_errorMessage;

    QString m_action;
    QString m_task;
    int m_picture = picWorking;
    int m_progress = 0;
    int m_timerInterval = 1000;
    bool m_timerEnabled = false;

    // Paths of the running build.
    QString m_projectDir;
    QString m_outputDir;
    QString m_hexFile;
    QString m_binFile;   // the binary image the compiler writes beside the HEX file
    QString m_binBefore; // how that file was before the compiler ran
    QString m_unitDir; // with a trailing '/'
    int m_ownerLock = -1; // the locked owner file of m_unitDir
    // The run-time units the compiler needs for the program (lower case;
    // empty: all of them), those unpacked, and all the container offers.
    QStringList neededRtlUnits(const QStringList &allUnits, const QString &controller);
    bool unpackMissingRtlUnits();
    QStringList m_usedUnits;
    QStringList m_usedModes;
    bool m_usedKnown = false;
    QStringList m_rtlAll;
    QStringList m_rtlUnpacked;
    bool m_rtlRetried = false;
    // The compiled units neededRtlUnits read (lower-case unit name -> bytes),
    // written out as they are instead of being read again.
    QHash<QString, QByteArray> m_rtlPpus;
    // No unit was unpacked since the last CleanBuildUnits.
    bool m_unitsCleaned = true;
    // While the used units are collected: the units every build unpacks are
    // read and written ahead, and the start-up configuration unit is read.
    void readAhead();
    // The run-time units and the device's controller unit (read from the
    // resource library once while a build runs).
    bool rtlUnitList(QStringList &units, QString &controller);
    std::optional<std::pair<QStringList, QString>> m_rtlUnitList;
    // The device's entries of the library index and the libraries' folders,
    // read once while a build runs.
    QStringList deviceLibraryEntries(const QString &device);
    QString libraryFolder(const QString &name);
    std::optional<QStringList> m_libraryEntries;
    QHash<QString, QString> m_libraryFolders;
    // A record of a container, from those read ahead when it is one of them.
    qint64 readRecord(core::TDataFile &container, const QString &section, const QString &name, QByteArray &data);
    QHash<QString, QByteArray> m_readAhead; // container, section, name -> bytes
    QStringList m_writtenAhead;             // files already unpacked
    std::optional<QStringList> m_deviceDirectives; // of the device definition
    bool m_registerUnit = false; // the DeviceRegisters unit was unpacked

    // The library defines of step 7, kept until the command line is made.
    QStringList m_libraryDefines;

    TCompilerCommand m_command;
    QStringList m_outputLines;
    QStringList m_errorLines; // the compiler's standard error: the linker's and assembler's lines
    platform::TChildProcess *m_compiler = nullptr;
    // Where the compiler writes the linker's response file ("link" + its
    // process id + ".res"; it keeps the file when the link fails): the
    // executable's folder (-FE), else its working folder. The file of a run
    // is removed when the run ends.
    QString m_linkFolder;
    QString m_linkResponse;
    bool m_compilerDone = false;
    int m_timeoutMs = DefaultCompilerTimeout;
    QElapsedTimer m_clock;
    qint64 m_elapsedMs = 0;
};

} // namespace velmora::toolchain
