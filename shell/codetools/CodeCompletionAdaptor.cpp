/*
 * Joins the completion engine to the source editors and the code explorer. An adaptor per editor
 * form listens to typed characters, keys and clicks, hands the text and caret to the engine, and
 * shows the answer as a Scintilla call tip or user list. Rows or tip state are kept between calls
 * so that a later click or choice can be matched to what was shown. ConnectCodeExplorer separately
 * ties document changes to the explorer's tree through a single-shot timer and state shared by its
 * handlers.
 */
#include "shell/codetools/CodeCompletionAdaptor.h"

#include "codetools/completion/PascalCodeCompletion.h"
#include "codetools/explorer/ui/CodeExplorerForm.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/documents/SourceEditorUnit.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QEvent>
#include <QTimer>
#include <QTreeView>

#include <memory>

namespace velmora::shell {

namespace {

using codetools::TCodeCompletionEngine;

// Scintilla hands this number back with the choice, which lets onUserListActivated ignore lists
// opened by others.
const int UserListId = 1;

// The list's pictures: one per kind colour of the markup.
struct TKindPicture {
    const char *colour;
    int id;
    QColor fill;
    const char *letter;
};
// The ids start at 1 because ShowIdentifierList uses 0 for a row without a picture. The colour
// names must match what MarkupColour returns.
const TKindPicture KindPictures[] = {
    {"clBlue", 1, QColor(0, 0, 255), "f"},
    {"clTeal", 2, QColor(0, 128, 128), "p"},
    {"clGreen", 3, QColor(0, 128, 0), "c"},
    {"clRed", 4, QColor(255, 0, 0), "v"},
};

QPixmap kindPixmap(const TKindPicture &kind)
{
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(kind.fill);
    p.setPen(kind.fill.darker(150));
    // The half-pixel offset puts the one-pixel outline on pixel centres: from 0.5 to 13.5 it
    // exactly fills the 14-pixel picture.
    p.drawRoundedRect(QRectF(0.5, 0.5, 13, 13), 3, 3);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 14, 14), Qt::AlignCenter, QLatin1String(kind.letter));
    return pm;
}

TCodeCompletionEngine *engine()
{
    return codetools::CodeCompletionEngine();
}

} // namespace

TCodeCompletionAdaptor::TCodeCompletionAdaptor(TSourceEditorForm *form) : QObject(form), m_form(form)
{
    TSourceEditor *editor = form->Editor();
    m_timer.setSingleShot(true);
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &TCodeCompletionAdaptor::ShowParameterHint);
    connect(form, &TSourceEditorForm::CompletionRequested, this, &TCodeCompletionAdaptor::ShowIdentifierList);
    // The timer is stopped as well, or a hint still waiting after "(" would open after the cancel.
    connect(form, &TSourceEditorForm::CancelProposals, this, [this] {
        m_timer.stop();
        if (TCodeCompletionEngine *e = engine())
            e->CancelProposals();
        cancelTip();
    });
    connect(form, &TSourceEditorForm::CaretLineChanged, this, [this](int line) {
        if (TCodeCompletionEngine *e = engine()) {
            e->SetCaretLine(line);
            e->SetEditor(m_form.data());
        }
    });
    connect(editor, &QsciScintillaBase::SCN_CHARADDED, this, &TCodeCompletionAdaptor::onCharAdded);
    connect(editor, &QsciScintillaBase::SCN_CALLTIPCLICK, this, &TCodeCompletionAdaptor::onCallTipClick);
    connect(editor, &QsciScintilla::userListActivated, this, &TCodeCompletionAdaptor::onUserListActivated);
    editor->installEventFilter(this);
    editor->setCallTipsHighlightColor(QColor(0, 0, 192));
    editor->setCallTipsForegroundColor(QColor(64, 64, 64));
    editor->setCallTipsBackgroundColor(QColor(255, 255, 225));
    // The images are registered with each editor, since the "?id" suffix of a list row refers to
    // that editor's own pictures.
    for (const TKindPicture &kind : KindPictures)
        editor->registerImage(kind.id, kindPixmap(kind));
    if (TCodeCompletionEngine *e = engine())
        e->SetEditor(form);
}

