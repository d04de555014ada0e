#include "shell/main/DialogPrompter.h"

#include "shell/main/SplashUnit.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace velmora::shell {

core::PromptAnswer TDialogPrompter::ask(core::PromptKind kind, const QString &caption, const QString &text,
                                        core::PromptButtons buttons)
{
    // Over the window that asks: a modal one first, since the active window
    // may be none while a dialog that just closed hands the focus back.
    QWidget *over = QApplication::activeModalWidget();
    if (!over)
        over = QApplication::activeWindow();
    QMessageBox box(over);
    // A window that stays on top of the others (the snippet manager) would
    // hide the box: it stays on top too.
    QPointer<TSplashForm> splash = SplashForm();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != splash && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (kind) {
    case core::PromptKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case core::PromptKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case core::PromptKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case core::PromptKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case core::PromptButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case core::PromptButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case core::PromptButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case core::PromptButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // The splash stays on top of every window: while it shows, it steps
    // aside for the question and comes back once it is answered.
    const bool hideSplash = splash && splash->isVisible();
    if (hideSplash)
        splash->hide();
    const int answer = box.exec();
    if (hideSplash && splash)
        splash->show();
    switch (answer) {
    case QMessageBox::Ok:
        return core::PromptAnswer::Ok;
    case QMessageBox::Yes:
        return core::PromptAnswer::Yes;
    case QMessageBox::No:
        return core::PromptAnswer::No;
    default:
        return core::PromptAnswer::Cancel;
    }
}

} // namespace velmora::shell
