/*
 * Shows a dialog for editing a list of web addresses, with the list widget itself as the working
 * copy. The constructor fills it from the given list, the context menu handlers change its items
 * in place, and Favorites() reads the result back in display order. Double-clicking an entry
 * stores it in ChosenAddress and closes the dialog.
 */
#include "core/project/ui/FavoriteManagementUnit.h"

#include "core/project/ui/IDEInputDialogUnit.h"
#include "core/theme/ui/ThemeDelegates.h"
#include "core/theme/ui/ThemeStyle.h"
#include "core/data/ui/TovalekUiUtils.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::core {

TFavoriteManagementForm::TFavoriteManagementForm(const QStringList &favorites, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FavoriteManagementForm"));
    setWindowTitle(QStringLiteral("Favorites"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        NewDialogHeader(QStringLiteral("<b>Favorites Management</b><br>Add an address to your favorite web site ..."), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("FavoriteListBox"));
    m_list->addItems(favorites);
    AssignFlatListBoxDrawItem(m_list);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse events inside a list widget go to its viewport, so a filter on m_list itself would not
    // see the right press.
    m_list->viewport()->installEventFilter(this);
    layout->addWidget(m_list, 1);
    m_menu = new QMenu(this);
    m_menu->addAction(QStringLiteral("Add a new address to a web site"), this, &TFavoriteManagementForm::AddClick);
    m_menu->addAction(QStringLiteral("Modify an address"), this, &TFavoriteManagementForm::ModifyClick);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Delete this address..."), this, &TFavoriteManagementForm::DeleteClick);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_menu->popup(m_list->viewport()->mapToGlobal(pos)); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        ChosenAddress = item->text();
        accept();
    });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Close accepts just as a double click does, so the dialog result alone does not tell the two
    // apart.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(420, 320);
    ApplyTheme(this);
}

QStringList TFavoriteManagementForm::Favorites() const
{
    QStringList list;
    for (int i = 0; i < m_list->count(); ++i)
        list << m_list->item(i)->text();
    return list;
}

// Returns the entered address, or an empty string on cancel, which both callers take as no change.
// AskAddress, when set, replaces the input dialog and has to keep to the same convention.
QString TFavoriteManagementForm::ask(const QString &caption, const QString &header, const QString &start)
{
    if (AskAddress)
        return AskAddress(caption, header, start);
    TIDEInputDialogForm dialog(this);
    dialog.InputText = start;
    return dialog.Execute(caption, header, 4) ? dialog.InputText : QString();
}

void TFavoriteManagementForm::AddClick()
{
    const QString address =
        ask(QStringLiteral("Add a new address"), QStringLiteral("Add a new address to a web site"), QStringLiteral("http://"));
    if (!address.isEmpty())
        m_list->addItem(address);
}

void TFavoriteManagementForm::ModifyClick()
{
    QListWidgetItem *item = m_list->currentItem();
    // An item can be current without being selected, so both are tested before an entry is
    // changed.
    if (!item || !item->isSelected())
        return;
    const QString address =
        ask(QStringLiteral("Modify an address"), QStringLiteral("Modify an address for a web site"), item->text());
    if (!address.isEmpty())
        item->setText(address);
}

void TFavoriteManagementForm::DeleteClick()
{
    QListWidgetItem *item = m_list->currentItem();
    // Deleting a QListWidgetItem also removes it from its list, so no takeItem call is needed.
    if (item && item->isSelected())
        delete item;
}

bool TFavoriteManagementForm::eventFilter(QObject *watched, QEvent *event)
{
    // A right press selects the address under the mouse first.
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton)
            if (QListWidgetItem *item = m_list->itemAt(mouse->position().toPoint()))
                m_list->setCurrentItem(item);
    }
    // The press is passed on, not consumed, so the list still handles it and the context menu
    // request follows.
    return QDialog::eventFilter(watched, event);
}

} // namespace velmora::core
