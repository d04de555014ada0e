/*
 * Builds the command lines for flashing and debugging a device through J-Link or OpenOCD, and runs
 * the flashing ones. The plan functions check the settings first and return either a command or an
 * error text, without starting anything. TFlashJob takes such a plan, runs it as a child process
 * and collects the error lines the tool prints. Reading flash with OpenOCD takes a second process
 * that turns the raw dump into Intel HEX. A job that was started reports its end through the
 * finished signal, and one job runs at a time.
 */
#include "toolchain/backends/EmbeddedFlashUtils.h"

#include "core/settings/ApplicationSettings.h"
#include "platform/AtomicFile.h"
#include "platform/ChildProcess.h"
#include "platform/CommandQuoting.h"
#include "platform/InstallPaths.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/devices/DeviceDefinitionUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace velmora::toolchain {

namespace {

// The flash prefix is for flash plans and the running job, the debug prefix for the GDB server
// plans.
const QString kFlashError = QStringLiteral("Flashing process error: ");
const QString kDebugError = QStringLiteral("Debugging process error: ");

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Hexadecimal digits of a memory-map value: "$0008000" and "0x80000" give
// "80000"; '' when it is not a number.
QString hexDigits(QString text)
{
    text = text.trimmed();
    if (text.startsWith(QLatin1Char('$')))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text.remove(0, 2);
    // The text is read as hexadecimal with or without a prefix. Converting to a number and back
    // drops leading zeros and rejects stray characters, and callers put their own 0x in front.
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok, 16);
    return ok ? QString::number(value, 16).toUpper() : QString();
}

} // namespace

// --- J-Link -------------------------------------------------------------

bool IsJLinkDeviceName(const QString &name)
{
    // A leading dash is refused because the name is passed as an argument of its own, where the
    // tool would take it for an option.
    if (name.isEmpty() || name.startsWith(QLatin1Char('-')))
        return false;
    // Letters and digits count just in the ASCII range, since isLetterOrNumber alone would also
    // accept those of other scripts.
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'_' || c == u'-' || c == u'.' || c == u'/';
    });
}

// Each line of the table has the form device=target. With the line "LPC1768=Cortex-M3" the device
// LPC1768 gives Cortex-M3, while a device that the table does not mention is its own target. An
// empty result means there is no usable name, and both J-Link plans turn it into an error.
QString JLinkTargetName(const QString &device, const QStringList &correspondence)
{
    QString target;
    if (!correspondence.join(QStringLiteral("\r\n")).contains(device)) {
        target = device;
    } else {
        for (const QString &line : correspondence) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // The whole text before the equals sign has to match, so a device whose name merely
            // begins the same way is not taken. The first matching line wins.
            if (eq >= 0 && line.left(eq).compare(device, Qt::CaseInsensitive) == 0) {
                target = line.mid(eq + 1);
                break;
            }
        }
    }
    return IsJLinkDeviceName(target) ? target : QString();
}

QString JLinkToolFile(const QString &toolPath, const QString &name)
{
    return withSlash(toolPath) + name;
}

