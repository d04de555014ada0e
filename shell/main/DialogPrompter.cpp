#include "shell/main/DialogPrompter.h"

#include "platform/ui/WindowGeometry.h"
#include "shell/main/SplashUnit.h"
#include "toolchain/build/ui/CompilerWindowForm.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QTimer>

#include <algorithm>

namespace velmora::shell {

namespace {

// The window a box opens over, and whether the box must stay on top to be
// seen. While a build shows its window (which stays on top), its questions
// open over it: the window that was about to show is shown first, and the
// box, its transient, stays above it with the focus. Another window that
// stays on top (a terminal, the snippet manager) would cover a box of another
// window: the box then stays on top too. The splash is not one of those: it
// steps aside while the question is asked.
QWidget *boxOwner(bool &onTop, const QWidget *splash)
{
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    if (toolchain::ui::TCompilerWindowForm *build = toolchain::ui::CompilerWindowForm()) {
        build->showIfDue();
        if (build->isVisible())
            owner = build;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    onTop = std::any_of(windows.begin(), windows.end(), [splash](const QWidget *w) {
        return w != splash && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    });
    return owner;
}

} // namespace

core::PromptAnswer TDialogPrompter::ask(core::PromptKind kind, const QString &caption, const QString &text,
                                        core::PromptButtons buttons)
{
    QPointer<TSplashForm> splash = SplashForm();
    bool onTop = false;
    QWidget *owner = boxOwner(onTop, splash);
    Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
    if (onTop)
        flags |= Qt::WindowStaysOnTopHint;
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::NoButton, owner, flags);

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
    // A box takes the width of its text, and keeps it: as wide as its title
    // bar needs for the caption too (its layout is made again by each of
    // the settings above, so this comes last).
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        const QMargins margins = grid->contentsMargins();
        grid->addItem(new QSpacerItem(platform::ui::titleBarWidth(caption) - margins.left() - margins.right(), 0,
                                      QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    // Above every other window of the program, with the focus.
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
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
