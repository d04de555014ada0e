#pragma once

// "Project Options": one project's output folders, compiler search paths,
// manual start-up unit and version numbers, edited in the dialog's controls
// and written back into the project after "Ok".

#include <QDialog>
#include <QSpinBox>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace velmora::core {

class TIDEProject;

// A version number spin: a downward step asks first; an upward step clears
// the lower numbers (through `Raised`).
class TVersionSpinBox : public QSpinBox
{
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;
    void stepBy(int steps) override;
    std::function<void()> Raised;
};

class TProjectOptionsForm : public QDialog
{
    Q_OBJECT
public:
    enum TPage { PathsPage = 0, SysInitPage = 1, VersionPage = 2 };

    explicit TProjectOptionsForm(QWidget *parent = nullptr);

    QTabWidget *Pages() const { return m_pages; }
    QLineEdit *AppOutputDirEdit() const { return m_appOutput; }
    QLineEdit *UnitsOutputDirEdit() const { return m_unitsOutput; }
    QListWidget *SearchPathListBox() const { return m_searchPaths; }
    QCheckBox *ManualSysInitBox() const { return m_manualSysInit; }
    QCheckBox *UseVersionBox() const { return m_useVersion; }
    QCheckBox *AutoIncrementBox() const { return m_autoIncrement; }
    QGroupBox *VersionGroup() const { return m_versionGroup; }
    TVersionSpinBox *MajorSpin() const { return m_major; }
    TVersionSpinBox *MinorSpin() const { return m_minor; }
    TVersionSpinBox *ReleaseSpin() const { return m_release; }
    TVersionSpinBox *BuildSpin() const { return m_build; }

    // The folder browser (title, start folder); "" when cancelled. Defaults to
    // QFileDialog.
    std::function<QString(const QString &title, const QString &start)> BrowseFolder;

    void SetVersionInfo(bool useVersion, bool autoIncrement, const QString &major, const QString &minor,
                        const QString &release, const QString &build);
    // Fills every page from the project.
    void LoadFrom(const TIDEProject *project);

    void AddPathClick();
    void RemovePathClick();
    void ModifyPathClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString browse(const QString &title, const QString &start);
    void useVersionToggled(bool on);

    QTabWidget *m_pages;
    QLineEdit *m_appOutput;
    QLineEdit *m_unitsOutput;
    QListWidget *m_searchPaths;
    QCheckBox *m_manualSysInit;
    QCheckBox *m_useVersion;
    QCheckBox *m_autoIncrement;
    QGroupBox *m_versionGroup;
    TVersionSpinBox *m_major;
    TVersionSpinBox *m_minor;
    TVersionSpinBox *m_release;
    TVersionSpinBox *m_build;
    bool m_filling = false;
    int m_hintRow = -1;
};

// Writes the dialog's values into the project: every step, or only the
// version settings (the version node's double-click). The version node of
// the project manager follows the numbering.
void ApplyProjectOptions(const TProjectOptionsForm &form, TIDEProject *project, bool versionOnly);

// Opens the dialog modally for the project on a page; applies after "Ok".
bool ShowProjectOptions(TIDEProject *project, int page, QWidget *parent = nullptr);

} // namespace velmora::core