// The checks run in the order program, target, project file, and the first one that fails sets the
// error and leaves the command empty. hexFile is used for writing and fileName for reading.
TToolPlan JFlashPlan(const core::TDebuggerSettings &settings, int kind, const QString &device,
                      const QString &hexFile, const QString &fileName)
{
    TToolPlan plan;
    // The tool may be installed under either name, and JFlashARM is preferred when both exist.
    QString program = JLinkToolFile(settings.ToolPath, QStringLiteral("JFlashARM"));
    if (!QFileInfo::exists(program))
        program = JLinkToolFile(settings.ToolPath, QStringLiteral("JFlash"));
    if (!QFileInfo::exists(program)) {
        plan.error = kFlashError +
                     QStringLiteral("unable to find JLink tools. Please verify your JLink configuration.");
        return plan;
    }
    const QString target = JLinkTargetName(device, settings.TargetCorrespondence);
    if (target.isEmpty()) {
        plan.error = kFlashError + QStringLiteral("unknow target. Please verify the target correspondence.");
        return plan;
    }
    QString project;
    // The folders are searched in their listed order and the first hit wins. For the target
    // LPC1768 the file looked for is LPC1768.jflash.
    for (const QString &folder : settings.ScriptPaths) {
        const QString candidate = withSlash(folder) + target + QStringLiteral(".jflash");
        if (QFileInfo::exists(candidate)) {
            project = candidate;
            break;
        }
    }
    if (project.isEmpty()) {
        plan.error = kFlashError +
                     QStringLiteral("jflash script was not found. Please verify your JLink configuration.");
        return plan;
    }
    TCompilerCommand &c = plan.command;
    c.add(program, false);
    c.addQuoted(QStringLiteral("-openprj"), project);
    switch (kind) {
    case fkErase:
        c.addOptions(QStringLiteral("-erasechip"));
        break;
    case fkWrite:
        c.addQuoted(QStringLiteral("-open"), hexFile);
        c.addOptions(QStringLiteral("-auto"));
        break;
    case fkRead:
        c.addOptions(QStringLiteral("-readchip"));
        c.addQuoted(QStringLiteral("-saveas"), fileName);
        break;
    // Any kind other than erase, write and read ends up as a verify.
    default:
        c.addOptions(QStringLiteral("-verify"));
        break;
    }
    // The exit option closes J-Flash after the operation. The job waits for the process to end, so
    // without it the job would stay open until the user closed the window.
    c.addOptions(QStringLiteral("-startapp -exit"));
    return plan;
}

TToolPlan JLinkServerPlan(const core::TDebuggerSettings &settings, const QString &device, int port)
{
    TToolPlan plan;
    const QString target = JLinkTargetName(device, settings.TargetCorrespondence);
    if (target.isEmpty()) {
        plan.error = kDebugError + QStringLiteral("unknow target. Please verify the target correspondence.");
        return plan;
    }
    // The two programs are the windowed and the command-line form of the same server, and both get
    // the same arguments.
    const QString program = JLinkToolFile(
        settings.ToolPath, settings.UseGUIMode ? QStringLiteral("JLinkGDBServer") : QStringLiteral("JLinkGDBServerCL"));
    const QFileInfo info(program);
    // Checked before the launch so that a wrong tool folder gives a clear message in place of a
    // failed start.
    if (!info.isFile() || !info.isExecutable()) {
        plan.error = kDebugError + QStringLiteral("unable to launch JLink GDB server.");
        return plan;
    }
    TCompilerCommand &c = plan.command;
    c.add(program, false);
    c.add(QStringLiteral("-device"), false);
    c.add(target, false);
    c.add(QStringLiteral("-if"), false);
    c.add(settings.Protocol, false);
    c.add(QStringLiteral("-port"), false);
    c.add(QString::number(port), false);
    return plan;
}

// The order matters: the symbols from the file command are needed before a breakpoint on main can
// be resolved, and the reset comes after the load so that the program starts from its beginning.
// The continue has to be last, since it sets the target running.
QList<TGdbCommand> JLinkConnectCommands(const QString &elfPath)
{
    return {{QStringLiteral("monitor speed"), QStringLiteral("500K")},
            {QStringLiteral("file"), elfPath},
            {QStringLiteral("load"), elfPath},
            {QStringLiteral("set language"), QStringLiteral("c")},
            {QStringLiteral("break"), QStringLiteral("main")},
            {QStringLiteral("monitor"), QStringLiteral("reset")},
            {QStringLiteral("c"), QString()}};
}

// --- OpenOCD ------------------------------------------------------------

QStringList DefaultOpenOCDAdapter()
{
    return {QStringLiteral("-f"), QStringLiteral("interface/cmsis-dap.cfg")};
}

// The name is trimmed and upper-cased, so " lpc1768" finds lpc17xx.cfg. Something must follow the
// prefix: "LPC17" alone gives no script. An empty result makes the callers report that the device
// has no configuration.
QString OpenOCDFamilyScript(const QString &device)
{
    static const struct {
        const char *prefix;
        const char *script;
    } families[] = {
        {"LPC13", "lpc13xx.cfg"},   {"LPC15", "lpc15xx.cfg"},   {"LPC17", "lpc17xx.cfg"},
        {"ATSAM3S", "sam3s.cfg"},   {"ATSAM3X", "sam3x.cfg"},   {"ATSAM3A", "sam3x.cfg"},
    };
    const QString name = device.trimmed().toUpper();
    for (const auto &f : families)
        if (name.startsWith(QLatin1String(f.prefix)) && name.size() > int(qstrlen(f.prefix)))
            return QLatin1String(f.script);
    return QString();
}

