#include "shell/main/Velmorix.h"

#include "core/base/Exceptions.h"
#include "core/base/Log.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "core/xml/XMLParser.h"
#include "core/xml/XMLUtils.h"
#include "platform/EndSignals.h"
#include "platform/InstallPaths.h"
#include "platform/SingleInstance.h"
#include "platform/ui/WindowGeometry.h"
#include "shell/commands/MainCommands.h"
#include "shell/main/ApplicationContext.h"
#include "shell/main/DialogPrompter.h"
#include "shell/main/MainUnit.h"
#include "shell/main/ShellResources.h"
#include "shell/main/SplashUnit.h"
#include "toolchain/messages/CompilerMsgUnit.h"

#include <exception>
#include <functional>

#include <QDir>
#include <QSessionManager>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>
#include <QLayout>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>

namespace velmora::shell {

namespace {

std::function<void()> &exceptionHandler()
{
    static std::function<void()> handler;
    return handler;
}

// The last resort for an error no command caught: it is logged, the
// window's clean-up runs, and the user is shown what went wrong.
void reportUnhandled(const QString &what)
{
    core::logWarning(what);
    if (exceptionHandler())
        exceptionHandler()();
    core::showError(ApplicationTitle, what);
}

} // namespace

// ---------------------------------------------------------------------------

TVelmorixApplication::TVelmorixApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Every dialog and tool window fits into the screen's available area.
    platform::ui::keepWindowsOnScreen();
}

bool TVelmorixApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const core::EVelmoraException &e) {
        reportUnhandled(e.message());
    } catch (const std::exception &e) {
        reportUnhandled(QString::fromUtf8(e.what()));
    } catch (...) {
        reportUnhandled(QStringLiteral("unknown error"));
    }
    return false;
}

void TVelmorixApplication::setExceptionHandler(std::function<void()> handler)
{
    exceptionHandler() = std::move(handler);
}

// ---------------------------------------------------------------------------

QString handOverFilePath()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (name.isEmpty())
        name = QStringLiteral("velmorix");
    return platform::programPath(name + QStringLiteral(".xml"));
}

namespace {
const QString kServerElement = QStringLiteral("HandOverServer");

void writeHandOver(const QString &fileName, const QString &app, const QString &frm, const QString &server)
{
    core::TXMLParser doc;
    core::TXMLItem *root = doc.GetRoot();
    root->SetName(QStringLiteral("Status"));
    core::AddXMLValueItem(QStringLiteral("HWNDApp"), QStringLiteral("Value"), app, root);
    core::AddXMLValueItem(QStringLiteral("HWNDFrm"), QStringLiteral("Value"), frm, root);
    core::AddXMLValueItem(kServerElement, QStringLiteral("Value"), server, root);
    doc.SaveToFile(fileName);
}
} // namespace

void writeHandOverFile(const QString &fileName, const THandOverInfo &info)
{
    writeHandOver(fileName, QString::number(info.processId), QString::number(info.windowId), info.serverName);
}

void clearHandOverFile(const QString &fileName)
{
    writeHandOver(fileName, QString(), QString(), QString());
}

THandOverInfo readHandOverFile(const QString &fileName)
{
    THandOverInfo info;
    if (!QFileInfo::exists(fileName))
        return info;
    try {
        core::TXMLParser doc;
        doc.LoadFromFile(fileName, platform::HandOverFileRead);
        core::TXMLItem *root = doc.GetRoot();
        bool ok = false;
        const qint64 pid =
            core::ReadXMLString(root, QStringLiteral("HWNDApp"), QStringLiteral("Value"), QString()).toLongLong(&ok);
        if (ok && pid > 0) {
            info.processId = pid;
            info.serverName = core::ReadXMLString(root, kServerElement, QStringLiteral("Value"), QString());
            info.windowId =
                core::ReadXMLString(root, QStringLiteral("HWNDFrm"), QStringLiteral("Value"), QString()).toULongLong();
        }
    } catch (const core::EVelmoraException &) {
        return THandOverInfo();
    }
    return info;
}

// ---------------------------------------------------------------------------

