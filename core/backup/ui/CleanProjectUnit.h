#pragma once

// "Clean Project Folder": every file of the project folder, the build files
// checked, a question before a project file is checked, and the deletion of
// the checked files. The folder is listed on a worker thread.

#include "core/backup/CleanProjectUtils.h"

#include <QDialog>
#include <QFileIconProvider>
#include <QHash>
#include <QSet>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velmora::core {

class TIDEProject;

class TCleanProjectForm : public QDialog
{
    Q_OBJECT
public:
    explicit TCleanProjectForm(TIDEProject *project, QWidget *parent = nullptr);
    ~TCleanProjectForm() override;

    QTreeWidget *FileList() const { return m_list; }
    QLabel *CountLabel() const { return m_count; }
    QPushButton *CleanButton() const { return m_clean; }
    QPushButton *RefreshButton() const { return m_refresh; }
    const QString &ProjectDir() const { return m_projectDir; }

    // Lists the folder again (on a worker) and waits for the result.
    void RefreshList();
    // Asks, then deletes the checked files and lists again.
    void CleanClick();

private:
    void fill(const QList<TCleanEntry> &entries);
    void itemChanged(QTreeWidgetItem *item, int column);

    QString m_projectDir;
    QString m_unitOutputDir;
    QSet<QString> m_listedFiles;
    QTreeWidget *m_list = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_clean = nullptr;
    QPushButton *m_close = nullptr;
    QFileIconProvider m_icons;
    QHash<QString, QIcon> m_iconCache;
    bool m_filling = false;
    std::atomic_bool m_stop{false};
};

} // namespace velmora::core
