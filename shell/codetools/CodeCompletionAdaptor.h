#pragma once

// The code tools in the source editor, on QScintilla's own API:
//  - the parameter hint is a call tip: "(" opens it after 500 ms, Ctrl+Shift+
//    Space at once, and while it is shown every typed character moves its
//    highlight to the current parameter; overloads are stepped with the tip's
//    arrows; when a library function editor serves the routine, the tip's
//    last line says so and a click on the tip opens it;
//  - the identifier list is a user list opened by Ctrl+Space: one row per
//    declaration (its name and details, with a picture of its kind in the
//    kind's colour); choosing a row (Enter, Tab, a click or one of
//    "()[]., ") replaces the word at the caret by the declaration's name.
// What to show comes from the completion engine (codetools/completion/PascalCodeCompletion.h);
// this adaptor only turns it into Scintilla calls. The code explorer window
// follows the documents through ConnectCodeExplorer.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace velmora::codetools::ui {
class TCodeExplorerForm;
}

namespace velmora::shell {

class TDocumentManager;
class TSourceEditorForm;

class TCodeCompletionAdaptor : public QObject
{
    Q_OBJECT
public:
    // Attaches to the form (and is freed with it).
    explicit TCodeCompletionAdaptor(TSourceEditorForm *form);

    // The tip's text as shown and the highlighted range (bytes), for tests.
    QString CallTipText() const { return m_tipText; }
    QPair<int, int> CallTipHighlight() const { return m_tipHighlight; }
    // The rows of the identifier list last shown.
    QStringList ListRows() const { return m_rows; }

    static inline const QString EditorLine = QStringLiteral("Function editor available: click here to open it");

    void ShowParameterHint();
    void ShowIdentifierList();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onCharAdded(int ch);
    void onCallTipClick(int direction);
    void onUserListActivated(int id, const QString &text);
    void showTip();
    void cancelTip();
    // The caret's 0-based line, its line's text and the caret's column in it.
    void caret(int &line, QString &lineText, int &column) const;

    QPointer<TSourceEditorForm> m_form;
    QTimer m_timer;
    QStringList m_items;
    int m_current = 0;
    int m_overload = 0;
    bool m_editorAvailable = false;
    QString m_tipText;
    QPair<int, int> m_tipHighlight{0, 0};
    QStringList m_rows;
    QHash<QString, QString> m_rowNames;
};

// Every source editor the manager makes gets its adaptor.
void AttachCodeCompletion(TDocumentManager *documents);

// The explorer follows the documents: emptied and disabled when another
// document is about to be active, rebuilt when the typing in a source editor
// has paused for CodeExplorerPauseMs, enabled for a source editor, categories
// alone after the last close; a double-click moves the active document's caret.
constexpr int CodeExplorerPauseMs = 400;
void ConnectCodeExplorer(codetools::ui::TCodeExplorerForm *explorer, TDocumentManager *documents);

} // namespace velmora::shell
