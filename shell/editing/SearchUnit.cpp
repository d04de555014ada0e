/*
 * Finds and replaces text in a source editor and supplies the dialogs for it. ShowSearchDialog
 * fills a dialog from the shared search state, stores the user's choices back and calls FindText,
 * which reads its settings from that state and takes the direction as an argument. A prompted
 * replace selects one match at a time and asks through confirmMatch, with a dialog placed near the
 * match. QuickSearch works apart from the stored options. Searching uses UTF-16 indices of a copy
 * of the text, while the editor counts UTF-8 bytes, so positions are converted each way: in "é=1"
 * the "=" is at index 1 but byte 2.
 */
#include "shell/editing/SearchUnit.h"

#include "codetools/search/TextSearch.h"
#include "core/base/Prompter.h"
#include "core/theme/ui/ThemeStyle.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/editing/EditorCommandRules.h"
#include "shell/main/MainUnit.h"
#include "shell/editing/ModalRunner.h"
#include "shell/main/Velmorix.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace velmora::shell {

using codetools::TSearchOptions;
using codetools::TTextMatch;
using codetools::TTextPositions;
using codetools::TTextSearch;

namespace {

// One state for the whole program, so options and histories are shared by the documents. Whether a
// search starts at the caret is kept in the document instead.
TSearchState g_state;
TReplaceAnswerer g_answerer;
QPointer<TConfirmReplaceDlgForm> g_confirm;

const QString kNotFound = QStringLiteral("Text not found !");
const QString kNoSelection = QStringLiteral("There is no selection available, search whole text ?");

QStringList historyLines(const QString &history)
{
    // Splitting an empty string would give a list with one empty entry, which would show up as a
    // blank history line.
    return history.isEmpty() ? QStringList() : history.split(QStringLiteral("\r\n"));
}

QLabel *headerLabel(const QString &text, bool bold)
{
    auto *label = new QLabel(text);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() + 1);
        label->setFont(f);
    }
    return label;
}

// The confirmation, by the installed answerer or the dialog.
TReplaceAnswer confirmMatch(const QString &searchText, const QRect &area, int x, int top, int bottom)
{
    // An installed answerer gets the question text alone, and no dialog is made.
    if (g_answerer)
        return g_answerer(ConfirmReplaceQuestion(searchText));
    // The dialog is made at the first question and reused for the later ones, so it still knows
    // the window frame from its last showing. FindText deletes it when the replace ends.
    if (!g_confirm)
        g_confirm = new TConfirmReplaceDlgForm(nullptr);
    g_confirm->PrepareShow(area, x, top, bottom, searchText);
    switch (RunModal(*g_confirm)) {
    case TConfirmReplaceDlgForm::Yes: return TReplaceAnswer::Replace;
    case TConfirmReplaceDlgForm::No: return TReplaceAnswer::Skip;
    case TConfirmReplaceDlgForm::YesToAll: return TReplaceAnswer::ReplaceAll;
    // A result other than the three above, such as Cancel, ends the whole replace.
    default: return TReplaceAnswer::Cancel;
    }
}

// Takes byte positions. Passing the end as the anchor puts the caret at the start of the match, as
// a backward search does.
void selectRange(QsciScintilla *e, int anchor, int caret)
{
    e->SendScintilla(QsciScintilla::SCI_SETSEL, long(anchor), long(caret));
    const int line = int(e->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, long(caret)));
    // The line may lie in a closed fold, so it is opened before scrolling to the caret.
    e->ensureLineVisible(line);
    e->SendScintilla(QsciScintilla::SCI_SCROLLCARET);
}

} // namespace

TSearchState &SearchState()
{
    // A reference to the live state: what a caller changes here applies to the next FindText.
    return g_state;
}

void setReplaceAnswerer(TReplaceAnswerer answerer)
{
    g_answerer = std::move(answerer);
}

TConfirmReplaceDlgForm *ConfirmReplaceDlgForm()
{
    // Null until the dialog has asked about a match, and null again after FindText has finished.
    return g_confirm.data();
}

// ---------------------------------------------------------------------------
// Dialogs

TTextSearchDlgForm::TTextSearchDlgForm(QWidget *parent) : QDialog(parent)
{
    build(false);
}

TTextSearchDlgForm::TTextSearchDlgForm(QWidget *parent, bool replace) : QDialog(parent)
{
    build(replace);
}