bool TCodeCompletionAdaptor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only these three modifiers are compared, so other flags, such as the keypad's, do not
        // spoil the match.
        const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        if (key->key() == Qt::Key_Space && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
            ShowParameterHint();
            // Returning true keeps the key from the editor, which would otherwise handle it too.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TCodeCompletionAdaptor::caret(int &line, QString &lineText, int &column) const
{
    TSourceEditor *editor = m_form->Editor();
    int index = 0;
    editor->getCursorPosition(&line, &index);
    lineText = editor->text(line);
    // Line ends are no part of the call.
    while (lineText.endsWith(QLatin1Char('\n')) || lineText.endsWith(QLatin1Char('\r')))
        lineText.chop(1);
    // Scintilla counts positions in bytes, but the engine and the word search need an index into
    // the QString. The line's UTF-8 bytes are cut at the caret and decoded again: in "é(" with the
    // caret at the end, the difference is 3 bytes and the column becomes 2.
    const long pos = editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    const long start = editor->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, long(line));
    const QByteArray bytes = lineText.toUtf8().left(int(pos - start));
    column = int(QString::fromUtf8(bytes).size());
}

void TCodeCompletionAdaptor::ShowParameterHint()
{
    // The shortcut may come while the delay after "(" is still running; stopping it avoids a
    // second request.
    m_timer.stop();
    TCodeCompletionEngine *e = engine();
    if (!e || !m_form)
        return;
    int line = 0;
    int column = 0;
    QString lineText;
    caret(line, lineText, column);
    const QString text = m_form->Text();
    e->SetEditor(m_form.data());
    // The editor counts lines from 0, the engine from 1.
    e->SetCaretLine(line + 1);
    const codetools::TParameterHint hint = e->ExecuteParameters(text, lineText, column);
    // cancelTip empties m_items, and that ends the following of the caret in onCharAdded.
    if (!hint.Show) {
        cancelTip();
        return;
    }
    // The chosen overload survives typing within the same call and falls back to the first when
    // the set of items changes.
    if (hint.Items != m_items)
        m_overload = 0;
    m_items = hint.Items;
    m_current = hint.CurrentParameter;
    m_editorAvailable = hint.EditorAvailable;
    showTip();
}

void TCodeCompletionAdaptor::showTip()
{
    TSourceEditor *editor = m_form->Editor();
    if (m_items.isEmpty())
        return;
    // std::clamp needs an upper bound not below the lower one, which the test for an empty list
    // above guarantees.
    m_overload = std::clamp(m_overload, 0, int(m_items.size()) - 1);
    QByteArray tip;
    // Scintilla draws the bytes 1 and 2 as up and down arrows. The second of three overloads gives
    // "2 of 3" between them, 11 bytes in all with the spaces, and the highlight moves right by as
    // much.
    if (m_items.size() > 1)
        tip += "\001 " + QByteArray::number(m_overload + 1) + " of " + QByteArray::number(m_items.size()) + " \002 ";
    const QStringList parameters = TCodeCompletionEngine::ItemParameters(m_items.at(m_overload));
    // The range is counted in bytes of the UTF-8 tip, end excluded. With one overload, parameters
    // of 11 and 7 bytes and the second one current, it is 12 to 19, after the joining space. When
    // m_current matches no parameter it stays empty.
    m_tipHighlight = {0, 0};
    for (int i = 0; i < parameters.size(); ++i) {
        if (i > 0)
            tip += ' ';
        const int start = int(tip.size());
        tip += parameters.at(i).toUtf8();
        if (i == m_current)
            m_tipHighlight = {start, int(tip.size())};
    }
    if (m_editorAvailable)
        tip += '\n' + EditorLine.toUtf8();
    m_tipText = QString::fromUtf8(tip);
    const long pos = editor->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    // Shown again at the caret on every update; the highlight has to follow, since it applies to
    // the tip that is open.
    editor->SendScintilla(QsciScintilla::SCI_CALLTIPSHOW, pos, tip.constData());
    editor->SendScintilla(QsciScintilla::SCI_CALLTIPSETHLT, long(m_tipHighlight.first), long(m_tipHighlight.second));
}

