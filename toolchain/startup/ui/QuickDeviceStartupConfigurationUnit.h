#pragma once

// The "Quick Configuration" tool window: the crystal frequency and the
// fields of the family's quick page of the current project, every edit
// committed at once (Value and EditValue) and the information rows computed
// again. "More Options..." opens the full configuration window of the
// current project. The main window creates it once and docks it; it holds
// rows only while a project is current and loaded.

#include "toolchain/startup/DevicePropertiesUnit.h"

#include <QPalette>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::toolchain::ui {

class TFieldRowView;
class TListSubItem;

class TQuickDeviceStartupConfigurationForm : public QWidget
{
    Q_OBJECT
public:
    explicit TQuickDeviceStartupConfigurationForm(QWidget *parent = nullptr);
    ~TQuickDeviceStartupConfigurationForm() override;

    // Shows the crystal and one row per quick-page field of `properties`.
    void LoadProperties(TDeviceStartupProperties &properties);
    // No project: no rows, the crystal edit empty and disabled.
    void ClearProperties();
    // In manual mode nothing can be edited and the window says why.
    void SetManualMode(bool manual);
    // Shows the committed values again (after the configuration window's Ok)
    // and marks the current project modified.
    void ReloadValues();
    // Runs the family's computation and shows the information rows.
    void RefreshValues();

    QLineEdit *CrystalEdit() const { return m_crystal; }
    TFieldRowView *list() const { return m_list; }
    // The reasons of the red rows, under the list.
    QLabel *ProblemLines() const { return m_reasons; }
    QPushButton *MoreOptionsButton() const { return m_moreOptions; }
    TDeviceStartupProperties *properties() const { return m_properties; }

    static QString manualModeHint();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fieldEdited(TListSubItem *item);
    void crystalChanged(const QString &text);
    // The crystal edit red with the reasons as its tool tip; none: as it was.
    void showCrystalProblems(const QString &reasons);
    void moreOptions();

    TDeviceStartupProperties *m_properties = nullptr;
    QLineEdit *m_crystal;
    TFieldRowView *m_list;
    QLabel *m_reasons = nullptr;
    QPushButton *m_moreOptions;
    QMetaObject::Connection m_crystalConnection;
    QPalette m_crystalPalette; // the edit's colours while the crystal is a frequency
    // The Properties column: 150 pixels, or what the rows' captions need.
    int m_propertiesWidth = 150;
};

// Makes `form` the window the project commands fill: opening a project shows
// its start-up properties and manual mode there, closing empties it. The
// entries are removed again when the form is destroyed.
void ConnectToProjectCommands(TQuickDeviceStartupConfigurationForm *form);

// The quick window of the running program (nullptr while none exists).
TQuickDeviceStartupConfigurationForm *QuickDeviceStartupConfigurationForm();

} // namespace velmora::toolchain::ui
