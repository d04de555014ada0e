#include "shell/main/DialogPrompter.h"
#include "shell/main/SplashUnit.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace velmora::shell {

core::PromptAnswer TDialogPrompter::ask(core::PromptKind kind, const QString &caption, const QString &text,
                                        core::PromptButtons buttons)
{
    // A question asked while the window is made (the last project's
    // opening) would wait under the splash, which stays on top.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *splash = qobject_cast<TSplashForm *>(window); splash && splash->isVisible())
            splash->hide();
    QMessageBox box(QApplication::activeWindow());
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
    switch (box.exec()) {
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
