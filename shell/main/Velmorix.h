#pragma once

// The program's entry: the single-instance test, the splash, the main window
// and the hand-over file through which a second start finds the running one.

#include <QApplication>
#include <QString>

#include <functional>

namespace velmora::platform {
class TSingleInstanceServer;
}

namespace velmora::shell {

class TMainForm;

// The application title, used for the main window's caption.
inline const QString ApplicationTitle = QStringLiteral("Velmora");

// The application object of the program. Errors that reach the event loop are
// caught here and handed to the handler in force (none before the main window
// is complete: they are then written to standard error). Every dialog and
// tool window it shows is kept inside its screen's available area
// (platform::ui::TWindowScreenFit).
class TVelmorixApplication : public QApplication
{
public:
    TVelmorixApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    static void setExceptionHandler(std::function<void()> handler);
};

// ---- Hand-over file: the program's path with the extension ".xml", root
// `Status` with `HWNDApp` (the running instance's process id), `HWNDFrm`
// (its main window's native id, 0 until the window exists) and
// `HandOverServer` (the name of its hand-over server), each in a `Value`
// attribute.

struct THandOverInfo {
    qint64 processId = 0;
    QString serverName;
    quint64 windowId = 0;
    bool valid() const { return processId > 0 && !serverName.isEmpty(); }
};

// The hand-over file of this installation.
QString handOverFilePath();
// Writes the running instance's values (replacing the file).
void writeHandOverFile(const QString &fileName, const THandOverInfo &info);
// Writes the three elements without values: no instance to hand over to.
void clearHandOverFile(const QString &fileName);
// The values in the file; an invalid result when the file is missing,
// unreadable or without values.
THandOverInfo readHandOverFile(const QString &fileName);

// When this instance cannot be found by a second start (no private folder for
// the single-instance socket: `whyNoFolder`; or its server does not listen),
// says so in the Messages window (a failure row) and the log. Returns the text
// told, empty when single instance works.
QString tellSingleInstanceState(const QString &serverName, const QString &whyNoFolder, bool listening);

// Files handed over by later starts go to `form` (TMainForm::WMInstanceOpenFile)
// once its window is ready (first painted, or a second after it was made),
// in the order they arrived, one at a time, and never while a question is
// open, a project is opened or closed, or a build or a flash runs: they wait
// for it, and so do their senders.
void connectHandOvers(platform::TSingleInstanceServer &server, TMainForm &form);

// How long a second start keeps handing over to an instance that answers on
// the socket but goes away without taking the file (it was ending), in ms.
inline constexpr int HandOverRetryMs = 10000;

// The main block; returns the process's exit status.
int runVelmorix(int argc, char **argv);

} // namespace velmora::shell