void TCodeCompletionAdaptor::cancelTip()
{
    if (!m_form)
        return;
    // An empty m_items is the sign that no hint is shown; onCharAdded and onCallTipClick both test
    // it.
    m_items.clear();
    m_tipText.clear();
    m_tipHighlight = {0, 0};
    TSourceEditor *editor = m_form->Editor();
    editor->SendScintilla(QsciScintilla::SCI_CALLTIPCANCEL);
    // The editor deletes the tip's window later, from the event loop; a
    // dialog opened now (the function editor) would show it over itself.
    for (QWidget *w : editor->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isWindow() && w->inherits("QsciSciCallTip"))
            w->hide();
}

void TCodeCompletionAdaptor::onCharAdded(int ch)
{
    if (ch == '(') {
        // Starting a running timer restarts it, so the 500 ms count from the last "(". A hint
        // already open stays as it is until then.
        m_timer.start();
        return;
    }
    // While a hint is shown it follows the caret through the call.
    if (!m_items.isEmpty())
        ShowParameterHint();
}

void TCodeCompletionAdaptor::onCallTipClick(int direction)
{
    if (m_items.isEmpty())
        return;
    // Scintilla reports 1 for the up arrow, 2 for the down arrow and 0 for a click elsewhere on
    // the tip.
    if (direction == 1 || direction == 2) {
        const int count = int(m_items.size());
        // Steps with wrap-around. Going back adds count - 1 to keep the value from turning
        // negative: with three overloads, up from 0 gives 2 and down from 2 gives 0.
        m_overload = (m_overload + (direction == 1 ? count - 1 : 1)) % count;
        showTip();
        return;
    }
    if (!m_editorAvailable)
        return;
    TCodeCompletionEngine *e = engine();
    if (!e)
        return;
    // Must come before the function editor opens, so that the tip's window is already hidden.
    cancelTip();
    const QString insert = e->LaunchFunctionEditor();
    // The form is tested again because it may have been destroyed while the function editor was
    // open; an empty result inserts nothing.
    if (!insert.isEmpty() && m_form) {
        TSourceEditor *editor = m_form->Editor();
        int line = 0;
        int index = 0;
        editor->getCursorPosition(&line, &index);
        editor->insert(insert);
        // QScintilla's insert leaves the caret in front of the new text, so it is moved behind it
        // here.
        editor->setCursorPosition(line, index + int(insert.size()));
    }
}

