#pragma once

// The main window's commands on the active source document: search,
// replace, find next, go to line, the editing commands of the Code page, the
// quick search box and the editor menu (EditorPopupMenu) with close,
// open-file-at-cursor, comment, folding and bookmark entries; web links of
// the text open as web pages. Each connects to its action and gives the
// action its enabling rule (EditorCommandRules.h).

#include "shell/editing/EditorCommandRules.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QMenu;
class QPushButton;

namespace velmora::shell {

class TMainForm;
class TSourceEditorForm;

void InstallEditorCommands(TMainForm *form);

// The state the enabling rules look at, from the active document.
TEditorCommandState CurrentEditorCommandState();
// The active document's editor form, or nullptr.
TSourceEditorForm *ActiveSourceEditorForm();

// The open-file dialog of "Open File at Cursor": the chosen file or "".
using TOpenSourceDialog = std::function<QString(const QString &folder)>;
void setOpenSourceDialog(TOpenSourceDialog dialog);

class TGotoLineForm : public QDialog
{
    Q_OBJECT
public:
    TGotoLineForm(int lineCount, QWidget *parent = nullptr);
    QComboBox *LineBox = nullptr;
    QPushButton *ValidButton = nullptr;
    QPushButton *CancelButton = nullptr;

private:
    void ValidButtonClick();
    int m_lineCount;
};

} // namespace velmora::shell