// Returns an empty list when the device has no family script, which both plan functions treat as
// an error. Otherwise the order is adapter, flash size, script, bind address, and OpenOCD handles
// these options in that order.
QStringList OpenOCDConfigArguments(const QString &device, const TOpenOCDMemory &memory,
                                   const QString &scriptFolder, const QStringList &adapter)
{
    const QString script = OpenOCDFamilyScript(device);
    if (script.isEmpty())
        return {};
    QStringList args = adapter;
    // The variable has to be set before the script is run, or the script could not see it. A ROM
    // size of "$80000" becomes "set FLASHSIZE 0x80000", and an unreadable size leaves the variable
    // unset.
    const QString size = hexDigits(memory.romSize);
    if (!size.isEmpty())
        args << QStringLiteral("-c") << QStringLiteral("set FLASHSIZE 0x") + size;
    // Not "-f": OpenOCD runs that as "script {PATH}", which a "}" in the
    // installation's folder would end.
    args << QStringLiteral("-c") << QStringLiteral("script ") + OpenOCDPathWord(withSlash(scriptFolder) + script);
    // Keeps the ports that OpenOCD opens on the loopback interface, out of reach of other
    // machines.
    args << QStringLiteral("-c") << QStringLiteral("bindto 127.0.0.1");
    return args;
}

QString OpenOCDPathWord(const QString &path)
{
    // OpenOCD commands are Tcl, so a path with blanks, braces or brackets has to be quoted as a
    // single word before it goes into a command.
    return platform::TclWord(path);
}

// Returns the Tcl commands in the order they must run. The target is initialised and halted first,
// because flash can not be worked on reliably while the program runs from it.
QStringList OpenOCDFlashCommands(int kind, const QString &hexFile, const TOpenOCDMemory &memory,
                                 const QString &dumpFile)
{
    QStringList c = {QStringLiteral("init"), QStringLiteral("halt"), QStringLiteral("wait_halt")};
    switch (kind) {
    case fkErase:
        // Every bank the configuration declares (the SAM3X have two).
        c << QStringLiteral("for {set b 0} {$b < [llength [flash list]]} {incr b} {flash erase_sector $b 0 last}");
        break;
    case fkWrite:
        // Intel HEX records carry absolute addresses: no offset.
        c << QStringLiteral("flash write_image erase ") + OpenOCDPathWord(hexFile) + QStringLiteral(" 0 ihex");
        break;
    case fkRead:
        // Both numbers must be readable, or the command would hold a bare 0x. OpenOCDFlashPlan
        // checks this before it calls here. With a start of "$80000" and a size of "$40000" the
        // command ends in "0x80000 0x40000".
        c << QStringLiteral("dump_image ") + OpenOCDPathWord(dumpFile) + QStringLiteral(" 0x") +
                 hexDigits(memory.romStart) + QStringLiteral(" 0x") + hexDigits(memory.romSize);
        break;
    default:
        c << QStringLiteral("flash verify_image ") + OpenOCDPathWord(hexFile) + QStringLiteral(" 0 ihex");
        break;
    }
    // The device is set running again, and the shutdown then ends OpenOCD, which would otherwise
    // go on as a server and leave the job waiting.
    c << QStringLiteral("reset run") << QStringLiteral("shutdown");
    return c;
}

TToolPlan OpenOCDServerPlan(const QString &program, const QString &device, const TOpenOCDMemory &memory,
                            const QString &scriptFolder, const QStringList &adapter, int port)
{
    TToolPlan plan;
    const QStringList config = OpenOCDConfigArguments(device, memory, scriptFolder, adapter);
    if (config.isEmpty()) {
        plan.error = kDebugError + QStringLiteral("no OpenOCD configuration for the device ") + device +
                     QLatin1Char('.');
        return plan;
    }
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable()) {
        plan.error = kDebugError + QStringLiteral("unable to launch OpenOCD.");
        return plan;
    }
    TCompilerCommand &c = plan.command;
    c.add(program, false);
    for (const QString &a : config)
        c.add(a, a.contains(QLatin1Char(' ')));
    // Just the GDB port is opened. The telnet and Tcl ports are switched off, so their default
    // numbers can not clash with another OpenOCD.
    for (const QString &command : {QStringLiteral("gdb_port %1").arg(port), QStringLiteral("telnet_port disabled"),
                                   QStringLiteral("tcl_port disabled")}) {
        c.add(QStringLiteral("-c"), false);
        c.add(command, true);
    }
    return plan;
}