void TCodeCompletionAdaptor::ShowIdentifierList()
{
    TCodeCompletionEngine *e = engine();
    if (!e || !m_form)
        return;
    int line = 0;
    int column = 0;
    QString lineText;
    caret(line, lineText, column);
    const QString text = m_form->Text();
    e->SetEditor(m_form.data());
    e->SetCaretLine(line + 1);
    const codetools::TCodeProposal proposal = e->ExecuteCode(text, lineText, column, line + 1);
    // Cleared before the result is tested, so that no rows of an earlier list remain when there is
    // nothing to show.
    m_rows.clear();
    m_rowNames.clear();
    if (!proposal.Show)
        return;
    QStringList shown;
    for (int i = 0; i < proposal.Items.size(); ++i) {
        const QString &markup = proposal.Items.at(i);
        // The name column: the kind is the picture.
        const int column2 = markup.indexOf(QStringLiteral("\\column{}"));
        // The row runs from the first column mark to the end, leaving out the kind in front of it;
        // markup without a mark is used whole.
        const QString row = TCodeCompletionEngine::MarkupText(column2 < 0 ? markup : markup.mid(column2));
        // A choice comes back as text alone, so each row must be unique. Of equal rows the first
        // one keeps its place and its name.
        if (m_rowNames.contains(row))
            continue;
        // Items and InsertList run in parallel: the same index gives the row and the name to
        // insert.
        m_rowNames.insert(row, proposal.InsertList.at(i));
        m_rows << row;
        int picture = 0;
        const QString colour = TCodeCompletionEngine::MarkupColour(markup);
        for (const TKindPicture &kind : KindPictures)
            if (colour == QLatin1String(kind.colour))
                picture = kind.id;
        // "?" followed by a number is Scintilla's suffix for a registered image, so a row with
        // picture 3 ends in "?3". A colour missing from the table gets no suffix.
        shown << (picture ? row + QLatin1Char('?') + QString::number(picture) : row);
    }
    TSourceEditor *editor = m_form->Editor();
    // These settings must precede showUserList. Custom order keeps the engine's sequence instead
    // of requiring a sorted list, no auto-hide leaves the list open when nothing matches, and
    // width 0 fits the longest row.
    editor->SendScintilla(QsciScintilla::SCI_AUTOCSETORDER, long(QsciScintilla::SC_ORDER_CUSTOM));
    editor->SendScintilla(QsciScintilla::SCI_AUTOCSETIGNORECASE, 1L);
    editor->SendScintilla(QsciScintilla::SCI_AUTOCSETAUTOHIDE, 0L);
    editor->SendScintilla(QsciScintilla::SCI_AUTOCSETFILLUPS, "()[]., ");
    editor->SendScintilla(QsciScintilla::SCI_AUTOCSETMAXWIDTH, 0L);
    editor->showUserList(UserListId, shown);
}

void TCodeCompletionAdaptor::onUserListActivated(int id, const QString &text)
{
    if (id != UserListId || !m_form)
        return;
    QString row = text;
    const int typeMark = row.lastIndexOf(QLatin1Char('?'));
    // The picture suffix may still be attached. It is cut off only when the whole text is not a
    // known row, so a row with a "?" of its own is still found.
    if (!m_rowNames.contains(row) && typeMark > 0)
        row = row.left(typeMark);
    const QString name = m_rowNames.value(row);
    if (name.isEmpty())
        return;
    // The word at the caret gives way to the name.
    TSourceEditor *editor = m_form->Editor();
    int line = 0;
    int column = 0;
    QString lineText;
    caret(line, lineText, column);
    // The word is widened both ways from the caret. In "x := Le" with the caret at column 6,
    // between the two letters, start becomes 5 and end 7, and both letters are replaced. With no
    // word at the caret the selection is empty and the name is simply inserted.
    int start = column;
    int end = column;
    while (start > 0 && TCodeCompletionEngine::IsIdentifierChar(lineText.at(start - 1)))
        --start;
    while (end < lineText.size() && TCodeCompletionEngine::IsIdentifierChar(lineText.at(end)))
        ++end;
    editor->setSelection(line, start, line, end);
    editor->replaceSelectedText(name);
}

void AttachCodeCompletion(TDocumentManager *documents)
{
    // The form becomes the adaptor's parent in the constructor and frees it, so the pointer need
    // not be kept.
    QObject::connect(documents, &TDocumentManager::EditorCreated, documents,
                     [](TSourceEditorForm *form) { new TCodeCompletionAdaptor(form); });
    QObject::connect(documents, &TDocumentManager::DocumentActivated, documents, [](TDocument *document) {
        TSourceEditorForm *form = document->GetSourceEditorForm();
        // The engine is shared by all editors and must be pointed at the one now active. Documents
        // without a source editor leave it unchanged.
        if (TCodeCompletionEngine *e = engine(); e && form)
            e->SetEditor(form);
    });
}

