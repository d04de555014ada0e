#pragma once

// The build window: a small borderless window, on top and centred on the
// screen, that shows a build's phase, sub-task, picture and progress while
// its build job runs, and closes itself through its timer once the job has
// ended. It frees itself when it closes unless its owner keeps it for the
// next build (Qt::WA_DeleteOnClose cleared): the timer then only hides it,
// and every build starts it over as it was made.

#include "toolchain/build/CompilerWindowUnit.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;

namespace velmora::core {
class TIDEProject;
}

namespace velmora::toolchain::ui {

class TCompilerWindowForm : public QWidget
{
    Q_OBJECT
public:
    // The window builds `project`, or the current project when it is null.
    explicit TCompilerWindowForm(core::TIDEProject *project = nullptr, QWidget *parent = nullptr);
    ~TCompilerWindowForm() override;

    // Runs the whole build (modes of TBuildMode) while the window shows it;
    // true only when the HEX file was produced. The window starts with the
    // working picture, no texts, an empty progress bar and its timer off,
    // whatever an earlier build left, and closes itself afterwards.
    // Exceptions of the build are raised here.
    bool BuildProject(int mode);

    // Shows the window once the event loop runs (the build enters it when
    // the compiler runs: mapping a window costs a few milliseconds that
    // would otherwise come before the compiler's start). A question asked
    // before that shows it at once (showIfDue), so that it opens above it.
    void showWhenIdle();
    void showIfDue();
    // Ends the window's showing as its timer does: closed, or hidden when
    // it is kept for the next build (Qt::WA_DeleteOnClose cleared).
    void closeOrHide();

    TBuildJob *job() const { return m_job; }
    QLabel *ActionLabel() const { return m_actionLabel; }
    QLabel *TaskLabel() const { return m_taskLabel; }
    QLabel *CompileImage() const { return m_compileImage; }
    QProgressBar *CompileProgress() const { return m_progress; }
    QTimer *Timer() { return &m_timer; }
    int pictureIndex() const { return m_pictureIndex; }

    // The three pictures: 0 working, 1 success, 2 failure.
    static QPixmap picture(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // No longer the running build's window, nor to be shown.
    void forget();
    void showPicture(int index);
    void centreOnScreen();
    // The window as it was made, before a build.
    void startOver();
    // A progress bar paints itself and flushes the window to the screen at
    // once on each new value: its updates are held while the value is set,
    // and it is painted with the rest of the window in the event loop's
    // next paint.
    void showProgress(int position);
    // What the job changed reaches the widgets once per turn of the event
    // loop, whatever the steps of that turn (setting a progress bar's value
    // or a label's text costs more than the step), and at once when the
    // build ends or a question opens over the window.
    void refreshLater();
    void refresh();

    TBuildJob *m_job;
    QLabel *m_compileImage;
    QLabel *m_actionLabel;
    QLabel *m_taskLabel;
    QProgressBar *m_progress;
    QTimer m_timer;
    int m_pictureIndex = 0;
    bool m_showDue = false;
    struct TPending {
        std::optional<QString> action;
        std::optional<QString> task;
        std::optional<int> picture;
        std::optional<int> progress;
    };
    TPending m_pending;
    bool m_refreshDue = false;
};

// The build window of the running build (nullptr from the window's close to
// the next build); the command that starts a build in the window sets it,
// closing the window clears it.
TCompilerWindowForm *CompilerWindowForm();
void setCompilerWindowForm(TCompilerWindowForm *form);

} // namespace velmora::toolchain::ui
