#pragma once

// "New task": the catalogue's pages as tabs, each page's categories as header
// rows with their items four to a row; and the "Template Wizard" that asks a
// template's name and place.

#include <QDialog>
#include <QIcon>
#include <QList>

#include <functional>

class QLabel;
class QLineEdit;
class QTabBar;
class QTableWidget;

namespace velmora::core {

class TRepositoryItem;
class TRepositoryItemList;

class TRepositoryForm : public QDialog
{
    Q_OBJECT
public:
    explicit TRepositoryForm(TRepositoryItemList *catalogue, QWidget *parent = nullptr);

    QTabBar *PageTabs() const { return m_tabs; }
    QTableWidget *Grid() const { return m_grid; }
    // The chosen item (never null after OK).
    TRepositoryItem *SelectedItem() const { return m_selected; }
    // The item shown in a cell, or null.
    TRepositoryItem *itemAt(int row, int column) const;

    void ShowPage(int index);
    void OkClick();

private:
    void cellPressed(int row, int column);
    void cellDoubleClicked(int row, int column);

    TRepositoryItemList *m_catalogue;
    QTabBar *m_tabs;
    QTableWidget *m_grid;
    QList<QIcon> m_pictures;
    TRepositoryItem *m_selected = nullptr;
};

class TTemplateWizardForm : public QDialog
{
    Q_OBJECT
public:
    explicit TTemplateWizardForm(QWidget *parent = nullptr);

    QLineEdit *NameEdit() const { return m_name; }
    QLineEdit *PathEdit() const { return m_path; }
    QLabel *ErrorLabel() const { return m_error; }

    QString TemplateName;
    QString TemplateFile;

    std::function<QString()> BrowseFolder;
    void OkClick();

private:
    QLineEdit *m_name;
    QLineEdit *m_path;
    QLabel *m_error;
};

} // namespace velmora::core
