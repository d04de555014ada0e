#pragma once

// "Favorites": the list of favourite web addresses with adding, changing and
// deleting through its context menu; a double click chooses an address.

#include <QDialog>
#include <QStringList>

#include <functional>

class QListWidget;
class QMenu;

namespace velmora::core {

class TFavoriteManagementForm : public QDialog
{
    Q_OBJECT
public:
    explicit TFavoriteManagementForm(const QStringList &favorites, QWidget *parent = nullptr);

    QListWidget *FavoriteListBox() const { return m_list; }
    QMenu *ContextMenu() const { return m_menu; }
    QStringList Favorites() const;
    QString ChosenAddress;

    // The one-line question (caption, header, starting text); "" when
    // cancelled. Defaults to the input dialog.
    std::function<QString(const QString &caption, const QString &header, const QString &start)> AskAddress;

    void AddClick();
    void ModifyClick();
    void DeleteClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString ask(const QString &caption, const QString &header, const QString &start);
    QListWidget *m_list;
    QMenu *m_menu;
};

} // namespace velmora::core
