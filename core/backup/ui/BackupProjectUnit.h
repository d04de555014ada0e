#pragma once

// The backup window of a project ("Backup"): the backup list with existing
// files in black and missing ones in red, adding and removing files, the
// backup options, and the backup itself on a worker thread with its
// progress in the status bar. Every change of the list or counter is written
// to the project's ".bkp" file at once.

#include "core/backup/BackupUtils.h"

#include <QDialog>
#include <QListWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace velmora::core {

class TIDEProject;
class TSettings;

// The macro list of the options window: a dragged macro carries its text.
class TBackupMacroList : public QListWidget
{
public:
    using QListWidget::QListWidget;

protected:
    QMimeData *mimeData(const QList<QListWidgetItem *> &items) const override;
};

class TBackupOptionsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TBackupOptionsForm(QWidget *parent = nullptr);

    QCheckBox *IncludeDirectories() const { return m_includeDirs; }
    QCheckBox *ForceBackup() const { return m_force; }
    QRadioButton *PromptRadio() const { return m_prompt; }
    QRadioButton *MacroRadio() const { return m_macro; }
    QLineEdit *PathEdit() const { return m_path; }
    QLineEdit *FileNameEdit() const { return m_name; }
    QListWidget *MacroList() const { return m_macros; }
    QSpinBox *IncrementSpin() const { return m_increment; }

    void LoadFrom(const TSettings &settings, int increment);
    void StoreTo(TSettings &settings) const;
    // Appends the selected macro to the edit that last had the focus.
    void MacroListDoubleClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateEnabled();
    QCheckBox *m_includeDirs;
    QCheckBox *m_force;
    QRadioButton *m_prompt;
    QRadioButton *m_macro;
    QLineEdit *m_path;
    QPushButton *m_browse;
    QLineEdit *m_name;
    TBackupMacroList *m_macros;
    QSpinBox *m_increment;
    QLineEdit *m_lastEdit;
};

class TBackupProjectForm : public QDialog
{
    Q_OBJECT
public:
    explicit TBackupProjectForm(TIDEProject *project, QWidget *parent = nullptr);
    ~TBackupProjectForm() override;

    QListWidget *FileList() const { return m_list; }
    QProgressBar *ProgressBar() const { return m_progress; }
    QLabel *StatusText() const { return m_status; }
    QPushButton *CreateButton() const { return m_create; }
    int Increment() const { return m_backup.Increment; }
    const QStringList &Files() const { return m_backup.Files; }
    bool Running() const { return m_running; }

    // Stand-ins for the file dialogs and the options window (tests).
    std::function<QStringList()> AskFilesToAdd;
    std::function<QString()> AskArchiveName;
    std::function<bool(TBackupOptionsForm &)> RunOptions;
    // Called with each progress text while a backup runs.
    std::function<void(const QString &)> OnProgressShown;
    // Called after the options were stored (the project manager shows its
    // backup button in the template mode).
    std::function<void()> OptionsChanged;

    void AddFileClick();
    void DeleteFileClick();
    void CreateBackupClick();
    void OptionsClick();

protected:
    void reject() override;

private:
    void showList();
    void writeList();

    TIDEProject *m_project;
    QString m_listFile;
    TBackupList m_backup;
    QListWidget *m_list;
    QPushButton *m_add;
    QPushButton *m_delete;
    QPushButton *m_create;
    QPushButton *m_options;
    QPushButton *m_close;
    QProgressBar *m_progress;
    QLabel *m_status;
    TBackupObject *m_running_backup = nullptr;
    bool m_running = false;
};

} // namespace velmora::core
