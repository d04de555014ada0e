#pragma once

// Programming, erasing, reading back and verifying a chip's flash memory
// outside a debug session, through J-Flash or OpenOCD, and the OpenOCD
// configuration the GDB server shares with the flash operations.
//
// Every command is a program and an argument list (TCompilerCommand), never a
// text for a shell. The functions that build commands are pure: they take the
// settings, the device and the file names and give the command or the reason
// why nothing can run. TFlashJob runs one operation as child processes on the
// main thread and reports its end by a signal; failures become kind-20 rows
// of the Messages list (toolchain::AddMessage).
//
// J-Link programs are looked for in the folder ToolPath of the debugger
// settings under their names without extension (JFlashARM, JFlash,
// JLinkGDBServer, JLinkGDBServerCL).
//
// OpenOCD is Bin/openocd of the installation tree. Its configuration is one
// adapter (interface/cmsis-dap.cfg unless a caller chooses another) and the
// device family's script in OpenOCD/ of the installation tree
// (lpc13xx.cfg, lpc15xx.cfg, lpc17xx.cfg, sam3s.cfg, sam3x.cfg), which is
// given the device's flash size as FLASHSIZE. It listens on 127.0.0.1 only.
// A flash write takes the Intel HEX file at its own addresses; a read dumps
// the device's ROM into a binary file that Bin/objcopy turns into Intel HEX
// at the ROM's address.

#include "toolchain/build/CompilerWindowUnit.h"
#include "toolchain/debug/EmbeddedSimulatorUtils.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace velmora::core {
class TDebuggerSettings;
}
namespace velmora::platform {
class TChildProcess;
struct TChildResult;
}

namespace velmora::toolchain {

// Kinds of a flash operation.
enum TFlashKind : int { fkErase = 0, fkWrite = 1, fkRead = 2, fkVerify = 3 };

// What a flash operation or a GDB server runs, or the kind-20 text that says
// why it cannot.
struct TToolPlan {
    TCompilerCommand command; // empty when `error` is set
    QString error;
};

// --- J-Link -------------------------------------------------------------

// The J-Link name of the device: when the device name occurs in the text of
// the correspondence lines (device=J-Link name), the value of the line named
// after the device, names compared without regard to case ('' when the name
// only occurs inside another line); otherwise the device name itself.
// A name that does not look like a device name (IsJLinkDeviceName) gives ''.
QString JLinkTargetName(const QString &device, const QStringList &correspondence);
// What a J-Link device name can be: letters, digits, "_", "-", ".", "/", not
// beginning with "-" (it would read as an option).
bool IsJLinkDeviceName(const QString &name);

// A program of the J-Link folder: the folder with one trailing '/' + name.
QString JLinkToolFile(const QString &toolPath, const QString &name);

// J-Flash's command for the kind: the J-Flash project is <target>.jflash of
// the first script folder that holds one; `hexFile` is written by kind 1,
// `fileName` receives the chip's content for kind 2.
TToolPlan JFlashPlan(const core::TDebuggerSettings &settings, int kind, const QString &device,
                      const QString &hexFile, const QString &fileName);

// The J-Link GDB server's command: JLinkGDBServer (UseGUIMode) or
// JLinkGDBServerCL of ToolPath, "-device" target "-if" Protocol "-port" port.
TToolPlan JLinkServerPlan(const core::TDebuggerSettings &settings, const QString &device, int port);

// What gdb does once connected to the J-Link server: the speed (always
// 500K), the program loaded, the start-up break, a reset and "c".
QList<TGdbCommand> JLinkConnectCommands(const QString &elfPath);

// --- OpenOCD ------------------------------------------------------------

// The adapter arguments used unless a caller chooses others.
QStringList DefaultOpenOCDAdapter();

// The file name of the device family's script ("lpc17xx.cfg"); '' for a
// device of no known family.
QString OpenOCDFamilyScript(const QString &device);

// The device's memory map as the OpenOCD commands use it: hexadecimal
// digits without prefix (from "$0008000" or "80000").
struct TOpenOCDMemory {
    QString romStart;
    QString romSize;
};

// The configuration arguments of a device: the adapter, FLASHSIZE, the
// family script (`scriptFolder`/<family script>, run by a "script" command
// with the path as one Tcl word) and the loopback binding.
// Empty when the device has no family script.
QStringList OpenOCDConfigArguments(const QString &device, const TOpenOCDMemory &memory,
                                   const QString &scriptFolder, const QStringList &adapter);

// A path as one Tcl word (platform::TclWord: no character of it means
// anything to Tcl). A backslash is a character of a name here, kept.
QString OpenOCDPathWord(const QString &path);

// The commands of a flash operation, in order. `hexFile` is the program's
// Intel HEX file (kinds 1 and 3), `dumpFile` the binary file a read writes.
QStringList OpenOCDFlashCommands(int kind, const QString &hexFile, const TOpenOCDMemory &memory,
                                 const QString &dumpFile);

// OpenOCD's command for a flash operation: `program`, the configuration
// arguments, no listening ports, and each command as "-c" and its text.
TToolPlan OpenOCDFlashPlan(const QString &program, const QString &device, const TOpenOCDMemory &memory,
                            const QString &scriptFolder, const QStringList &adapter, int kind,
                            const QString &hexFile, const QString &dumpFile);

// OpenOCD as GDB server: `program`, the configuration arguments, gdb on
// `port` of 127.0.0.1, no telnet or Tcl port.
TToolPlan OpenOCDServerPlan(const QString &program, const QString &device, const TOpenOCDMemory &memory,
                            const QString &scriptFolder, const QStringList &adapter, int port);

// What gdb does once connected to OpenOCD: the program loaded, the start-up
// break, a halt and "c".
QList<TGdbCommand> OpenOCDConnectCommands(const QString &elfPath);

// The device's memory map from its definition; empty fields when it has
// none or it is damaged.
TOpenOCDMemory OpenOCDDeviceMemory(const QString &device);

// objcopy's command that turns a binary dump at `romStart` into Intel HEX.
TCompilerCommand BinaryToHexCommand(const QString &objcopy, const QString &binaryFile, const QString &romStart,
                                    const QString &hexFile);

// The text after "Error:" of one of OpenOCD's error lines; '' for any other
// line.
QString OpenOCDErrorText(const QByteArray &line);
// The same of J-Flash's lines ("ERROR: ...", in any case).
QString JFlashErrorText(const QByteArray &line);

// --- Running --------------------------------------------------------------

// One flash operation. J-Flash and OpenOCD are waited for, their "Error:"
// lines and a non-zero exit give kind-20 rows; an OpenOCD read then
// converts the dump with objcopy and writes the HEX file through the atomic
// write path.
class TFlashJob : public QObject
{
    Q_OBJECT
public:
    explicit TFlashJob(QObject *parent = nullptr);
    ~TFlashJob() override;