// Unlike the J-Link sequence this one sets no speed and sends a halt where the other sends a
// reset. Here too the symbols come before the breakpoint and the continue comes last.
QList<TGdbCommand> OpenOCDConnectCommands(const QString &elfPath)
{
    return {{QStringLiteral("file"), elfPath},
            {QStringLiteral("load"), elfPath},
            {QStringLiteral("set language"), QStringLiteral("c")},
            {QStringLiteral("break"), QStringLiteral("main")},
            {QStringLiteral("monitor"), QStringLiteral("halt")},
            {QStringLiteral("c"), QString()}};
}

TOpenOCDMemory OpenOCDDeviceMemory(const QString &device)
{
    QString romStart, romSize, ramStart, ramSize;
    try {
        GetDeviceMemoryMap(device, romStart, romSize, ramStart, ramSize);
    } catch (...) {
        // A failed lookup is not an error at this point. The empty memory makes the configuration
        // leave out the flash size, and makes OpenOCDFlashPlan refuse a read while the other
        // operations can still go ahead.
        return {};
    }
    return {romStart, romSize};
}

TToolPlan OpenOCDFlashPlan(const QString &program, const QString &device, const TOpenOCDMemory &memory,
                            const QString &scriptFolder, const QStringList &adapter, int kind,
                            const QString &hexFile, const QString &dumpFile)
{
    TToolPlan plan;
    const QStringList config = OpenOCDConfigArguments(device, memory, scriptFolder, adapter);
    if (config.isEmpty()) {
        plan.error = kFlashError + QStringLiteral("no OpenOCD configuration for the device ") + device +
                     QLatin1Char('.');
        return plan;
    }
    // Just reading needs the memory map, because the dump command has to be told a start and a
    // length.
    if (kind == fkRead && (hexDigits(memory.romStart).isEmpty() || hexDigits(memory.romSize).isEmpty())) {
        plan.error = kFlashError + QStringLiteral("no memory map for the device ") + device + QLatin1Char('.');
        return plan;
    }
    TCompilerCommand &c = plan.command;
    c.add(program, false);
    for (const QString &a : config)
        c.add(a, a.contains(QLatin1Char(' ')));
    // A flash operation serves nobody: no listening ports.
    for (const char *port : {"gdb_port disabled", "telnet_port disabled", "tcl_port disabled"}) {
        c.add(QStringLiteral("-c"), false);
        c.add(QLatin1String(port), true);
    }
    // Each command gets its own -c option, and OpenOCD runs them in the order given, after the
    // configuration and the port settings.
    for (const QString &command : OpenOCDFlashCommands(kind, hexFile, memory, dumpFile)) {
        c.add(QStringLiteral("-c"), false);
        c.add(command, true);
    }
    return plan;
}

TCompilerCommand BinaryToHexCommand(const QString &objcopy, const QString &binaryFile, const QString &romStart,
                                    const QString &hexFile)
{
    TCompilerCommand c;
    c.add(objcopy, false);
    c.addOptions(QStringLiteral("-I binary -O ihex"));
    // A raw binary carries no addresses and would start at 0. Shifting it by the ROM start puts
    // the records where the flash lies: with "$80000" the first byte gets the address 0x80000.
    c.add(QStringLiteral("--change-addresses=0x") + hexDigits(romStart), false);
    c.add(binaryFile, true);
    c.add(hexFile, true);
    return c;
}

