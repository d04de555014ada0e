/*
 * Lets the user pick a catalogue item to create, and asks for a template's name and place.
 * ShowPage rebuilds the first dialog's grid from the catalogue whenever the tab changes; each item
 * cell carries a raw pointer to its catalogue item, which itemAt reads back and the press and
 * double-click handlers store as the selection. Both dialogs accept only once their input is
 * complete, and the caller then reads the result from them. The catalogue is owned elsewhere and
 * has to outlive the dialog.
 */
#include "core/repository/ui/RepositoryUnit.h"

#include "core/repository/RepositoryUtils.h"
#include "core/data/ui/TovalekUiUtils.h"

#include <QApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmora::core {

namespace {
// The role under which a cell keeps its TRepositoryItem pointer. Header cells leave it unset,
// which is how itemAt tells them from cards.
enum { kItemRole = Qt::UserRole + 1 };
// Visible cards per row. The grid has one more column, at index 4, which is hidden and marks the
// header rows.
constexpr int kColumns = 4;

// Item cards: the picture centred near the top, the name centred below.
class TCardDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call comes first because it fills the option, icon included, from the index;
        // the test below would otherwise see an empty icon. Cells without an icon, such as the
        // category headers, keep the standard layout.
        QStyledItemDelegate::initStyleOption(option, index);
        if (!option->icon.isNull()) {
            option->decorationPosition = QStyleOptionViewItem::Top;
            option->decorationAlignment = Qt::AlignHCenter | Qt::AlignTop;
            option->displayAlignment = Qt::AlignHCenter | Qt::AlignBottom;
        }
    }
};
}

TRepositoryForm::TRepositoryForm(TRepositoryItemList *catalogue, QWidget *parent)
    : QDialog(parent), m_catalogue(catalogue)
{
    setWindowTitle(QStringLiteral("New task"));
    QStyle *s = style();
    // The order matters: TRepositoryItem::PictureIndex is an index into this list.
    m_pictures << s->standardIcon(QStyle::SP_DirIcon) << s->standardIcon(QStyle::SP_FileIcon)
               << s->standardIcon(QStyle::SP_FileDialogDetailedView);
    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabBar(this);
    layout->addWidget(m_tabs);
    m_grid = new QTableWidget(this);
    m_grid->setColumnCount(kColumns + 1);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setShowGrid(false);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setIconSize(QSize(48, 48));
    m_grid->setItemDelegate(new TCardDelegate(m_grid));
    for (int c = 0; c < kColumns; ++c)
        m_grid->setColumnWidth(c, 120);
    m_grid->setColumnWidth(kColumns, 0);
    m_grid->setColumnHidden(kColumns, true);
    m_grid->setStyleSheet(QStringLiteral("QTableWidget::item { border: 1px solid #d8d8d8; border-radius: 6px; "
                                         "margin: 4px; } QTableWidget::item:selected { background: #cde4f7; "
                                         "color: black; }"));
    layout->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TRepositoryForm::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableWidget::cellPressed, this, &TRepositoryForm::cellPressed);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &TRepositoryForm::cellDoubleClicked);
    // Tabs are added in the order of Pages, so a tab's index is also the page index that ShowPage
    // expects.
    if (m_catalogue)
        for (const auto &page : m_catalogue->Pages)
            m_tabs->addTab(page->Name);
    // Connected after the tabs are in place, since adding the first one already changes the
    // current index. setCurrentIndex(0) then changes nothing and sends no signal, so ShowPage is
    // called directly to fill the grid.
    connect(m_tabs, &QTabBar::currentChanged, this, &TRepositoryForm::ShowPage);
    m_tabs->setCurrentIndex(0);
    ShowPage(0);
    resize(4 * 120 + 40, 420);
}