// Builds the widgets of both dialogs; the replace variant gets other titles and a second text box,
// which is left in m_replaceBox.
void TTextSearchDlgForm::build(bool replace)
{
    setObjectName(replace ? QStringLiteral("TextReplaceDlgForm") : QStringLiteral("TextSearchDlgForm"));
    setWindowTitle(replace ? QStringLiteral("Replace Text") : QStringLiteral("Text Search"));
    auto *layout = new QVBoxLayout(this);

    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("HeaderPanel"));
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, Qt::white);
    header->setPalette(pal);
    auto *hl = new QVBoxLayout(header);
    m_header = headerLabel(replace ? QStringLiteral("Replace Text") : QStringLiteral("Search Text"), true);
    m_subHeader = headerLabel(replace ? QStringLiteral("Replace one or all occurences")
                                      : QStringLiteral("Search many occurences"),
                              false);
    hl->addWidget(m_header);
    hl->addWidget(m_subHeader);
    layout->addWidget(header);

    auto *searchLabel = new QLabel(QStringLiteral("Search for :"));
    layout->addWidget(searchLabel);
    SearchTextBox = new QComboBox;
    SearchTextBox->setObjectName(QStringLiteral("SearchTextBox"));
    SearchTextBox->setEditable(true);
    // Enter must not add entries by itself, since the list comes from the stored history, which
    // ShowSearchDialog updates after Ok.
    SearchTextBox->setInsertPolicy(QComboBox::NoInsert);
    SearchTextBox->setMinimumWidth(320);
    searchLabel->setBuddy(SearchTextBox);
    layout->addWidget(SearchTextBox);
    if (replace) {
        auto *replaceLabel = new QLabel(QStringLiteral("&Replace with :"));
        layout->addWidget(replaceLabel);
        auto *box = new QComboBox;
        box->setObjectName(QStringLiteral("ReplaceTextBox"));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        replaceLabel->setBuddy(box);
        layout->addWidget(box);
        m_replaceBox = box;
    }

    auto *row = new QHBoxLayout;
    auto *options = new QGroupBox(QStringLiteral(" Options "));
    auto *ol = new QVBoxLayout(options);
    CaseSensitiveBox = new QCheckBox(QStringLiteral("Case Sensitive"));
    WholeWordsBox = new QCheckBox(QStringLiteral("Whole words only"));
    FromCaretBox = new QCheckBox(QStringLiteral("Search from caret"));
    SelectedOnlyBox = new QCheckBox(QStringLiteral("Selected text only"));
    RegularExpressionBox = new QCheckBox(QStringLiteral("Regular expression"));
    for (QCheckBox *b : {CaseSensitiveBox, WholeWordsBox, FromCaretBox, SelectedOnlyBox, RegularExpressionBox})
        ol->addWidget(b);
    row->addWidget(options);
    auto *direction = new QGroupBox(QStringLiteral(" Direction "));
    auto *dl = new QVBoxLayout(direction);
    ForwardRadio = new QRadioButton(QStringLiteral("Forward"));
    BackwardRadio = new QRadioButton(QStringLiteral("Backward"));
    ForwardRadio->setChecked(true);
    dl->addWidget(ForwardRadio);
    dl->addWidget(BackwardRadio);
    dl->addStretch(1);
    row->addWidget(direction, 0);
    layout->addLayout(row);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkButton = new QPushButton(QStringLiteral("Ok"));
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    core::ApplyTheme(this);
}

TTextReplaceDlgForm::TTextReplaceDlgForm(QWidget *parent) : TTextSearchDlgForm(parent, true)
{
    // The base constructor has already built the box, so it just has to be handed over.
    ReplaceTextBox = m_replaceBox;
}