namespace {

// Calls back each time the widget it watches is shown.
class TShowWatcher : public QObject
{
public:
    TShowWatcher(QWidget *watched, std::function<void()> shown) : QObject(watched), m_shown(std::move(shown))
    {
        // The watched widget is also the parent, so the filter cannot outlive it.
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            m_shown();
        // The event is only observed; returning false lets the widget handle it as usual.
        return false;
    }

private:
    std::function<void()> m_shown;
};

} // namespace

void ConnectCodeExplorer(codetools::ui::TCodeExplorerForm *explorer, TDocumentManager *documents)
{
    using codetools::ui::TCodeExplorerForm;
    // Typing restarts the pause; the tree is rebuilt from the editor that
    // changed last once the pause is over, never on the key itself. While
    // the explorer is out of sight in a window on screen (closed, or in a
    // side bar) nobody sees the tree: it is rebuilt when the explorer shows.
    auto *pause = new QTimer(explorer);
    pause->setSingleShot(true);
    pause->setInterval(CodeExplorerPauseMs);
    // Both values outlive this function because the handlers share them. The QPointer turns null
    // if the editor is destroyed before the timer fires, and the timeout then does nothing.
    auto changed = std::make_shared<QPointer<TSourceEditorForm>>();
    auto stale = std::make_shared<bool>(false);
    QObject::connect(pause, &QTimer::timeout, explorer, [explorer, changed, stale] {
        TSourceEditorForm *form = changed->data();
        if (!form)
            return;
        // Hidden inside a visible window, the explorer only notes that its tree is out of date;
        // the show watcher reads that note later.
        if (explorer->window()->isVisible() && !explorer->isVisible()) {
            *stale = true;
            return;
        }
        *stale = false;
        explorer->Refresh(form->Text());
    });
    auto *shown = new TShowWatcher(explorer, [pause, stale] {
        if (*stale)
            pause->start(0);
    });
    Q_UNUSED(shown);
    auto follow = [pause, changed](TSourceEditorForm *form) {
        // The timer is the context object, so the connection ends with it. The captured form is
        // the sender and therefore alive whenever this runs.
        QObject::connect(form, &TSourceEditorForm::EditorChanged, pause, [pause, changed, form] {
            *changed = form;
            pause->start();
        });
    };
    QObject::connect(documents, &TDocumentManager::EditorCreated, explorer, follow);
    // EditorCreated reports only editors still to come, so those already open are connected here.
    for (int i = 0; i < documents->DocumentCount(); ++i)
        if (TSourceEditorForm *form = documents->GetDocument(i)->GetSourceEditorForm())
            follow(form);
    // Made after an editor opened: the tree of the active one.
    if (TDocument *active = documents->ActiveDocument(); active && active->GetSourceEditorForm()) {
        *changed = active->GetSourceEditorForm();
        pause->start(0);
    }
    QObject::connect(documents, &TDocumentManager::DocumentActivating, explorer, [explorer, pause](TDocument *) {
        // A rebuild still pending would otherwise fill the tree just cleared with the text of the
        // document being left.
        pause->stop();
        explorer->ClearTree();
        explorer->ExplorerView()->setEnabled(false);
    });
    QObject::connect(documents, &TDocumentManager::DocumentActivated, explorer, [explorer](TDocument *document) {
        // Without a source editor the view stays disabled, as the activating step left it.
        if (document->GetSourceEditorForm())
            explorer->ExplorerView()->setEnabled(true);
    });
    QObject::connect(documents, &TDocumentManager::AllDocumentsClosed, explorer, [explorer, pause] {
        pause->stop();
        explorer->Refresh(std::nullopt);
    });
    QObject::connect(explorer, &TCodeExplorerForm::GotoLineRequested, documents, [documents](int line) {
        if (TDocument *document = documents->ActiveDocument())
            document->GotoLine(line);
    });
}

} // namespace velmora::shell
