#pragma once

// The modal "Device Startup Configuration Window": one tab per enabled page
// of the start-up configuration, its fields as grouped rows with an editor
// over the selected row's value. Edits go to EditValue only; Ok (enabled
// while no row holds a State above 0) lets ShowConfiguration commit them.
//
// ShowConfiguration is the command behind the main window's "Project
// Configuration" and the quick window's "More Options...": the window over
// one project's platform, the commit on Ok, the quick window reloaded and
// the project manager told of the link mode.

#include "toolchain/startup/DevicePropertiesUnit.h"

#include <QDialog>
#include <QList>

#include <functional>

class QLabel;
class QPushButton;
class QTabWidget;

namespace velmora::core {
class TIDEProject;
}

namespace velmora::toolchain {
class TARMPlatform;
}

namespace velmora::toolchain::ui {

class TFieldRowView;
class TListSubItem;

class TDeviceStartupConfigurationForm : public QDialog
{
    Q_OBJECT
public:
    // `deviceName` is shown in the header ("Target :  " + name).
    explicit TDeviceStartupConfigurationForm(const QString &deviceName, QWidget *parent = nullptr);
    ~TDeviceStartupConfigurationForm() override;

    // One tab per enabled page 2 to 6; every shown field's EditValue := Value.
    void LoadProperties(TDeviceStartupProperties &properties);
    // Runs the family's computation and shows the results; a computation
    // that fails on damaged values shows the information rows red.
    void RefreshValues();

    QTabWidget *TabPager() const { return m_tabs; }
    QList<TFieldRowView *> lists() const { return m_lists; }
    QPushButton *OkButton() const { return m_ok; }
    QPushButton *CancelButton() const { return m_cancel; }
    QLabel *TargetLabel() const { return m_target; }
    // The reasons of the red rows, under the tabs.
    QLabel *ProblemLines() const { return m_reasons; }

    // Closing without Ok puts every field shown back as the window found it:
    // its EditValue its Value again, its State the one it had; the clocks
    // and the memory rows' lock follow.
    void done(int result) override;

private:
    void fieldEdited(TListSubItem *item);
    void entryChosen(TListSubItem *item, const QString &previous);
    void buttonClicked(TListSubItem *item);
    void updateOkButton();

    TDeviceStartupProperties *m_properties = nullptr;
    QTabWidget *m_tabs;
    QLabel *m_target;
    QLabel *m_reasons;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QList<TFieldRowView *> m_lists;
    QList<QPair<TField *, qint32>> m_openStates;
};

// The configuration window for the platform's properties, modal. On Ok the
// edits are committed (TARMPlatform::CommitEditValues), the quick window
// shows them again, the linker script is written as the link mode asks and
// the project manager hook (when set) shows or removes its node; true then. Cancel changes nothing. An error of the linker script
// generation is raised after the commit.
bool ShowConfiguration(TARMPlatform &platform, QWidget *parent = nullptr);

// What the project manager window does after a commit: show or remove the
// current project's "Linker Script" node. Unset while no such window exists.
using TLinkerScriptNodeHook = std::function<void(core::TIDEProject *project, bool shown)>;
void setLinkerScriptNodeHook(TLinkerScriptNodeHook hook);

} // namespace velmora::toolchain::ui