QString tellSingleInstanceState(const QString &serverName, const QString &whyNoFolder, bool listening)
{
    QString text;
    if (serverName.isEmpty())
        text = QStringLiteral("No private folder for the single-instance socket (%1): "
                              "a second start will not find this instance")
                   .arg(whyNoFolder);
    else if (!listening)
        text = QStringLiteral("Another start may not find this instance (%1)").arg(serverName);
    if (!text.isEmpty()) {
        core::logWarning(text);
        toolchain::AddMessage(QString(), QString(), text, toolchain::MsgFailure);
    }
    return text;
}

namespace {

enum class THandOver { Taken, NobodyRuns, Failed };

// A second start: hands the file to the running instance found on
// `serverName` and waits until it has dealt with it. An instance that goes
// away without answering (it was ending) is asked again while one still
// answers on the name; once none does, this start is the first one.
THandOver handOver(const QString &serverName, const QString &argument)
{
    QString fileName = argument;
    // The running instance has its own working folder.
    if (!fileName.isEmpty())
        fileName = QFileInfo(fileName).absoluteFilePath();
    QElapsedTimer clock;
    clock.start();
    // Only to the server found in our own socket folder: the hand-over file
    // is no proof of who listens, nor is it written before the server is.
    while (platform::isInstanceRunning(serverName)) {
        if (platform::handOverToInstance(serverName, fileName))
            return THandOver::Taken;
        if (clock.elapsed() > HandOverRetryMs)
            return THandOver::Failed;
        QThread::msleep(100);
    }
    return THandOver::NobodyRuns;
}

} // namespace

void connectHandOvers(platform::TSingleInstanceServer &server, TMainForm &form)
{
    QPointer<TMainForm> window(&form);
    auto ready = std::make_shared<bool>(false);
    const auto markReady = [ready] { *ready = true; };
    QObject::connect(&form, &TMainForm::FirstPainted, &form, markReady);
    QTimer::singleShot(1000, &form, markReady);
    // Not inside a question (its event loop runs while it waits), nor while
    // a project is opened or closed or a build runs: the file waits its turn.
    server.setDeliveryGate([window, ready] {
        return *ready && window && !QApplication::activeModalWidget() && !MainCommandsBusy(window);
    });
    // A file that fails to open is told with its name; the next start's
    // file is taken as before.
    QObject::connect(&server, &platform::TSingleInstanceServer::handOverReceived, &form,
                     [window](const QString &fileName) {
                         QString error;
                         try {
                             if (window)
                                 window->WMInstanceOpenFile(fileName);
                         } catch (const core::EVelmoraException &e) {
                             error = e.message();
                         } catch (const std::exception &e) {
                             error = QString::fromUtf8(e.what());
                         }
                         if (error.isEmpty())
                             return;
                         const QString shown = QDir::toNativeSeparators(fileName);
                         core::showError(ApplicationTitle,
                                         error.contains(shown) ? error : QStringLiteral("%1: %2").arg(shown, error));
                     });
}