    // Each start gives false without starting anything while a job runs, or
    // when the operation cannot run (its row is added then); otherwise
    // finished() follows.
    // J-Flash with the settings' folder and project folders.
    bool startJFlash(const core::TDebuggerSettings &settings, int kind, const QString &device,
                     const QString &hexFile, const QString &fileName);
    // OpenOCD of the installation tree; the adapter is DefaultOpenOCDAdapter()
    // unless setOpenOCDAdapter chose another.
    bool startOpenOCD(int kind, const QString &device, const QString &hexFile, const QString &fileName);
    void setOpenOCDAdapter(const QStringList &adapter) { m_adapter = adapter; }

    bool isRunning() const { return m_running; }
    // The command lines started, in order (tests and the log read them).
    const QList<TCommandLine> &commands() const { return m_commands; }
    // The rows this job added.
    const QStringList &errors() const { return m_errors; }

signals:
    // The operation ended: true when every step succeeded.
    void finished(bool ok);

private:
    bool run(const TCompilerCommand &command);
    void stepEnded(const platform::TChildResult &result);
    bool toldFailure(const QString &tool, const platform::TChildResult &result);
    void fail(const QString &text);
    void finish(bool ok);

    enum Step { None, JFlash, OpenOCD, Convert };
    Step m_step = None;
    bool m_running = false;
    QStringList m_adapter;
    QList<TCommandLine> m_commands;
    QStringList m_errors;
    QStringList m_lineErrors;
    std::unique_ptr<platform::TChildProcess> m_process;
    // A read: the dump, its ROM start and the file the user chose.
    QString m_dumpFolder;
    QString m_dumpFile;
    QString m_convertedFile;
    QString m_romStart;
    QString m_target;
};

} // namespace velmora::toolchain