// Each category takes a header row and then at least one card row, even when no item belongs to
// it. With five items the header is row 0, four cards fill row 1, the fifth starts row 2, and the
// next header lands on row 3.
void TRepositoryForm::ShowPage(int index)
{
    m_grid->clearContents();
    m_grid->setRowCount(0);
    if (!m_catalogue || index < 0 || index >= int(m_catalogue->Pages.size()))
        return;
    const TRepositoryPage &page = *m_catalogue->Pages[size_t(index)];
    int row = 0;
    for (const QString &category : page.Categories) {
        m_grid->insertRow(row);
        m_grid->setRowHeight(row, 40);
        auto *header = new QTableWidgetItem(category);
        // Enabled but not selectable, so a header cannot be highlighted like a card.
        header->setFlags(Qt::ItemIsEnabled);
        header->setTextAlignment(Qt::AlignLeft | Qt::AlignBottom);
        // Dark grey and bold on the white grid: a header, readable (10:1).
        header->setForeground(QColor(0x40, 0x40, 0x40));
        QFont bold = m_grid->font();
        bold.setBold(true);
        header->setFont(bold);
        m_grid->setItem(row, 0, header);
        m_grid->setSpan(row, 0, 1, kColumns);
        m_grid->setItem(row, kColumns, new QTableWidgetItem(QStringLiteral("H")));
        ++row;
        m_grid->insertRow(row);
        m_grid->setRowHeight(row, 100);
        int column = 0;
        for (const auto &item : m_catalogue->Items) {
            if (item->Category != category)
                continue;
            // The wrap waits until another card is due, so a category of exactly four items leaves
            // no empty row behind.
            if (column == kColumns) {
                ++row;
                m_grid->insertRow(row);
                m_grid->setRowHeight(row, 100);
                column = 0;
            }
            auto *cell = new QTableWidgetItem(item->Name);
            cell->setData(kItemRole, QVariant::fromValue(static_cast<void *>(item.get())));
            cell->setTextAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            QIcon icon;
            // An item's own picture wins over PictureIndex. If its bytes do not decode, the card
            // has no icon rather than a stock one; an index outside m_pictures, such as the
            // default -1, also gives none.
            if (!item->Picture.isEmpty()) {
                QPixmap pixmap;
                if (pixmap.loadFromData(item->Picture))
                    icon = QIcon(pixmap);
            } else if (item->PictureIndex >= 0 && item->PictureIndex < m_pictures.size()) {
                icon = m_pictures.at(item->PictureIndex);
            }
            cell->setIcon(icon);
            m_grid->setItem(row, column++, cell);
        }
        ++row;
    }
}

// Null covers two cases: no cell at that place, and a cell without kItemRole, whose empty variant
// converts to a null pointer.
TRepositoryItem *TRepositoryForm::itemAt(int row, int column) const
{
    const QTableWidgetItem *cell = m_grid->item(row, column);
    return cell ? static_cast<TRepositoryItem *>(cell->data(kItemRole).value<void *>()) : nullptr;
}

// A press on a header or an empty place keeps the earlier choice.
void TRepositoryForm::cellPressed(int row, int column)
{
    if (TRepositoryItem *item = itemAt(row, column))
        m_selected = item;
}

void TRepositoryForm::cellDoubleClicked(int row, int column)
{
    if (TRepositoryItem *item = itemAt(row, column)) {
        m_selected = item;
        accept();
    } else {
        m_grid->setCurrentCell(0, 0);
    }
}

// Without a choice OK does nothing and the dialog stays open; this is what keeps SelectedItem from
// being null after acceptance.
void TRepositoryForm::OkClick()
{
    if (m_selected)
        accept();
}

TTemplateWizardForm::TTemplateWizardForm(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Template Wizard"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(NewDialogHeader(QStringLiteral("<b>Template Wizard</b><br>Project Template configuration"), this));
    auto *form = new QFormLayout;
    m_name = new QLineEdit(this);
    form->addRow(QStringLiteral("Project Name : "), m_name);
    m_path = new QLineEdit(this);
    // NewBrowseRow has to set this, since the connect further down uses the button.
    QPushButton *browse = nullptr;
    form->addRow(QStringLiteral("Project Path : "), NewBrowseRow(m_path, browse, this));
    layout->addLayout(form);
    m_error = new QLabel(this);
    m_error->setStyleSheet(QStringLiteral("color: #c00000;"));
    layout->addWidget(m_error);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(browse, &QPushButton::clicked, this, [this] {
        // BrowseFolder, when set, replaces the system dialog. An empty answer, as after a
        // cancelled dialog, leaves the entered path alone.
        const QString dir = BrowseFolder ? BrowseFolder()
                                         : QFileDialog::getExistingDirectory(this, QStringLiteral("Please Select a folder"));
        if (!dir.isEmpty())
            m_path->setText(dir);
    });
    connect(ok, &QPushButton::clicked, this, &TTemplateWizardForm::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The checks follow the order of the fields, and the first that fails leaves its message in
// m_error and the dialog open. TemplateName and TemplateFile are assigned only when both pass, so
// a cancelled dialog leaves them empty.
void TTemplateWizardForm::OkClick()
{
    if (m_name->text().isEmpty()) {
        m_error->setText(QStringLiteral("Set a Filename for your project"));
        return;
    }
    if (m_path->text().isEmpty()) {
        m_error->setText(QStringLiteral("Select a directory for your project"));
        return;
    }
    TemplateFile = m_path->text() + QStringLiteral(".tpl");
    TemplateName = m_name->text();
    accept();
}

} // namespace velmora::core
