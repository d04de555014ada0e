#pragma once

// Search and replace in the active source document: the search state kept
// for the run (never saved), the search, replace and confirmation dialogs,
// and the two document operations the main window's commands call.
// Matching is the text search engine's (codetools/search/TextSearch.h) over a copy
// of the editor's text; the editor is driven by its own positions.

#include "shell/documents/SourceEditorUnit.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace velmora::shell {

class TDocument;

// One for the program's run, shared by all documents.
struct TSearchState {
    bool Backward = false;
    bool CaseSensitive = false;
    bool FromCaret = false;
    bool SelectedOnly = false;
    bool WholeWords = false;
    bool RegularExpression = false;
    QString SearchText;
    QString SearchHistory; // up to 10 texts, newest first, joined with CR LF
    QString ReplaceText;
    QString ReplaceHistory;
};
TSearchState &SearchState();

class TTextSearchDlgForm : public QDialog
{
    Q_OBJECT
public:
    explicit TTextSearchDlgForm(QWidget *parent = nullptr);

    QComboBox *SearchTextBox = nullptr;
    QCheckBox *CaseSensitiveBox = nullptr;
    QCheckBox *WholeWordsBox = nullptr;
    QCheckBox *FromCaretBox = nullptr;
    QCheckBox *SelectedOnlyBox = nullptr;
    QCheckBox *RegularExpressionBox = nullptr;
    QRadioButton *ForwardRadio = nullptr;
    QRadioButton *BackwardRadio = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;

protected:
    TTextSearchDlgForm(QWidget *parent, bool replace);
    QLabel *m_header = nullptr;
    QLabel *m_subHeader = nullptr;
    QComboBox *m_replaceBox = nullptr;

private:
    void build(bool replace);
};

class TTextReplaceDlgForm : public TTextSearchDlgForm
{
    Q_OBJECT
public:
    explicit TTextReplaceDlgForm(QWidget *parent = nullptr);
    QComboBox *ReplaceTextBox = nullptr;
};

class TConfirmReplaceDlgForm : public QDialog
{
    Q_OBJECT
public:
    enum Result { Yes = 10, No, Cancel, YesToAll };
    explicit TConfirmReplaceDlgForm(QWidget *parent = nullptr);
    ~TConfirmReplaceDlgForm() override;

    // The question, wrapped to the dialog's width (which grows when the
    // dialog would get too tall) with the height it takes, and the place
    // beside the match (screen coordinates), frame and title bar counted.
    void PrepareShow(const QRect &area, int x, int matchTop, int matchBottom, const QString &searchText);
    QString Question() const;

    QPushButton *YesButton = nullptr;
    QPushButton *NoButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *YesToAllButton = nullptr;

protected:
    // Placed again once the window system has framed the dialog.
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QLabel *m_label = nullptr;
    QString m_question;
    int m_width = 0;
    QRect m_area;
    int m_x = 0;
    int m_matchTop = 0;
    int m_matchBottom = 0;
    qint64 m_shownAt = -1;
    bool m_placing = false;
};
// The one confirmation dialog while a prompted replace runs (or nullptr).
TConfirmReplaceDlgForm *ConfirmReplaceDlgForm();

// The confirmation of each match. The program shows TConfirmReplaceDlgForm;
// a test answers from its own function with the question it would show.
using TReplaceAnswerer = std::function<TReplaceAnswer(const QString &question)>;
// nullptr restores the dialog.
void setReplaceAnswerer(TReplaceAnswerer answerer);

// Runs the search (replace false) or replace dialog for the document.
void ShowSearchDialog(TDocument *document, bool replace);
// One run of the search state on the document; Find Next passes false twice.
void FindText(TDocument *document, bool replace, bool backward);

// Quick search: the text forward from the caret (or from the selection's
// start, so that typing into the box extends the match) with no options,
// selecting the match; when nothing is found the caret goes to the
// selection's start, which drops the selection.
bool QuickSearch(TSourceEditorForm *form, const QString &text, bool fromSelectionStart = false);

} // namespace velmora::shell
