#pragma once

// The code explorer window: a read-only tree of the active source's outline
// (TPascalCodeExplorerEngine) under its five categories. Each rebuild keeps
// which categories the user had expanded (ExpandedStates, one "1" or "0" per
// category in tree order) and is drawn once. A double-click on an entry asks
// for its line (GotoLineRequested); the shell moves the active document's
// caret there.

#include "codetools/explorer/PascalCodeExplorer.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class QStandardItemModel;
class QTreeView;
class QModelIndex;

namespace velmora::codetools::ui {

class TCodeExplorerForm : public QWidget
{
    Q_OBJECT
public:
    explicit TCodeExplorerForm(QWidget *parent = nullptr);
    ~TCodeExplorerForm() override;

    QTreeView *ExplorerView() const { return m_view; }
    QStandardItemModel *Model() const { return m_model; }

    QStringList ExpandedStates;
    // Records the expanded state of the categories.
    void SaveExpandedStates();
    // Rebuilds the tree from the text (none: the categories only).
    void Refresh(const std::optional<QString> &text);
    // Saves the states and empties the tree.
    void ClearTree();
    // The five pictures, by number.
    static QIcon Picture(int index);

signals:
    // An entry was double-clicked: its 1-based line.
    void GotoLineRequested(int line);

private:
    void onDoubleClicked(const QModelIndex &index);

    QTreeView *m_view = nullptr;
    QStandardItemModel *m_model = nullptr;
};

// The window, while it exists.
TCodeExplorerForm *CodeExplorerForm();

} // namespace velmora::codetools::ui