namespace {
// The text after "Error:" of a tool's error line; '' for any other line.
QString errorLineText(const QByteArray &line, Qt::CaseSensitivity cs)
{
    const QString text = QString::fromUtf8(line).trimmed();
    if (!text.startsWith(QLatin1String("Error:"), cs))
        return QString();
    // Six is the length of "Error:". The line "Error: no device found" gives "no device found",
    // and a line with nothing after the colon counts as no error.
    return text.mid(6).trimmed();
}
} // namespace

QString OpenOCDErrorText(const QByteArray &line)
{
    return errorLineText(line, Qt::CaseSensitive);
}

QString JFlashErrorText(const QByteArray &line)
{
    return errorLineText(line, Qt::CaseInsensitive);
}

// --- Running --------------------------------------------------------------

TFlashJob::TFlashJob(QObject *parent) : QObject(parent), m_adapter(DefaultOpenOCDAdapter()) {}

TFlashJob::~TFlashJob() = default;

// False means that nothing was started, either because a job is still running or because the plan
// failed. No finished signal follows from such a call, and a plan error has already been added to
// the messages.
bool TFlashJob::startJFlash(const core::TDebuggerSettings &settings, int kind, const QString &device,
                            const QString &hexFile, const QString &fileName)
{
    if (m_running)
        return false;
    m_errors.clear();
    m_commands.clear();
    m_lineErrors.clear();
    const TToolPlan plan = JFlashPlan(settings, kind, device, hexFile, fileName);
    if (!plan.error.isEmpty()) {
        fail(plan.error);
        return false;
    }
    m_step = JFlash;
    return run(plan.command);
}

// Returns as startJFlash does. For a read, fileName is the Intel HEX file to create: OpenOCD dumps
// into a temporary folder, and the file itself is written just after the conversion has succeeded.
bool TFlashJob::startOpenOCD(int kind, const QString &device, const QString &hexFile, const QString &fileName)
{
    if (m_running)
        return false;
    m_errors.clear();
    m_commands.clear();
    m_lineErrors.clear();
    const TOpenOCDMemory memory = OpenOCDDeviceMemory(device);
    m_dumpFile.clear();
    m_convertedFile.clear();
    m_target = fileName;
    m_romStart = memory.romStart;
    if (kind == fkRead) {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/velmora-flash-XXXXXX"));
        // The folder has to outlive this local object, since two processes work in it. Without
        // this line it would be deleted at the end of the block. finish() removes it instead, or
        // the error branch below when the plan fails.
        dir.setAutoRemove(false);
        if (dir.isValid()) {
            m_dumpFolder = dir.path();
            m_dumpFile = QDir(m_dumpFolder).filePath(QStringLiteral("flash.bin"));
            m_convertedFile = QDir(m_dumpFolder).filePath(QStringLiteral("flash.hex"));
        }
    }
    const TToolPlan plan =
        OpenOCDFlashPlan(platform::programPath(QStringLiteral("Bin/openocd")), device, memory,
                         platform::programPath(QStringLiteral("OpenOCD")), m_adapter, kind, hexFile, m_dumpFile);
    if (!plan.error.isEmpty()) {
        if (!m_dumpFolder.isEmpty())
            QDir(m_dumpFolder).removeRecursively();
        m_dumpFolder.clear();
        fail(plan.error);
        return false;
    }
    // The step is set before run(), because the output handler and stepEnded() choose what to do
    // by it.
    m_step = OpenOCD;
    return run(plan.command);
}

// Starts one process for the current step. A program that can not be launched still gives true
// here, and the failure arrives later in stepEnded().
bool TFlashJob::run(const TCompilerCommand &command)
{
    m_running = true;
    m_commands.append(command.toCommandLine());
    m_process = std::make_unique<platform::TChildProcess>();
    m_process->setProgram(command.program());
    m_process->setArguments(command.arguments());
    // Output of the convert step is ignored, as that step is judged by its exit code and its file.
    // A message that the tool repeats, or prints on both channels, is kept once.
    auto line = [this](const QByteArray &bytes) {
        if (m_step != OpenOCD && m_step != JFlash)
            return;
        const QString text = m_step == OpenOCD ? OpenOCDErrorText(bytes) : JFlashErrorText(bytes);
        if (!text.isEmpty() && !m_lineErrors.contains(text))
            m_lineErrors.append(text);
    };
    connect(m_process.get(), &platform::TChildProcess::standardOutputLine, this, line);
    connect(m_process.get(), &platform::TChildProcess::standardErrorLine, this, line);
    // The signals are connected before the start so that no early output or end is missed.
    connect(m_process.get(), &platform::TChildProcess::done, this, &TFlashJob::stepEnded);
    m_process->start();
    return true;
}