TConfirmReplaceDlgForm::TConfirmReplaceDlgForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConfirmReplaceDlgForm"));
    setWindowTitle(QStringLiteral("Confirm Replace"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    row->addWidget(icon);
    m_label = new QLabel;
    m_label->setWordWrap(true);
    m_label->setMinimumWidth(260);
    row->addWidget(m_label, 1);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    YesButton = new QPushButton(QStringLiteral("Yes"));
    NoButton = new QPushButton(QStringLiteral("No"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    YesToAllButton = new QPushButton(QStringLiteral("Yes to All"));
    YesButton->setDefault(true);
    const struct {
        QPushButton *button;
        int result;
    } results[] = {{YesButton, Yes}, {NoButton, No}, {CancelButton, Cancel}, {YesToAllButton, YesToAll}};
    for (const auto &r : results) {
        buttons->addWidget(r.button);
        const int result = r.result;
        // Each button closes the dialog with its own result code, which confirmMatch turns into an
        // answer.
        connect(r.button, &QPushButton::clicked, this, [this, result] { done(result); });
    }
    layout->addLayout(buttons);
    core::ApplyTheme(this);
    // The width is the one a question of a usual length takes; a longer one
    // wraps and makes the dialog taller.
    m_label->setText(ConfirmReplaceQuestion(QStringLiteral("identifier")));
    // PrepareShow starts from this width for each question, so a dialog widened for a long text
    // becomes narrow again for the next one.
    m_width = sizeHint().width();
    resize(sizeHint());
}

TConfirmReplaceDlgForm::~TConfirmReplaceDlgForm() = default;

namespace {

// A run of characters without a blank may break anywhere once it is longer
// than a line could hold: a zero-width space after each of its characters.
QString breakableText(const QString &text)
{
    constexpr int kLongRun = 16;
    QString result;
    int runStart = 0;
    // Runs one step past the end, so that the last run is flushed too. A run of 16 characters
    // stays as it is, while one of 17 gets a break point after each character.
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text.at(i).isSpace())
            continue;
        const QStringView run = QStringView(text).mid(runStart, i - runStart);
        if (run.size() > kLongRun) {
            for (QChar c : run) {
                result += c;
                result += QChar(0x200B);
            }
        } else {
            result += run;
        }
        if (i < text.size())
            result += text.at(i);
        runStart = i + 1;
    }
    return result;
}

} // namespace

// Sets the question, sizes the dialog for it and moves it near the match. It has to run before
// each showing, because place() uses the area and match position stored here.
void TConfirmReplaceDlgForm::PrepareShow(const QRect &area, int x, int matchTop, int matchBottom,
                                         const QString &searchText)
{
    m_question = ConfirmReplaceQuestion(searchText);
    // The label gets the text with invisible break points, while m_question keeps the plain text
    // for Question().
    m_label->setText(breakableText(m_question));
    m_area = area;
    m_x = x;
    m_matchTop = matchTop;
    m_matchBottom = matchBottom;
    // The question's height at the dialog's width (the layouts told of the
    // new text, inner ones too); wider when that would take more than half
    // the area.
    if (layout())
        layout()->activate();
    int width = m_width;
    int height = heightForWidth(width);
    // In an area 900 wide and 600 high, a question taller than 300 widens the dialog to 600,
    // unless it is wider already.
    if (height > area.height() / 2 && area.width() > width) {
        width = std::max(width, area.width() * 2 / 3);
        height = heightForWidth(width);
    }
    // heightForWidth gives -1 when the layout's height does not depend on its width; the size hint
    // is used then.
    if (height <= 0)
        height = sizeHint().height();
    resize(width, height);
    place();
}

// Works out where the dialog belongs, including its window frame, keeps it on the screen and moves
// it if it is not there yet. It can run repeatedly, as it does nothing once the position is right.
void TConfirmReplaceDlgForm::place()
{
    // There is no place to compute before PrepareShow has set an area. m_placing stops the move
    // below from coming back here through moveEvent.
    if (m_area.isEmpty() || m_placing)
        return;
    // The frame the window system gave the dialog when it was last shown
    // (none before it was).
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    // The frame's thickness is the gap between the outer and inner rectangles on each side.
    // Negative gaps count as zero, so the size is never less than the dialog's own.
    const QSize frameSize(width() + std::max(0, inner.left() - outer.left()) + std::max(0, outer.right() - inner.right()),
                          height() + std::max(0, inner.top() - outer.top()) + std::max(0, outer.bottom() - inner.bottom()));
    QPoint at = ConfirmReplacePosition(m_area, frameSize, m_x, m_matchTop, m_matchBottom);
    // Whole on its screen.
    QScreen *screen = QGuiApplication::screenAt(QPoint(m_x, m_matchTop));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1: on a screen from 0 to 1919, a
        // dialog 400 wide goes no further right than 1520. The inner max keeps the upper limit
        // from falling below the lower one, which std::clamp requires; a dialog wider than the
        // screen starts at its left edge.
        at.setX(std::clamp(at.x(), available.left(), std::max(available.left(), available.right() + 1 - frameSize.width())));
        at.setY(std::clamp(at.y(), available.top(), std::max(available.top(), available.bottom() + 1 - frameSize.height())));
    }
    // Skipping a needless move avoids further move events.
    if (at == outer.topLeft())
        return;
    m_placing = true;
    move(at);
    m_placing = false;
}

void TConfirmReplaceDlgForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Starts the two seconds in which moveEvent and resizeEvent put the dialog back in place.
    m_shownAt = QDateTime::currentMSecsSinceEpoch();
    place();
    // A frame put around the dialog without moving it sends no event: look
    // again while the window system is at work.
    for (const int ms : {0, 50, 250, 1000})
        QTimer::singleShot(ms, this, [this] {
            if (isVisible())
                place();
        });
}

void TConfirmReplaceDlgForm::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    // For two seconds after showing, a move is taken as the window system's and corrected. Later
    // moves stand, so the user can drag the dialog away.
    if (isVisible() && m_shownAt >= 0 && QDateTime::currentMSecsSinceEpoch() - m_shownAt < 2000)
        place();
}

void TConfirmReplaceDlgForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The frame size enters into the position, so a size change in the same two seconds needs a
    // new placement.
    if (isVisible() && m_shownAt >= 0 && QDateTime::currentMSecsSinceEpoch() - m_shownAt < 2000)
        place();
}

QString TConfirmReplaceDlgForm::Question() const
{
    return m_question;
}

// ---------------------------------------------------------------------------
// Operations

void ShowSearchDialog(TDocument *document, bool replace)
{
    // Without a source editor nothing is shown. On Cancel the method returns before it writes to
    // the state, so the old options and histories stay.
    TSourceEditorForm *form = document ? document->GetSourceEditorForm() : nullptr;
    if (!form)
        return;
    TSearchState &st = g_state;
    std::unique_ptr<TTextSearchDlgForm> dialog(replace ? new TTextReplaceDlgForm(MainForm())
                                                       : new TTextSearchDlgForm(MainForm()));
    // Both radio buttons are set because an exclusive button cannot be unchecked directly;
    // checking one clears the other.
    dialog->BackwardRadio->setChecked(st.Backward);
    dialog->ForwardRadio->setChecked(!st.Backward);
    dialog->CaseSensitiveBox->setChecked(st.CaseSensitive);
    dialog->FromCaretBox->setChecked(st.FromCaret);
    dialog->SelectedOnlyBox->setChecked(st.SelectedOnly);
    dialog->WholeWordsBox->setChecked(st.WholeWords);
    dialog->SearchTextBox->addItems(historyLines(st.SearchHistory));
    // Set after the items are added, since adding to an empty combo box puts the first entry into
    // its edit field.
    dialog->SearchTextBox->setEditText(form->Editor()->selectedText());
    // The cast is valid because the same flag chose the dialog's class above.
    auto *replaceDialog = replace ? static_cast<TTextReplaceDlgForm *>(dialog.get()) : nullptr;
    if (replaceDialog) {
        replaceDialog->ReplaceTextBox->addItems(historyLines(st.ReplaceHistory));
        replaceDialog->ReplaceTextBox->setEditText(st.ReplaceText);
    }
    if (RunModal(*dialog) != QDialog::Accepted)
        return;

    QStringList searchHistory = historyLines(st.SearchHistory);
    const QString searchText = dialog->SearchTextBox->currentText();
    PushHistory(searchHistory, searchText);
    st.SelectedOnly = dialog->SelectedOnlyBox->isChecked();
    st.Backward = dialog->BackwardRadio->isChecked();
    st.CaseSensitive = dialog->CaseSensitiveBox->isChecked();
    st.FromCaret = dialog->FromCaretBox->isChecked();
    st.WholeWords = dialog->WholeWordsBox->isChecked();
    st.RegularExpression = dialog->RegularExpressionBox->isChecked();
    st.SearchText = searchText;
    st.SearchHistory = searchHistory.join(QStringLiteral("\r\n"));
    if (replaceDialog) {
        QStringList replaceHistory = historyLines(st.ReplaceHistory);
        st.ReplaceText = replaceDialog->ReplaceTextBox->currentText();
        PushHistory(replaceHistory, st.ReplaceText);
        st.ReplaceHistory = replaceHistory.join(QStringLiteral("\r\n"));
    }
    // The search dialog is gone before FindText shows its messages or confirmations.
    dialog.reset();
    document->SearchFromCaret = st.FromCaret;
    if (!st.SearchText.isEmpty()) {
        FindText(document, replace, st.Backward);
        // The dialog's choice of starting point applies to this first search; later ones for the
        // document go on from the caret.
        document->SearchFromCaret = true;
    }
}