int runVelmorix(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    // Single-instance test: a server of our own user in our own socket
    // folder. Another user's server is no instance: this start is the first.
    // A second start hands its file over with Qt Core alone: no display
    // connection, fonts or plug-ins for a process that ends at once.
    QString argument, noFolder, serverName;
    THandOver found = THandOver::NobodyRuns;
    {
        QCoreApplication core(argc, argv);
        const QStringList args = QCoreApplication::arguments();
        argument = args.size() > 1 ? args.at(1) : QString();
        serverName = platform::singleInstanceSocketPath(platform::programDir(), &noFolder);
        if (!serverName.isEmpty())
            found = handOver(serverName, argument);
        if (found == THandOver::Taken)
            return 0;
    }

    // Boolean texts are "1" and "0" throughout (core/xml/XMLUtils).
    TVelmorixApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velmorix"));
    // Without the options the GUI takes for itself.
    const QStringList args = QCoreApplication::arguments();
    argument = args.size() > 1 ? args.at(1) : QString();
    platform::TSingleInstanceServer server(serverName);
    // What is handed over from now on waits until the main window is ready.
    server.setDeliveryGate([] { return false; });
    bool listening = false;
    for (int attempt = 0; !serverName.isEmpty() && attempt < 3 && !listening; ++attempt) {
        switch (attempt == 0 ? found : handOver(serverName, argument)) {
        case THandOver::Taken:
            return 0;
        case THandOver::Failed:
            QTextStream(stderr) << "velmorix: the running instance did not take "
                                << (argument.isEmpty() ? QStringLiteral("the start") : argument) << "\n";
            return 1;
        case THandOver::NobodyRuns:
            break;
        }
        // Another start may take the name first: then it is the one to
        // hand over to.
        listening = server.listen();
    }
    // The hand-over file names this instance as soon as it holds the socket.
    if (listening) {
        try {
            writeHandOverFile(handOverFilePath(), THandOverInfo{QCoreApplication::applicationPid(), serverName});
        } catch (const core::EVelmoraException &e) {
            core::logWarning(e.message());
        }
    }

    // First instance.
    QApplication::setApplicationDisplayName(ApplicationTitle);
    TDialogPrompter dialogs;
    core::setPrompter(&dialogs);
    initShellResources();

    // The global objects, then the splash while the main window is made.
    std::unique_ptr<TApplicationContext> context;
    std::unique_ptr<TMainForm> mainForm;
    const bool timing = !qEnvironmentVariableIsEmpty("VELMORA_STARTUP_TIMING");
    qint64 splashMs = 0;
    qint64 idleMs = 0;
    try {
        context = std::make_unique<TApplicationContext>();
        QElapsedTimer splashClock;
        splashClock.start();
        // The main window is made during the splash's hold, which lasts its
        // four seconds after the fade or as long as the window takes; its
        // welcome page too, so that the window shows with it.
        setSplashForm(ShowSplash(
            TSplashForm::HoldMs,
            [&] {
                mainForm = std::make_unique<TMainForm>(argument);
                mainForm->FormShow();
                // Styled and laid out, as showing it would do.
                mainForm->ensurePolished();
                if (QLayout *layout = mainForm->layout())
                    layout->activate();
            },
            &idleMs));
        splashMs = splashClock.elapsed();
    } catch (const core::EVelmoraException &e) {
        delete SplashForm();
        core::showError(ApplicationTitle, e.message());
        core::setPrompter(nullptr);
        return 1;
    }
    delete SplashForm();
    setSplashForm(nullptr);

    connectHandOvers(server, *mainForm);
    // A kill or a logout ends the program as a close does, without
    // questions; a session that asks first gets the questions of a close.
    platform::TEndSignals endSignals;
    QObject::connect(&endSignals, &platform::TEndSignals::endRequested, mainForm.get(),
                     [form = mainForm.get()] { form->EndWithoutQuestions(); });
#ifndef QT_NO_SESSIONMANAGER
    QObject::connect(&app, &QGuiApplication::commitDataRequest, mainForm.get(),
                     [form = mainForm.get()](QSessionManager &manager) {
                         if (!manager.allowsInteraction())
                             return;
                         const bool ok = form->QuerySaveBeforeSessionEnd();
                         manager.release();
                         if (!ok)
                             manager.cancel();
                     });
#endif

    mainForm->show();
    // The window exists now: the hand-over file gets its id.
    if (listening) {
        try {
            writeHandOverFile(handOverFilePath(), THandOverInfo{QCoreApplication::applicationPid(), serverName,
                                                                quint64(mainForm->winId())});
        } catch (const core::EVelmoraException &e) {
            core::logWarning(e.message());
        }
    }
    // Told in the window's Messages, after the start's project is open (its
    // opening empties the Messages).
    QMetaObject::invokeMethod(
        mainForm.get(), [=] { tellSingleInstanceState(serverName, noFolder, listening); }, Qt::QueuedConnection);
    // Reported once the window is on screen and the posted work is done: a
    // project still being opened (the command line's) is waited for, since
    // the window refuses to close in the middle of it.
    std::function<void()> report;
    if (timing) {
        report = [&] {
            if (mainForm->ProjectOperationRunning()) {
                QTimer::singleShot(5, mainForm.get(), report);
                return;
            }
            const core::TIDEProject *project = core::CurrentProject();
            QTextStream(stdout) << "velmorix: main window shown after " << clock.elapsed() << " ms ("
                                << splashMs << " ms of them in the splash, " << idleMs
                                << " ms of them idle in its hold), "
                                << (project ? QStringLiteral("project ") + project->FileName()
                                            : QStringLiteral("no project"))
                                << "\n";
            if (!mainForm->close())
                QCoreApplication::exit(1);
        };
        QTimer::singleShot(0, mainForm.get(), report);
    }
    const int status = app.exec();
    // Starts from now on find nobody and become the first instance.
    server.close();
    mainForm.reset();
    context.reset();
    core::setPrompter(nullptr);
    return status;
}

} // namespace velmora::shell