// Decides what follows when a process ends: either the next step is started, or finish() is called
// exactly once. Releasing the pointer also lets run() store a new process for the convert step
// without destroying the one that is still emitting.
void TFlashJob::stepEnded(const platform::TChildResult &result)
{
    // The process object is dropped later: this runs inside its signal.
    if (m_process)
        m_process.release()->deleteLater();
    const bool exited = result.outcome == platform::TChildResult::Exited;
    switch (m_step) {
    case JFlash:
        if (result.outcome == platform::TChildResult::FailedToStart) {
            fail(kFlashError +
                 QStringLiteral("unable to launch JLink Flash ARM. Please verify your JLink configuration."));
            finish(false);
            return;
        }
        finish(!toldFailure(QStringLiteral("J-Flash"), result));
        return;
    case OpenOCD: {
        if (result.outcome == platform::TChildResult::FailedToStart) {
            fail(kFlashError + QStringLiteral("unable to launch OpenOCD."));
            finish(false);
            return;
        }
        // Called before the exit code is tested, so that the tool's own error lines reach the
        // messages in any case.
        const bool failed = toldFailure(QStringLiteral("OpenOCD"), result);
        if (!exited || result.exitCode != 0) {
            finish(false);
            return;
        }
        // A dump file name is set just for a read. The job stays running while objcopy converts
        // the dump, and the next call of this method arrives with the Convert step.
        if (!m_dumpFile.isEmpty()) {
            m_step = Convert;
            run(BinaryToHexCommand(platform::programPath(QStringLiteral("Bin/objcopy")), m_dumpFile, m_romStart,
                                   m_convertedFile));
            return;
        }
        finish(!failed);
        return;
    }
    case Convert: {
        if (!exited || result.exitCode != 0) {
            fail(kFlashError + QStringLiteral("unable to convert the flash content into Intel HEX."));
            finish(false);
            return;
        }
        QFile converted(m_convertedFile);
        QByteArray bytes;
        if (converted.open(QIODevice::ReadOnly))
            bytes = converted.readAll();
        // An unreadable or empty result is treated as an error before the target is touched, so an
        // existing file is not replaced by an empty one. An empty error text means that the file
        // was written.
        const QString error = bytes.isEmpty() ? m_convertedFile + QStringLiteral(": no data")
                                              : platform::writeFileAtomically(m_target, bytes);
        if (!error.isEmpty()) {
            fail(kFlashError + error);
            finish(false);
            return;
        }
        finish(true);
        return;
    }
    case None:
        break;
    }
    finish(false);
}

// The tool's error lines, then its exit when it was not a good one, as
// rows; true when there was either.
bool TFlashJob::toldFailure(const QString &tool, const platform::TChildResult &result)
{
    // J-Flash and OpenOCD may print an error and still exit with 0, so a collected line alone is
    // enough to return true.
    for (const QString &text : m_lineErrors)
        fail(kFlashError + text);
    if (result.outcome != platform::TChildResult::Exited || result.exitCode != 0) {
        fail(kFlashError + QStringLiteral("%1 ended with exit code %2.").arg(tool).arg(result.exitCode));
        return true;
    }
    return !m_lineErrors.isEmpty();
}

// Records the error and shows it as a failure row without ending the job. The caller still has to
// call finish() once a process has been started.
void TFlashJob::fail(const QString &text)
{
    m_errors.append(text);
    AddMessage(QString(), QString(), text, MsgFailure);
}

// The state is reset before the signal goes out, so a receiver can start the next job from its
// handler. The temporary folder can go by now, because the converted data has already been copied
// to the target file.
void TFlashJob::finish(bool ok)
{
    if (!m_dumpFolder.isEmpty()) {
        QDir(m_dumpFolder).removeRecursively();
        m_dumpFolder.clear();
    }
    m_step = None;
    m_running = false;
    emit finished(ok);
}

} // namespace velmora::toolchain