// Searches once and selects the match, or, with replace set, walks through the matches and asks
// about each. The range, the starting point and the matches are in UTF-16 units; names like a, b
// and sel8Start hold byte positions for the editor.
void FindText(TDocument *document, bool replace, bool backward)
{
    TSourceEditorForm *form = document ? document->GetSourceEditorForm() : nullptr;
    if (!form)
        return;
    TSearchState &st = g_state;
    QsciScintilla *e = form->Editor();
    QString text = WholeEditorText(e);
    auto positions = std::make_unique<TTextPositions>(text);
    const int sel8Start = int(e->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART));
    const int sel8End = int(e->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND));
    const int selStart = positions->toUtf16(sel8Start);
    const int selEnd = positions->toUtf16(sel8End);

    int rangeStart = 0;
    int rangeEnd = int(text.size());
    bool inSelection = false;
    if (st.SelectedOnly) {
        const QString selected = text.mid(selStart, selEnd - selStart);
        // A selection that equals the searched text, whatever its case, is usually the last match
        // or the word the dialog was filled from, so it is not taken as a range. With "Foo"
        // selected and "foo" searched, the user is asked about the whole text instead.
        if (selStart != selEnd && selected.compare(st.SearchText, Qt::CaseInsensitive) != 0) {
            rangeStart = selStart;
            rangeEnd = selEnd;
            inSelection = true;
        } else {
            if (core::ask(core::PromptKind::Warning, ApplicationTitle, kNoSelection, core::PromptButtons::YesNo) !=
                core::PromptAnswer::Yes)
                return;
            // Agreeing turns the option off in the shared state, so the next search does not ask
            // again.
            st.SelectedOnly = false;
        }
    }

    TSearchOptions options;
    options.MatchCase = st.CaseSensitive;
    options.WholeWords = st.WholeWords;
    options.Backward = backward;
    options.RegularExpression = st.RegularExpression;
    const TTextSearch search(st.SearchText, options);
    if (!search.isValid()) {
        // An empty search text ends quietly; a message is shown just for a pattern that cannot be
        // used.
        if (st.RegularExpression && !st.SearchText.isEmpty())
            core::showError(ApplicationTitle,
                            QStringLiteral("Invalid regular expression \"%1\": %2").arg(st.SearchText, search.errorString()));
        return;
    }

    int from = 0;
    // A search in a selection starts at the edge of the range. From the caret it starts beyond the
    // current selection, so that the same match is not found again: with 10 to 13 selected,
    // forward starts at 13 and backward at 10.
    if (inSelection || !document->SearchFromCaret)
        from = backward ? rangeEnd : rangeStart;
    else
        from = backward ? selStart : selEnd;

    const auto notFound = [&] {
        core::inform(ApplicationTitle, kNotFound);
        // The selection collapses at the side the search was heading for, using the byte positions
        // read before anything changed.
        e->SendScintilla(QsciScintilla::SCI_SETEMPTYSELECTION, long(backward ? sel8Start : sel8End));
    };

    if (!replace) {
        const TTextMatch m = search.find(text, from, rangeStart, rangeEnd);
        if (!m.found()) {
            notFound();
            return;
        }
        const int a = positions->toUtf8(m.Start);
        const int b = positions->toUtf8(m.end());
        if (backward)
            selectRange(e, b, a);
        else
            selectRange(e, a, b);
        return;
    }

    // A prompted replace: each match is confirmed; Yes to All replaces the
    // rest in one pass.
    setConfirmReplaceHandler(&confirmMatch);
    int found = 0;
    int pos = from;
    while (true) {
        const TTextMatch m = search.find(text, pos, rangeStart, rangeEnd);
        if (!m.found())
            break;
        ++found;
        const int a = positions->toUtf8(m.Start);
        const int b = positions->toUtf8(m.end());
        // The match is selected before the question, so the user sees what it is about.
        selectRange(e, a, b);
        const TReplaceAnswer answer = form->EditorReplaceText(st.SearchText, st.ReplaceText, a, b);
        if (answer == TReplaceAnswer::Cancel)
            break;
        if (answer == TReplaceAnswer::Skip) {
            // The next search starts on the far side of the skipped match.
            pos = backward ? m.Start : m.end();
            continue;
        }
        if (answer == TReplaceAnswer::ReplaceAll) {
            // The current match is included, and matches already skipped are left out. Forward
            // takes what lies from its start to the range's end; backward takes what lies from the
            // range's start to its end.
            const QList<TTextMatch> rest = backward ? search.findAll(text, rangeStart, rangeStart, m.end())
                                                    : search.findAll(text, m.Start, rangeStart, rangeEnd);
            QList<TSourceEditorForm::TTextEdit> edits;
            edits.reserve(rest.size());
            int caret = a;
            for (const TTextMatch &r : rest) {
                const QString replacement = search.replacement(r, st.ReplaceText);
                // The edits are in positions of the text before any of them is made, and
                // ReplaceRanges gets them together.
                edits.append({positions->toUtf8(r.Start), positions->toUtf8(r.end()), replacement});
            }
            form->ReplaceRanges(edits);
            if (!edits.isEmpty()) {
                // After the last replacement, where it is now.
                long delta = 0;
                // The total growth in bytes moves the end of the last match. Replacing 10 to 13
                // and 20 to 23 by two bytes each gives a delta of -2, so the caret lands at 23 - 2
                // = 21. Backward, the topmost replacement is the last in search order, and no edit
                // above it shifts it.
                for (const auto &t : edits)
                    delta += codetools::Utf8Length(t.Text) - (t.End - t.Start);
                const auto &last = edits.last();
                caret = backward ? edits.first().Start + codetools::Utf8Length(edits.first().Text)
                                 : int(last.End + delta);
            }
            e->SendScintilla(QsciScintilla::SCI_SETEMPTYSELECTION, long(caret));
            // The current match has been counted already, hence the - 1.
            found += int(rest.size()) - 1;
            break;
        }
        const QString replacement = search.replacement(m, st.ReplaceText);
        form->ReplaceRanges({{a, b, replacement}});
        e->SendScintilla(QsciScintilla::SCI_SETEMPTYSELECTION, long(a + codetools::Utf8Length(replacement)));
        // The local copy gets the same change as the editor, so it need not be read again. The
        // range's end moves along and the position table is rebuilt, because offsets behind the
        // change differ now. Replacing 3 characters at 4 by 6 turns a range end of 20 into 23, and
        // a forward search goes on at 10.
        text.replace(m.Start, m.Length, replacement);
        rangeEnd += int(replacement.size()) - m.Length;
        positions = std::make_unique<TTextPositions>(text);
        // Go on after the inserted text, so a replacement holding the
        // searched text is never searched again.
        pos = backward ? m.Start : m.Start + int(replacement.size());
    }
    // Counts matches shown, not replaced, so skipping or cancelling gives no "not found" message.
    if (found == 0)
        notFound();
    // Without an owner the dialog has to be deleted here; if the answerer was used, the pointer is
    // null and this does nothing.
    delete g_confirm.data();
}

// Searches forward with default options, whatever the search dialog has stored, and shows no
// message: the result tells the caller whether the text was found.
bool QuickSearch(TSourceEditorForm *form, const QString &text, bool fromSelectionStart)
{
    if (!form || text.isEmpty())
        return false;
    QsciScintilla *e = form->Editor();
    const QString all = WholeEditorText(e);
    const TTextPositions positions(all);
    // Starting at the selection's start lets a growing text keep its match: after "vel" is found,
    // "velm" can match at the same place. Starting at the caret, which is put at a match's end,
    // goes on to the next one.
    const long at = fromSelectionStart ? e->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART)
                                       : e->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    const int start = positions.toUtf16(int(at));
    const TTextSearch search(text, TSearchOptions());
    const TTextMatch m = search.find(all, start);
    if (!m.found()) {
        // A failed search drops the old selection but leaves the caret at its start, so another
        // try begins from the same place.
        e->SendScintilla(QsciScintilla::SCI_SETEMPTYSELECTION, e->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART));
        return false;
    }
    selectRange(e, positions.toUtf8(m.Start), positions.toUtf8(m.end()));
    return true;
}

} // namespace velmora::shell
