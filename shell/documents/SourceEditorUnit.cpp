#include "shell/documents/SourceEditorUnit.h"

#include "core/project/ProjectDefinitionUnit.h"
#include "codetools/search/TextSearch.h"
#include "shell/documents/CodeAssist.h"
#include "core/theme/ui/ThemeStyle.h"
#include "platform/ui/ActionUpdater.h"
#include "shell/editing/EditorCommandRules.h"
#include "shell/documents/EditorHighlighters.h"
#include "shell/documents/StatusPanels.h"
#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/debug/DebugSession.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QHelpEvent>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <utility>

namespace velmora::shell {

namespace {

IBookmarkListView *g_bookmarkList = nullptr;
TEditorMenus g_editorMenus;
TConfirmReplaceHandler g_confirmReplace;

// Markers. Images and bookmarks have their margins; the background markers
// and the line tracker are in no margin (Scintilla draws the first as line
// backgrounds and nothing for the second).
enum Marker {
    mkBookmark = 0,
    mkDebugImage = 1, // + image index 0..4
    mkBackRed = 6,
    mkBackBlue = 7,
    mkBackGray = 8,
    mkBackSilver = 9,
    mkTracker = 10,
    mkModified = 11,
    mkSaved = 12,
    mkBackMarked = 13
};
// Text colour indicators of the debugger's lines; the web links of the text.
enum Indicator { inWhite = 20, inLime = 21, inBlack = 22, inLink = 23 };

constexpr int kBookmarkMarginWidth = 14;
constexpr int kDebugMarginWidth = 16;
constexpr int kModifiedMarginWidth = 4;
constexpr int kFoldMarginWidth = 14;
constexpr int kFoldBase = 0x400; // SC_FOLDLEVELBASE
const char *const kFoldHint = "...";
// The editor's list of auto-complete templates (the completion proposal's
// is 1).
constexpr int kTemplateListId = 2;

QColor rgb(int value)
{
    return QColor((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

QFont gutterFont()
{
    QFont font(QStringLiteral("Tahoma"));
    if (!QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
        font.setFamily(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(PixelsToPoints(11));
    return font;
}

// The five 11 x 11 debugger images.
QImage debugImage(int index)
{
    QImage img(11, 11, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF dot(1, 1, 9, 9);
    const auto ball = [&](const QColor &inner, const QColor &outer, const QColor &rim) {
        QRadialGradient g(QPointF(4, 4), 6);
        g.setColorAt(0, inner);
        g.setColorAt(1, outer);
        p.setPen(QPen(rim, 1));
        p.setBrush(g);
        p.drawEllipse(dot);
    };
    const auto arrow = [&](const QColor &fill, const QColor &rim, qreal scale) {
        QPainterPath path;
        const qreal c = 5.5;
        path.moveTo(c - 4 * scale, c - 2 * scale);
        path.lineTo(c, c - 2 * scale);
        path.lineTo(c, c - 4.5 * scale);
        path.lineTo(c + 4.5 * scale, c);
        path.lineTo(c, c + 4.5 * scale);
        path.lineTo(c, c + 2 * scale);
        path.lineTo(c - 4 * scale, c + 2 * scale);
        path.closeSubpath();
        p.setPen(QPen(rim, 0.8));
        p.setBrush(fill);
        p.drawPath(path);
    };
    switch (index) {
    case diBreakpoint:
        ball(QColor(0xFF, 0x9A, 0x9A), QColor(0xD0, 0x10, 0x10), QColor(0x80, 0x00, 0x00));
        break;
    case diExecutionLine:
        arrow(QColor(0x30, 0x90, 0xFF), QColor(0x00, 0x30, 0x90), 1.0);
        break;
    case diBreakpointOnExecutionLine:
        ball(QColor(0xFF, 0x9A, 0x9A), QColor(0xD0, 0x10, 0x10), QColor(0x80, 0x00, 0x00));
        arrow(QColor(0xFF, 0xF0, 0x60), QColor(0x80, 0x60, 0x00), 0.7);
        break;
    case diBreakpointNoCode:
        ball(QColor(0xE0, 0xE0, 0xE0), QColor(0x80, 0x80, 0x80), QColor(0x50, 0x50, 0x50));
        p.setPen(QPen(QColor(0x00, 0xA0, 0x00), 1.4));
        p.drawLine(QPointF(3.5, 3.5), QPointF(7.5, 7.5));
        p.drawLine(QPointF(7.5, 3.5), QPointF(3.5, 7.5));
        break;
    case diBreakpointDisabled:
        p.setPen(QPen(QColor(0xB0, 0x30, 0x30), 1.2));
        p.setBrush(QColor(0xF4, 0xF4, 0xF4));
        p.drawEllipse(dot);
        break;
    default:
        break;
    }
    return img;
}

QImage bookmarkImage()
{
    QImage img(11, 13, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.moveTo(1.5, 0.5);
    path.lineTo(9.5, 0.5);
    path.lineTo(9.5, 12.0);
    path.lineTo(5.5, 8.5);
    path.lineTo(1.5, 12.0);
    path.closeSubpath();
    QLinearGradient g(0, 0, 11, 0);
    g.setColorAt(0, QColor(0x5C, 0xC8, 0x4C));
    g.setColorAt(1, QColor(0x1E, 0x8A, 0x1E));
    p.setPen(QPen(QColor(0x14, 0x5A, 0x14), 0.8));
    p.setBrush(g);
    p.drawPath(path);
    return img;
}

} // namespace

IBookmarkListView *BookmarkListView()
{
    return g_bookmarkList;
}

void setBookmarkListView(IBookmarkListView *view)
{
    g_bookmarkList = view;
}

void setEditorMenus(const TEditorMenus &menus)
{
    g_editorMenus = menus;
}

const TEditorMenus &EditorMenus()
{
    return g_editorMenus;
}

void setConfirmReplaceHandler(TConfirmReplaceHandler handler)
{
    g_confirmReplace = std::move(handler);
}

QString WholeEditorText(QsciScintilla *editor)
{
    const long length = editor->SendScintilla(QsciScintilla::SCI_GETLENGTH);
    const char *bytes =
        reinterpret_cast<const char *>(editor->SendScintilla(QsciScintilla::SCI_GETCHARACTERPOINTER));
    if (!bytes)
        return editor->text();
    return editor->isUtf8() ? QString::fromUtf8(bytes, length) : QString::fromLatin1(bytes, length);
}

void SetWholeEditorText(QsciScintilla *editor, const QString &text)
{
    if (!text.contains(QChar(0))) {
        editor->setText(text);
        return;
    }
    // As setText does: the new text, nothing to undo, the caret at its start.
    const QByteArray bytes = editor->isUtf8() ? text.toUtf8() : text.toLatin1();
    editor->SendScintilla(QsciScintilla::SCI_CLEARALL);
    editor->SendScintilla(QsciScintilla::SCI_ADDTEXT, static_cast<unsigned long>(bytes.size()), bytes.constData());
    editor->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    editor->SendScintilla(QsciScintilla::SCI_SETSEL, 0L, 0L);
}

// ---------------------------------------------------------------------------
// TSourceEditor

TSourceEditor::TSourceEditor(TSourceEditorForm *form, QWidget *parent) : QsciScintilla(parent), m_form(form)
{
    setObjectName(QStringLiteral("Editor"));
    viewport()->setMouseTracking(true);
    setAcceptDrops(true);
    // The last lines can scroll up past the bottom, where a window slid out
    // over the editor would cover them (an error line, the execution line).
    SendScintilla(SCI_SETENDATLASTLINE, 0L);
    // The component's keys that rewrite lines or letter case on a single
    // chord (transpose, duplicate, copy, cut and delete a line, delete to
    // either end of the line, lower and upper case) and those that change
    // the font size go: the program has no such commands, and two of the
    // chords are program shortcuts (New Task's Ctrl+T) or likely tool
    // shortcuts.
    for (QsciCommand *command : standardCommands()->commands()) {
        switch (command->command()) {
        case QsciCommand::DeleteLineLeft:
        case QsciCommand::DeleteLineRight:
        case QsciCommand::LineTranspose:
        case QsciCommand::SelectionDuplicate:
        case QsciCommand::LineCopy:
        case QsciCommand::LineCut:
        case QsciCommand::LineDelete:
        case QsciCommand::SelectionLowerCase:
        case QsciCommand::SelectionUpperCase:
        case QsciCommand::ZoomIn:
        case QsciCommand::ZoomOut:
            command->setKey(0);
            command->setAlternateKey(0);
            break;
        default:
            break;
        }
    }
}

bool TSourceEditor::event(QEvent *event)
{
    // The program's shortcut wins over the component's key: a main-window
    // command that can run is left to the window; an editor-menu command,
    // or one that cannot run, comes here as a key (handleKey).
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (QAction *command = m_form->programCommand(key)) {
            if (command->isEnabled() && command->shortcutContext() != Qt::WidgetWithChildrenShortcut &&
                command->shortcutContext() != Qt::WidgetShortcut) {
                key->ignore();
                return true;
            }
            key->accept();
            return true;
        }
    }
    return QsciScintilla::event(event);
}

int TSourceEditor::lineAtPoint(const QPoint &pos) const
{
    const int lineHeight = int(SendScintilla(SCI_TEXTHEIGHT, 0L));
    if (lineHeight <= 0 || pos.y() < 0)
        return 0;
    const long display = SendScintilla(SCI_GETFIRSTVISIBLELINE) + pos.y() / lineHeight;
    const int count = lines();
    // Below the last line there is no line.
    const long lastDisplay = SendScintilla(SCI_VISIBLEFROMDOCLINE, long(count - 1)) +
                             SendScintilla(SCI_WRAPCOUNT, long(count - 1)) - 1;
    if (display > lastDisplay)
        return count + 1;
    return int(SendScintilla(SCI_DOCLINEFROMVISIBLE, display)) + 1;
}

int TSourceEditor::gutterWidth() const
{
    int width = 0;
    for (int m = 0; m <= mgFold; ++m)
        width += int(SendScintilla(SCI_GETMARGINWIDTHN, long(m)));
    return width;
}

int TSourceEditor::topLine() const
{
    return int(SendScintilla(SCI_DOCLINEFROMVISIBLE, SendScintilla(SCI_GETFIRSTVISIBLELINE))) + 1;
}

void TSourceEditor::setTopLine(int line)
{
    const long doc = std::max(0, line - 1);
    SendScintilla(SCI_SETFIRSTVISIBLELINE, SendScintilla(SCI_VISIBLEFROMDOCLINE, doc));
}

bool TSourceEditor::isLineVisible(int line) const
{
    return SendScintilla(SCI_GETLINEVISIBLE, long(line - 1)) != 0;
}

QList<int> TSourceEditor::collapsedLines() const
{
    m_form->FinishOpening();
    QList<int> result;
    const int count = lines();
    for (int i = 0; i < count; ++i) {
        const int level = int(SendScintilla(SCI_GETFOLDLEVEL, long(i)));
        if ((level & QsciScintilla::SC_FOLDLEVELHEADERFLAG) && !SendScintilla(SCI_GETFOLDEXPANDED, long(i)))
            result.append(i + 1);
    }
    return result;
}

void TSourceEditor::setLineFolded(int line, bool folded)
{
    m_form->FinishOpening();
    const long l = line - 1;
    const int level = int(SendScintilla(SCI_GETFOLDLEVEL, l));
    if (!(level & QsciScintilla::SC_FOLDLEVELHEADERFLAG))
        return;
    const bool expanded = SendScintilla(SCI_GETFOLDEXPANDED, l) != 0;
    if (expanded != folded)
        return;
    if (folded && m_form->m_appearance.CollapsedCodeHint)
        SendScintilla(SCI_TOGGLEFOLDSHOWTEXT, l, kFoldHint);
    else
        SendScintilla(SCI_TOGGLEFOLD, l);
}

void TSourceEditor::keyPressEvent(QKeyEvent *event)
{
    if (m_form->handleKey(event)) {
        // What the form made of the key (a command, a breakpoint, a save).
        platform::ui::TActionUpdater::stateChanged();
        return;
    }
    // A key that ends a word types first; the word's correction follows as
    // an edit of its own, which undo takes back to what was typed.
    const TSourceEditorForm::TCorrection correction = m_form->wordEndedBy(event);
    struct TKeyScope {
        TSourceEditorForm *form;
        explicit TKeyScope(TSourceEditorForm *f) : form(f) { form->beginKey(); }
        ~TKeyScope() { form->endKey(); }
    } scope(m_form);
    QsciScintilla::keyPressEvent(event);
    m_form->applyCorrection(correction);
    if (event->key() == Qt::Key_Insert)
        m_form->updateInsertPanel();
}

void TSourceEditor::mousePressEvent(QMouseEvent *event)
{
    m_pressPos = event->position().toPoint();
    m_form->handleMousePress(event);
    if (event->button() == Qt::RightButton && event->position().x() >= gutterWidth()) {
        // The right button moves the caret unless it hits the selection.
        const long pos = SendScintilla(SCI_POSITIONFROMPOINTCLOSE, long(event->position().x()),
                                       long(event->position().y()));
        const long selStart = SendScintilla(SCI_GETSELECTIONSTART);
        const long selEnd = SendScintilla(SCI_GETSELECTIONEND);
        if (pos >= 0 && (pos < selStart || pos > selEnd || selStart == selEnd))
            SendScintilla(SCI_GOTOPOS, pos);
    }
    QsciScintilla::mousePressEvent(event);
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    emit m_form->CaretLineChanged(line + 1);
}

void TSourceEditor::mouseMoveEvent(QMouseEvent *event)
{
    QsciScintilla::mouseMoveEvent(event);
    m_form->handleMouseMove(event);
}

void TSourceEditor::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_form->handleContextMenu(event))
        QsciScintilla::contextMenuEvent(event);
}

void TSourceEditor::focusOutEvent(QFocusEvent *event)
{
    m_form->clearHint();
    QsciScintilla::focusOutEvent(event);
}

namespace {
// The local files of a drop, folders left out.
QStringList droppedFiles(const QMimeData *mime)
{
    QStringList files;
    if (!mime || !mime->hasUrls())
        return files;
    for (const QUrl &url : mime->urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        if (info.exists() && !info.isDir())
            files.append(info.absoluteFilePath());
    }
    return files;
}
} // namespace

void TSourceEditor::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QsciScintilla::dragEnterEvent(event);
}

void TSourceEditor::dragMoveEvent(QDragMoveEvent *event)
{
    if (!droppedFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QsciScintilla::dragMoveEvent(event);
}

void TSourceEditor::dropEvent(QDropEvent *event)
{
    const QStringList files = droppedFiles(event->mimeData());
    if (!files.isEmpty()) {
        event->acceptProposedAction();
        emit m_form->FilesDropped(files);
        return;
    }
    QsciScintilla::dropEvent(event);
}

// ---------------------------------------------------------------------------
// TSourceEditorForm

TSourceEditorForm::TSourceEditorForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SourceEditorForm"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_editor = new TSourceEditor(this, this);
    layout->addWidget(m_editor);

    QsciScintilla *e = m_editor;
    e->setFrameShape(QFrame::NoFrame);
    e->setUtf8(true);
    e->setFont(EditorFont());
    e->setTabWidth(2);
    e->setIndentationsUseTabs(false);
    e->setTabIndents(true);
    e->setBackspaceUnindents(true);
    // Enter indents by the form's own rule (InsertLineBreak).
    e->setAutoIndent(false);
    e->setEolMode(QsciScintilla::EolWindows);
    e->SendScintilla(QsciScintilla::SCI_SETVIRTUALSPACEOPTIONS, long(QsciScintilla::SCVS_USERACCESSIBLE));
    e->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTHTRACKING, 1L);
    e->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTH, 1L);
    e->setMarginsFont(gutterFont());
    e->setMarginsForegroundColor(QColor(0x80, 0x80, 0x80));
    defineMarkers();

    // Created with no text, unmodified, without modified-line marks.
    layoutGutter();

    // First of the text's followers: none of them reads an old snapshot.
    connect(e, &QsciScintilla::textChanged, this, [this] {
        m_textSnapshot.reset();
        m_givenText.reset();
    });
    connect(e, &QsciScintilla::cursorPositionChanged, this, &TSourceEditorForm::onCursorPositionChanged);
    connect(e, &QsciScintilla::modificationChanged, this, &TSourceEditorForm::onModificationChanged);
    // Typing runs the commands' rules only when it changes what they read.
    platform::ui::TActionUpdater::setKeysReported(m_editor);
    connect(e, &QsciScintilla::selectionChanged, this, &TSourceEditorForm::followRuleInputs);
    connect(e, &QsciScintilla::marginClicked, this, &TSourceEditorForm::onMarginClicked);
    connect(e, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *, int length, int linesAdded, int line, int, int, int, int) {
                onModified(position, type, length, linesAdded, line);
            });
    connect(e, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *text, int length, int linesAdded, int, int, int, int, int) {
                followChange(position, type, text, length, linesAdded);
                // The change handler once the size follows the change.
                if (type & (QsciScintilla::SC_MOD_INSERTTEXT | QsciScintilla::SC_MOD_DELETETEXT))
                    textChanged(int(m_editor->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, long(position))),
                                linesAdded);
            });
    connect(e, &QsciScintilla::userListActivated, this, &TSourceEditorForm::onUserListActivated);
    connect(e, &QsciScintilla::indicatorClicked, this, [this](int line, int index, Qt::KeyboardModifiers) {
        m_linkPressed = m_editor->positionFromLineIndex(line, index);
    });
    connect(e, &QsciScintilla::indicatorReleased, this, [this](int line, int index, Qt::KeyboardModifiers) {
        const int pos = m_editor->positionFromLineIndex(line, index);
        const bool sameLink = m_linkPressed >= 0 && LinkAt(m_linkPressed) == LinkAt(pos);
        m_linkPressed = -1;
        const QString address = LinkAt(pos);
        if (sameLink && !address.isEmpty())
            emit LinkClicked(address);
    });
    connect(e->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        emit CancelProposals();
        if (isVisible())
            m_editor->setFocus();
    });

    e->viewport()->installEventFilter(this);
    connectStore();
}

TSourceEditorForm::~TSourceEditorForm()
{
    if (m_store) {
        disconnect(m_store, nullptr, this, nullptr);
        if (!FileName.isEmpty())
            m_store->DeleteBreakpointsOfFile(FileName);
    }
    // The editor goes while the form is whole: its last events (focus out)
    // still reach the form.
    disconnect(m_editor, nullptr, this, nullptr);
    delete m_editor;
    m_editor = nullptr;
}

void TSourceEditorForm::connectStore()
{
    m_store = toolchain::BreakpointStore();
    if (!m_store)
        return;
    connect(m_store, &toolchain::TBreakpointStore::breakpointAdded, this, &TSourceEditorForm::onBreakpointAdded);
    connect(m_store, &toolchain::TBreakpointStore::breakpointRemoving, this,
            &TSourceEditorForm::onBreakpointRemoving);
    connect(m_store, &toolchain::TBreakpointStore::breakpointChanged, this,
            &TSourceEditorForm::onBreakpointChanged);
}

void TSourceEditorForm::defineMarkers()
{
    QsciScintilla *e = m_editor;
    e->markerDefine(bookmarkImage(), mkBookmark);
    for (int i = 0; i < 5; ++i)
        e->markerDefine(debugImage(i), mkDebugImage + i);
    const struct {
        int marker;
        int colour;
    } backs[] = {{mkBackRed, 0xFF0000},  {mkBackBlue, 0x0000FF},   {mkBackGray, 0x808080},
                 {mkBackSilver, 0xC0C0C0}, {mkBackMarked, MarkedLineColour}};
    for (const auto &b : backs) {
        e->markerDefine(QsciScintilla::Background, b.marker);
        e->setMarkerBackgroundColor(rgb(b.colour), b.marker);
    }
    e->markerDefine(QsciScintilla::Invisible, mkTracker);
    e->markerDefine(QsciScintilla::FullRectangle, mkModified);
    e->setMarkerBackgroundColor(QColor(Qt::yellow), mkModified);
    e->setMarkerForegroundColor(QColor(Qt::yellow), mkModified);
    e->markerDefine(QsciScintilla::FullRectangle, mkSaved);
    e->setMarkerBackgroundColor(QColor(0x00, 0xFF, 0x00), mkSaved);
    e->setMarkerForegroundColor(QColor(0x00, 0xFF, 0x00), mkSaved);

    const struct {
        int indicator;
        QColor colour;
    } fores[] = {{inWhite, Qt::white}, {inLime, QColor(0x00, 0xFF, 0x00)}, {inBlack, Qt::black}};
    for (const auto &f : fores) {
        e->SendScintilla(QsciScintilla::SCI_INDICSETSTYLE, long(f.indicator), long(QsciScintilla::INDIC_TEXTFORE));
        e->SendScintilla(QsciScintilla::SCI_INDICSETFORE, long(f.indicator), f.colour);
    }
    // Web links: underlined, a full box under the mouse.
    e->SendScintilla(QsciScintilla::SCI_INDICSETSTYLE, long(inLink), long(QsciScintilla::INDIC_PLAIN));
    e->SendScintilla(QsciScintilla::SCI_INDICSETFORE, long(inLink), QColor(0x00, 0x00, 0xC0));
    e->SendScintilla(QsciScintilla::SCI_INDICSETHOVERSTYLE, long(inLink), long(QsciScintilla::INDIC_STRAIGHTBOX));
    e->SendScintilla(QsciScintilla::SCI_INDICSETHOVERFORE, long(inLink), QColor(0x00, 0x00, 0xC0));

    // The fold bar: boxed tree markers.
    const struct {
        int marker;
        int symbol;
    } folds[] = {{QsciScintilla::SC_MARKNUM_FOLDEROPEN, QsciScintilla::SC_MARK_BOXMINUS},
                 {QsciScintilla::SC_MARKNUM_FOLDER, QsciScintilla::SC_MARK_BOXPLUS},
                 {QsciScintilla::SC_MARKNUM_FOLDERSUB, QsciScintilla::SC_MARK_VLINE},
                 {QsciScintilla::SC_MARKNUM_FOLDERTAIL, QsciScintilla::SC_MARK_LCORNER},
                 {QsciScintilla::SC_MARKNUM_FOLDEREND, QsciScintilla::SC_MARK_BOXPLUSCONNECTED},
                 {QsciScintilla::SC_MARKNUM_FOLDEROPENMID, QsciScintilla::SC_MARK_BOXMINUSCONNECTED},
                 {QsciScintilla::SC_MARKNUM_FOLDERMIDTAIL, QsciScintilla::SC_MARK_TCORNER}};
    for (const auto &f : folds)
        e->SendScintilla(QsciScintilla::SCI_MARKERDEFINE, long(f.marker), long(f.symbol));
    e->SendScintilla(QsciScintilla::SCI_SETFOLDFLAGS, long(QsciScintilla::SC_FOLDFLAG_LINEAFTER_CONTRACTED));
    e->SendScintilla(QsciScintilla::SCI_SETAUTOMATICFOLD, long(QsciScintilla::SC_AUTOMATICFOLD_CHANGE));

    // Margin contents.
    e->setMarginType(TSourceEditor::mgBookmarks, QsciScintilla::SymbolMargin);
    e->setMarginMarkerMask(TSourceEditor::mgBookmarks, 1 << mkBookmark);
    e->setMarginType(TSourceEditor::mgDebug, QsciScintilla::SymbolMargin);
    e->setMarginMarkerMask(TSourceEditor::mgDebug, 0x1F << mkDebugImage);
    e->setMarginType(TSourceEditor::mgLineNumbers, QsciScintilla::NumberMargin);
    e->setMarginMarkerMask(TSourceEditor::mgLineNumbers, 0);
    e->setMarginType(TSourceEditor::mgModified, QsciScintilla::SymbolMargin);
    e->setMarginMarkerMask(TSourceEditor::mgModified, (1 << mkModified) | (1 << mkSaved));
    e->setMarginType(TSourceEditor::mgFold, QsciScintilla::SymbolMargin);
    e->setMarginMarkerMask(TSourceEditor::mgFold, int(QsciScintilla::SC_MASK_FOLDERS));
    for (int m = TSourceEditor::mgBookmarks; m <= TSourceEditor::mgFold; ++m)
        e->setMarginSensitivity(m, true);
}

void TSourceEditorForm::layoutGutter()
{
    QsciScintilla *e = m_editor;
    const core::TEditorAppearance &a = m_appearance;
    if (!a.GutterVisible) {
        for (int m = TSourceEditor::mgBookmarks; m <= TSourceEditor::mgFold; ++m)
            e->setMarginWidth(m, 0);
        return;
    }
    const int modified = m_modifiedShown ? kModifiedMarginWidth : 0;
    const int fold = a.Folding && m_foldRegions ? kFoldMarginWidth : 0;
    const int fixed = kBookmarkMarginWidth + kDebugMarginWidth + modified + fold;
    int numbers = 0;
    int debug = kDebugMarginWidth;
    if (a.LineNumbers) {
        const int digits = std::max(4, int(QString::number(e->lines()).size()));
        const int needed = int(e->SendScintilla(QsciScintilla::SCI_TEXTWIDTH, long(QsciScintilla::STYLE_LINENUMBER),
                                                QByteArray(digits + 1, '9').constData())) + 4;
        numbers = std::max(a.GutterWidth - fixed, needed);
    } else {
        debug += std::max(0, a.GutterWidth - fixed);
    }
    e->setMarginWidth(TSourceEditor::mgBookmarks, kBookmarkMarginWidth);
    e->setMarginWidth(TSourceEditor::mgDebug, debug);
    e->setMarginWidth(TSourceEditor::mgLineNumbers, numbers);
    e->setMarginWidth(TSourceEditor::mgModified, modified);
    e->setMarginWidth(TSourceEditor::mgFold, fold);
}

// ---------------------------------------------------------------------------
// Text

namespace {

// Whether the text holds no surrogate (and so is valid UTF-16): four code
// units at a time, a lane being a surrogate when its top five bits are
// 11011.
bool withoutSurrogates(QStringView text)
{
    const char16_t *units = text.utf16();
    const qsizetype n = text.size();
    quint64 zeroLanes = 0;
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 word;
        std::memcpy(&word, units + i, 8);
        // A lane of zero where a surrogate stands.
        const quint64 y = (word & 0xF800F800F800F800ULL) ^ 0xD800D800D800D800ULL;
        zeroLanes |= (y - 0x0001000100010001ULL) & ~y & 0x8000800080008000ULL;
    }
    for (; i < n; ++i)
        zeroLanes |= QChar::isSurrogate(units[i]);
    return zeroLanes == 0;
}

} // namespace

void TSourceEditorForm::SetText(const QString &text)
{
    // Remember where the marks are: setting the text drops them.
    QList<int> bookmarkLines;
    for (const TBookmarkMark &b : m_bookmarks)
        bookmarkLines.append(m_editor->markerLine(b.Handle));

    m_settingText = true;
    const bool wasReadOnly = m_editor->isReadOnly();
    m_editor->setReadOnly(false);
    SetWholeEditorText(m_editor, text);
    m_editor->setReadOnly(wasReadOnly);
    m_settingText = false;
    // The editor holds the text as given when it goes over to UTF-8 and
    // back unchanged (no lone surrogate is replaced).
    if (m_editor->isUtf8() && (withoutSurrogates(text) || text.isValidUtf16())) {
        m_givenText = text;
        // Kept for a text shown now, whose first paint comes; a document
        // opened out of sight leaves its text to the editor alone.
        QTimer::singleShot(0, this, [this] {
            if (!m_editor->isVisible())
                m_givenText.reset();
        });
    } else {
        m_givenText.reset();
    }

    for (int i = 0; i < m_bookmarks.size(); ++i)
        m_bookmarks[i].Handle = bookmarkLines.at(i) >= 0 ? m_editor->markerAdd(bookmarkLines.at(i), mkBookmark) : -1;
    for (auto it = m_breakpointHandles.begin(); it != m_breakpointHandles.end(); ++it)
        it.value() = it.key()->Line >= 1 ? m_editor->markerAdd(it.key()->Line - 1, mkTracker) : -1;
    // The fold levels and web links of the new text: those in view before
    // its first paint, the others after it.
    m_opening = true;
    m_prePaintDone = false;
    m_linkFirst = m_linkLast = -1;
    invalidateFoldLevels();
    schedulePrePaint();
    refreshDebugMarks();
    layoutGutter();
    updateSizePanel();
}

QString TSourceEditorForm::Text() const
{
    // The fold levels, the completion engine and the code explorer each
    // want the whole text after a change: they share one copy, kept until
    // the text changes or the events of this turn of the loop are done.
    if (!m_textSnapshot) {
        m_textSnapshot = m_givenText ? *m_givenText : WholeEditorText(m_editor);
        QTimer::singleShot(0, this, [this] { m_textSnapshot.reset(); });
    }
    return *m_textSnapshot;
}

void TSourceEditorForm::SetLineEnd(TLineEnd lineEnd)
{
    m_lineEnd = lineEnd;
    switch (lineEnd) {
    case TLineEnd::Lf: m_editor->setEolMode(QsciScintilla::EolUnix); break;
    case TLineEnd::Cr: m_editor->setEolMode(QsciScintilla::EolMac); break;
    case TLineEnd::CrLf: m_editor->setEolMode(QsciScintilla::EolWindows); break;
    }
}

void TSourceEditorForm::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    m_editor->setReadOnly(readOnly);
    updateInsertPanel();
}

bool TSourceEditorForm::IsReadOnly() const
{
    return m_editor->isReadOnly();
}

// ---------------------------------------------------------------------------
// Set-up

void TSourceEditorForm::UsePascalHighlighter()
{
    if (!m_pascal)
        m_pascal = new TPascalHighlighter(this);
    m_pascal->ApplyAppearance(m_appearance);
    m_editor->setLexer(m_pascal);
    // The fold regions are the editor's own, not the highlighter's.
    m_editor->SendScintilla(QsciScintilla::SCI_SETPROPERTY, "fold", "0");
    m_editor->setMarginsFont(gutterFont());
}

void TSourceEditorForm::UseLinkerScriptHighlighter()
{
    if (!m_linker)
        m_linker = new TLinkerScriptHighlighter(this);
    m_linker->ApplyAppearance(m_appearance);
    m_editor->setLexer(m_linker);
    m_editor->setMarginsFont(gutterFont());
}

void TSourceEditorForm::SetupFoldRegions()
{
    m_foldRegions = true;
    invalidateFoldLevels();
    layoutGutter();
}

void TSourceEditorForm::scheduleFoldLevels()
{
    if (!m_foldRegions || m_foldPending)
        return;
    m_foldPending = true;
    if (m_keyDepth > 0)
        return;
    QTimer::singleShot(0, this, [this] {
        // A key may have followed the change already.
        if (!m_foldPending)
            return;
        m_foldPending = false;
        updateFoldLevels();
    });
}

void TSourceEditorForm::endKey()
{
    if (--m_keyDepth > 0)
        return;
    if (m_foldPending) {
        m_foldPending = false;
        updateFoldLevels();
    }
    if (m_linkFirst >= 0) {
        const int first = m_linkFirst;
        const int last = m_linkLast;
        m_linkFirst = m_linkLast = -1;
        markLinks(first, last);
    }
}

namespace {

// Characters in UTF-8 text as the editor counts them: every byte but the
// continuation bytes.
qint64 utf8Characters(const char *text, int length)
{
    // Eight bytes at a time: a continuation byte has its top bit set and
    // the next one clear.
    qint64 continuations = 0;
    int i = 0;
    for (; i + 8 <= length; i += 8) {
        quint64 word;
        std::memcpy(&word, text + i, 8);
        // One bit per continuation byte, moved to the byte's bottom; the
        // multiplication adds the eight bytes up in the top one.
        const quint64 marks = (word & ~(word << 1) & 0x8080808080808080ULL) >> 7;
        continuations += qint64((marks * 0x0101010101010101ULL) >> 56);
    }
    for (; i < length; ++i)
        continuations += (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    return length - continuations;
}

} // namespace

void TSourceEditorForm::followChange(int position, int type, const char *text, int length, int linesAdded)
{
    Q_UNUSED(position);
    const bool inserted = type & QsciScintilla::SC_MOD_INSERTTEXT;
    if (!inserted && !(type & QsciScintilla::SC_MOD_DELETETEXT))
        return;
    m_givenText.reset();
    if (text)
        m_charCount += inserted ? utf8Characters(text, length) : -utf8Characters(text, length);
    else
        m_charCount = m_editor->SendScintilla(QsciScintilla::SCI_COUNTCHARACTERS, 0L,
                                              m_editor->SendScintilla(QsciScintilla::SCI_GETLENGTH));
    if (!m_foldStatesValid || !m_appearance.Folding)
        return;
    const int first = int(m_editor->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, long(position)));
    if (first >= m_foldStates.size()) {
        m_foldStatesValid = false;
        return;
    }
    // The lines after the first changed one shift; new lines are to be scanned.
    if (linesAdded > 0)
        m_foldStates.insertUnscanned(first + 1, linesAdded);
    else if (linesAdded < 0)
        m_foldStates.remove(first + 1, std::min<qsizetype>(-linesAdded, m_foldStates.size() - first - 1));
    if (m_foldDirtyFirst < 0) {
        m_foldDirtyFirst = first;
        m_foldDirtyLast = first + std::max(0, linesAdded);
    } else {
        if (m_foldDirtyLast > first)
            m_foldDirtyLast = std::max(first, m_foldDirtyLast + linesAdded);
        m_foldDirtyFirst = std::min(m_foldDirtyFirst, first);
        m_foldDirtyLast = std::max(m_foldDirtyLast, first + std::max(0, linesAdded));
    }
}

// The levels are set again in one pass, after what is being done now (a
// new text, new settings): the first paint does not wait for them.
void TSourceEditorForm::invalidateFoldLevels()
{
    m_foldStatesValid = false;
    // A new text has its whole pass after its first paint.
    if (!m_opening)
        scheduleFoldLevels();
}

void TSourceEditorForm::updateFoldLevels()
{
    if (!m_foldRegions || m_opening)
        return;
    QsciScintilla *e = m_editor;
    const int count = e->lines();
    if (!m_foldStatesValid || (m_appearance.Folding && m_foldStates.size() != count)) {
        rebuildFoldLevels();
        return;
    }
    if (!m_appearance.Folding || m_foldDirtyFirst < 0) {
        // Without folding every line keeps the base level new lines copy.
        m_foldDirtyFirst = -1;
        return;
    }
    int line = std::min(m_foldDirtyFirst, count - 1);
    const int last = m_foldDirtyLast;
    m_foldDirtyFirst = -1;
    TFoldLineState state = m_foldStates.at(line);
    for (;;) {
        // The line without its end, read in place.
        const long start = e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, long(line));
        const long length = e->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, long(line)) - start;
        const char *bytes = length > 0 ? reinterpret_cast<const char *>(e->SendScintilla(
                                             QsciScintilla::SCI_GETRANGEPOINTER, start, length))
                                       : nullptr;
        const TFoldLevel l = ScanFoldLine(QByteArrayView(bytes, bytes ? length : 0), state, m_foldCaseSensitive);
        const int level = (kFoldBase + l.Depth) | (l.Header ? QsciScintilla::SC_FOLDLEVELHEADERFLAG : 0);
        if (int(e->SendScintilla(QsciScintilla::SCI_GETFOLDLEVEL, long(line))) != level)
            e->SendScintilla(QsciScintilla::SCI_SETFOLDLEVEL, long(line), long(level));
        if (++line >= count)
            break;
        // The rest of the text begins as it did: its levels stand.
        if (line > last && m_foldStates.at(line) == state)
            break;
        m_foldStates.replace(line, state);
    }
}

void TSourceEditorForm::rebuildFoldLevels()
{
    m_foldDirtyFirst = -1;
    m_foldStatesValid = false;
    m_foldStates.clear();
    if (!m_foldRegions)
        return;
    QsciScintilla *e = m_editor;
    const int count = e->lines();
    if (!m_appearance.Folding) {
        for (int i = 0; i < count; ++i) {
            if (!e->SendScintilla(QsciScintilla::SCI_GETFOLDEXPANDED, long(i)))
                e->SendScintilla(QsciScintilla::SCI_SETFOLDEXPANDED, long(i), 1L);
            e->SendScintilla(QsciScintilla::SCI_SETFOLDLEVEL, long(i), long(kFoldBase));
        }
        e->SendScintilla(QsciScintilla::SCI_SHOWLINES, 0L, long(std::max(0, count - 1)));
        m_foldStatesValid = true;
        return;
    }
    // The end of the last line is the end of the text.
    const QList<TFoldLevel> levels =
        foldLevelsTo(e->SendScintilla(QsciScintilla::SCI_GETLENGTH), &m_foldStates);
    m_foldStatesValid = m_foldStates.size() == count;
    applyFoldLevels(levels, 0, count - 1);
}

void TSourceEditorForm::applyFoldLevels(const QList<TFoldLevel> &levels, int first, int last)
{
    QsciScintilla *e = m_editor;
    last = std::min(last, int(levels.size()) - 1);
    if (first > last)
        return;
    // While no line is hidden the component's own handling of a changed
    // level is not needed: for each new header it styles the text down to
    // that line and draws the view again, and it reports every line. Its
    // one effect, a new header shown expanded, is done here.
    const bool allShown = e->SendScintilla(QsciScintilla::SCI_GETALLLINESVISIBLE) != 0;
    const long automatic = e->SendScintilla(QsciScintilla::SCI_GETAUTOMATICFOLD);
    const long mask = e->SendScintilla(QsciScintilla::SCI_GETMODEVENTMASK);
    // The component asks for the whole view to be drawn again on each line:
    // held back here (the attribute alone: turning updates back on would
    // draw the view again whatever changed).
    QWidget *view = e->viewport();
    const bool held = view->testAttribute(Qt::WA_UpdatesDisabled);
    view->setAttribute(Qt::WA_UpdatesDisabled, true);
    // For each changed level the component works out where that line is
    // drawn, to draw the margin again from there down (the search of the
    // line's position is most of the cost of a level): with the margin's
    // fold highlight on it asks for the whole margin instead, at no cost
    // while updates are held. Nothing is drawn meanwhile; the program
    // draws no fold highlight, so it is turned off again.
    e->SendScintilla(QsciScintilla::SCI_MARKERENABLEHIGHLIGHT, 1L);
    if (allShown) {
        e->SendScintilla(QsciScintilla::SCI_SETAUTOMATICFOLD, 0L);
        e->SendScintilla(QsciScintilla::SCI_SETMODEVENTMASK,
                         mask & ~long(QsciScintilla::SC_MOD_CHANGEFOLD | QsciScintilla::SC_MOD_CHANGEMARKER));
    }
    // The lines whose levels changed, from first to last changed.
    int changedFirst = -1;
    int changedLast = -1;
    for (int i = first; i <= last; ++i) {
        const bool header = levels.at(i).Header;
        const int level = (kFoldBase + levels.at(i).Depth) | (header ? QsciScintilla::SC_FOLDLEVELHEADERFLAG : 0);
        const int old = int(e->SendScintilla(QsciScintilla::SCI_GETFOLDLEVEL, long(i)));
        if (old == level)
            continue;
        if (changedFirst < 0)
            changedFirst = i;
        changedLast = i;
        e->SendScintilla(QsciScintilla::SCI_SETFOLDLEVEL, long(i), long(level));
        if (allShown && header && !(old & QsciScintilla::SC_FOLDLEVELHEADERFLAG) &&
            !e->SendScintilla(QsciScintilla::SCI_GETFOLDEXPANDED, long(i)))
            e->SendScintilla(QsciScintilla::SCI_SETFOLDEXPANDED, long(i), 1L);
    }
    e->SendScintilla(QsciScintilla::SCI_MARKERENABLEHIGHLIGHT, 0L);
    if (allShown) {
        e->SendScintilla(QsciScintilla::SCI_SETMODEVENTMASK, mask);
        e->SendScintilla(QsciScintilla::SCI_SETAUTOMATICFOLD, automatic);
    }
    view->setAttribute(Qt::WA_UpdatesDisabled, held);
    // Drawn again when a changed line is in view (or the one above it,
    // whose box a level below decides); with hidden lines, whatever may
    // have been shown or hidden.
    const auto [inViewFirst, inViewLast] = linesInView();
    if (changedFirst >= 0 && (!allShown || inViewLast < 0 || (changedLast + 1 >= inViewFirst && changedFirst - 1 <= inViewLast)))
        view->update();
}

QList<TFoldLevel> TSourceEditorForm::foldLevelsTo(long end, TFoldLineStates *lineStarts) const
{
    // The component's own bytes (UTF-8, as the editor is set up), not a
    // copy of them.
    const char *bytes = end > 0 ? reinterpret_cast<const char *>(
                                      m_editor->SendScintilla(QsciScintilla::SCI_GETRANGEPOINTER, 0L, end))
                                : nullptr;
    return ComputeFoldLevels(QByteArrayView(bytes, bytes ? end : 0), m_foldCaseSensitive, lineStarts);
}

QPair<int, int> TSourceEditorForm::linesInView() const
{
    QsciScintilla *e = m_editor;
    const long firstShown = e->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE);
    long onScreen = e->SendScintilla(QsciScintilla::SCI_LINESONSCREEN);
    const int first = int(e->SendScintilla(QsciScintilla::SCI_DOCLINEFROMVISIBLE, firstShown));
    if (onScreen <= 0 || e->viewport()->height() <= 0)
        return {first, -1};
    // As many as the screen holds: the view may still grow before it is
    // painted (a layout not yet done, a window being maximized).
    const long lineHeight = e->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, long(first));
    if (lineHeight > 0 && e->screen())
        onScreen = std::max(onScreen, long(e->screen()->availableGeometry().height() / lineHeight));
    // A line partly shown at the bottom, and the one after it (its level
    // decides how the fold bar ends).
    const int last = int(e->SendScintilla(QsciScintilla::SCI_DOCLINEFROMVISIBLE, firstShown + onScreen + 1)) + 1;
    return {first, std::min(last, e->lines() - 1)};
}

// ---------------------------------------------------------------------------
// Opening

void TSourceEditorForm::schedulePrePaint()
{
    if (m_prePaintPosted || !m_opening)
        return;
    m_prePaintPosted = true;
    // After what puts the view in place (its layout, the restored caret and
    // top line), before the paint: the window's paint request comes last.
    QTimer::singleShot(0, this, [this] {
        m_prePaintPosted = false;
        prePaint();
    });
}

void TSourceEditorForm::prePaint()
{
    if (!m_opening || m_prePaintDone || !m_editor->isVisible())
        return;
    const auto [first, last] = linesInView();
    if (last < 0)
        return;
    m_prePaintDone = true;
    if (m_foldRegions && m_appearance.Folding)
        applyFoldLevels(foldLevelsTo(m_editor->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, long(last))),
                        first, last);
    markLinks(first, last);
}

void TSourceEditorForm::afterPaint()
{
    if (!m_opening)
        return;
    m_opening = false;
    m_prePaintDone = false;
    rebuildFoldLevels();
    markLinks(0, m_editor->lines() - 1);
    const auto queued = std::exchange(m_afterPaint, {});
    for (const auto &[context, fn] : queued)
        if (context)
            fn();
    // What is kept of the text from here on is the copies of those who
    // took it.
    m_givenText.reset();
}

void TSourceEditorForm::FinishOpening()
{
    afterPaint();
}

void TSourceEditorForm::AfterFirstPaint(QObject *context, std::function<void()> fn)
{
    if (m_opening) {
        m_afterPaint.append({QPointer<QObject>(context), std::move(fn)});
        return;
    }
    QTimer::singleShot(0, context, std::move(fn));
}

bool TSourceEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    // The mouse rests: the value hint of the name under it.
    if (event->type() == QEvent::ToolTip && m_editor && watched == m_editor->viewport()) {
        const auto *help = static_cast<QHelpEvent *>(event);
        if (hoverAt(help->pos(), help->globalPos()))
            return true;
    }
    if (m_opening && m_editor && watched == m_editor->viewport()) {
        if (event->type() == QEvent::Show) {
            schedulePrePaint();
        } else if (event->type() == QEvent::Paint) {
            // The rest once this paint is on the screen.
            QTimer::singleShot(0, this, [this] { afterPaint(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TSourceEditorForm::ApplyEditorAppearance(const core::TEditorAppearance &a)
{
    const QList<core::TEditorStyleLook> styles = m_appearance.Styles;
    m_appearance = a;
    if (a.Styles.isEmpty())
        m_appearance.Styles = styles;
    QsciScintilla *e = m_editor;

    const QColor paper = core::ThemeColor(a.Paper);
    e->setPaper(paper);
    if (m_pascal)
        m_pascal->ApplyAppearance(m_appearance);
    if (m_linker)
        m_linker->ApplyAppearance(m_appearance);

    // GENERAL
    if (a.CaretLineVisible)
        e->setCaretLineBackgroundColor(core::ThemeColor(a.CaretLineBackground));
    updateCaretLine();
    if (a.EdgeVisible && a.EdgeColumn > 0) {
        e->setEdgeMode(QsciScintilla::EdgeLine);
        e->setEdgeColumn(a.EdgeColumn);
        e->setEdgeColor(QColor(0xC0, 0xC0, 0xC0));
    } else {
        e->setEdgeMode(QsciScintilla::EdgeNone);
    }

    // CODE_FOLDING
    m_foldCaseSensitive = a.FoldCaseSensitive;
    e->setIndentationGuides(a.IndentationGuides);
    const QColor lines = core::ThemeColor(a.FoldMarginLinesColor).isValid() ? core::ThemeColor(a.FoldMarginLinesColor)
                                                                              : QColor(0x80, 0x80, 0x80);
    // Boxes filled white, outlined and joined in the bar's line colour.
    for (int m = int(QsciScintilla::SC_MARKNUM_FOLDEREND); m <= int(QsciScintilla::SC_MARKNUM_FOLDEROPEN); ++m) {
        e->SendScintilla(QsciScintilla::SCI_MARKERSETFORE, long(m), QColor(Qt::white));
        e->SendScintilla(QsciScintilla::SCI_MARKERSETBACK, long(m), lines);
    }
    e->SendScintilla(QsciScintilla::SCI_FOLDDISPLAYTEXTSETSTYLE,
                     long(a.CollapsedCodeHint ? QsciScintilla::SC_FOLDDISPLAYTEXT_BOXED
                                              : QsciScintilla::SC_FOLDDISPLAYTEXT_HIDDEN));
    const QColor hint = core::ThemeColor(a.FoldButtonColor);
    if (hint.isValid())
        e->SendScintilla(QsciScintilla::SCI_STYLESETFORE, long(QsciScintilla::STYLE_FOLDDISPLAYTEXT), hint);
    e->SendScintilla(QsciScintilla::SCI_STYLESETBACK, long(QsciScintilla::STYLE_FOLDDISPLAYTEXT), paper);
    invalidateFoldLevels();

    // GUTTER
    const QColor gutter = core::ThemeColor(a.GutterColor).isValid() ? core::ThemeColor(a.GutterColor) : QColor(Qt::white);
    const QColor gutterEnd = a.GutterGradient && core::ThemeColor(a.GutterGradientEndColor).isValid()
                                 ? core::ThemeColor(a.GutterGradientEndColor)
                                 : gutter;
    e->setMarginsBackgroundColor(gutter);
    // The gutter fades towards its right edge: the fold bar takes a colour
    // between the two ends of the gradient.
    const QColor foldBar((gutter.red() + gutterEnd.red()) / 2, (gutter.green() + gutterEnd.green()) / 2,
                         (gutter.blue() + gutterEnd.blue()) / 2);
    e->setFoldMarginColors(foldBar, foldBar);
    e->setMarginsFont(gutterFont());
    e->setMarginsForegroundColor(QColor(0x80, 0x80, 0x80));
    e->setMarginLineNumbers(TSourceEditor::mgLineNumbers, a.LineNumbers);
    layoutGutter();
}

void TSourceEditorForm::ApplyHighlightAppearance(const core::TEditorAppearance &a)
{
    m_appearance.Styles = a.Styles;
    if (m_pascal)
        m_pascal->ApplyAppearance(m_appearance);
}

void TSourceEditorForm::ShowModifiedLines(bool show)
{
    m_modifiedShown = show;
    layoutGutter();
}

void TSourceEditorForm::MarkLinesSaved()
{
    QsciScintilla *e = m_editor;
    int line = e->markerFindNext(0, 1 << mkModified);
    while (line >= 0) {
        e->markerDelete(line, mkModified);
        if (!(e->markersAtLine(line) & (1 << mkSaved)))
            e->markerAdd(line, mkSaved);
        line = e->markerFindNext(line + 1, 1 << mkModified);
    }
}

bool TSourceEditorForm::IsModified() const
{
    return m_unsaved || m_editor->isModified();
}

void TSourceEditorForm::MarkUnsaved()
{
    m_unsaved = true;
    onModificationChanged(true);
}

void TSourceEditorForm::MarkSaved()
{
    m_unsaved = false;
    m_editor->setModified(false);
    m_editor->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    MarkLinesSaved();
    onModificationChanged(false);
}

int TSourceEditorForm::LineModification(int line) const
{
    const unsigned markers = m_editor->markersAtLine(line - 1);
    if (markers & (1u << mkModified))
        return 1;
    if (markers & (1u << mkSaved))
        return 2;
    return 0;
}

void TSourceEditorForm::onModified(int position, int type, int, int linesAdded, int)
{
    if (m_settingText || !(type & (QsciScintilla::SC_MOD_INSERTTEXT | QsciScintilla::SC_MOD_DELETETEXT)))
        return;
    QsciScintilla *e = m_editor;
    const int first = int(e->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, long(position)));
    const int last = first + std::max(0, linesAdded);
    scheduleLinks(first, last);
    for (int l = first; l <= last && l < e->lines(); ++l) {
        const unsigned markers = e->markersAtLine(l);
        if (markers & (1u << mkSaved))
            e->markerDelete(l, mkSaved);
        if (!(markers & (1u << mkModified)))
            e->markerAdd(l, mkModified);
    }
}

// ---------------------------------------------------------------------------
// Debugger

void TSourceEditorForm::SetExecutionLine(int line)
{
    m_executionLine = line;
    // The debugger sets it at every stop and clears it when the program
    // runs on.
    forgetHoverValues();
    refreshDebugMarks();
}

void TSourceEditorForm::SetMarkedLine(int line)
{
    m_markedLine = line;
    refreshDebugMarks();
}

TDebugLineLook TSourceEditorForm::LineLook(int line) const
{
    const toolchain::TBreakPoint *bp = m_store ? m_store->FindBreakpoint(line, FileName) : nullptr;
    return DebugLineLook(line == m_executionLine && line > 0, line == m_markedLine && line > 0, bp);
}

void TSourceEditorForm::ToggleBreakpoint(int line)
{
    if (line < 1 || line > m_editor->lines() || !m_store) {
        m_editor->viewport()->update();
        return;
    }
    if (m_store->FindBreakpoint(line, FileName))
        m_store->DeleteBreakpoint(line, FileName);
    else
        m_store->AddBreakpoint(line, toolchain::IsCodeLine(line, Text(), FileName), FileName);
    refreshDebugMarks();
}

void TSourceEditorForm::trackBreakpoint(toolchain::TBreakPoint *bp)
{
    const int handle = bp->Line >= 1 && bp->Line <= m_editor->lines() ? m_editor->markerAdd(bp->Line - 1, mkTracker)
                                                                         : -1;
    m_breakpointHandles.insert(bp, handle);
}

void TSourceEditorForm::onBreakpointAdded(toolchain::TBreakPoint *bp)
{
    if (bp->FileName != FileName || FileName.isEmpty())
        return;
    trackBreakpoint(bp);
    refreshDebugMarks();
}

void TSourceEditorForm::onBreakpointRemoving(toolchain::TBreakPoint *bp)
{
    const auto it = m_breakpointHandles.find(bp);
    if (it == m_breakpointHandles.end())
        return;
    if (it.value() >= 0)
        m_editor->markerDeleteHandle(it.value());
    m_breakpointHandles.erase(it);
    // The store still holds it; draw without it.
    QTimer::singleShot(0, this, [this] { refreshDebugMarks(); });
}

void TSourceEditorForm::onBreakpointChanged(toolchain::TBreakPoint *bp)
{
    const auto it = m_breakpointHandles.find(bp);
    if (it == m_breakpointHandles.end()) {
        // A breakpoint moved to this file (or renamed with it).
        if (bp->FileName == FileName && !FileName.isEmpty()) {
            trackBreakpoint(bp);
            refreshDebugMarks();
        }
        return;
    }
    if (bp->FileName != FileName) {
        if (it.value() >= 0)
            m_editor->markerDeleteHandle(it.value());
        m_breakpointHandles.erase(it);
    } else if (it.value() < 0 || m_editor->markerLine(it.value()) + 1 != bp->Line) {
        if (it.value() >= 0)
            m_editor->markerDeleteHandle(it.value());
        it.value() = bp->Line >= 1 && bp->Line <= m_editor->lines() ? m_editor->markerAdd(bp->Line - 1, mkTracker) : -1;
    }
    refreshDebugMarks();
}

void TSourceEditorForm::followBreakpointLines()
{
    if (!m_store)
        return;
    // Copy the keys: SetLine signals back into this form.
    const auto handles = m_breakpointHandles;
    for (auto it = handles.cbegin(); it != handles.cend(); ++it) {
        if (it.value() < 0 || !m_store->Contains(it.key()))
            continue;
        const int line = m_editor->markerLine(it.value()) + 1;
        if (line >= 1 && line != it.key()->Line)
            m_store->SetLine(it.key(), line);
    }
}

void TSourceEditorForm::refreshDebugMarks()
{
    QsciScintilla *e = m_editor;
    // Only the marks drawn before go: taking a marker off every line, or a
    // colour off the whole text, is a walk over all of it.
    for (int handle : std::as_const(m_debugHandles))
        e->markerDeleteHandle(handle);
    m_debugHandles.clear();
    if (m_debugColours) {
        const long length = e->SendScintilla(QsciScintilla::SCI_GETLENGTH);
        for (int ind : {inWhite, inLime, inBlack}) {
            e->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, long(ind));
            e->SendScintilla(QsciScintilla::SCI_INDICATORCLEARRANGE, 0L, length);
        }
        m_debugColours = false;
    }

    QList<int> lines;
    if (m_store)
        for (const toolchain::TBreakPoint *bp : m_store->Breakpoints())
            if (bp->FileName == FileName && !FileName.isEmpty())
                lines.append(bp->Line);
    if (m_executionLine > 0)
        lines.append(m_executionLine);
    if (m_markedLine > 0)
        lines.append(m_markedLine);
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());

    const int count = e->lines();
    for (int line : lines) {
        if (line < 1 || line > count)
            continue;
        const TDebugLineLook look = LineLook(line);
        if (look.Image >= 0)
            m_debugHandles.append(e->markerAdd(line - 1, mkDebugImage + look.Image));
        int back = -1;
        switch (look.Background) {
        case 0xFF0000: back = mkBackRed; break;
        case 0x0000FF: back = mkBackBlue; break;
        case 0x808080: back = mkBackGray; break;
        case 0xC0C0C0: back = mkBackSilver; break;
        case MarkedLineColour: back = mkBackMarked; break;
        default: break;
        }
        if (back >= 0)
            m_debugHandles.append(e->markerAdd(line - 1, back));
        int fore = -1;
        switch (look.Foreground) {
        case 0xFFFFFF: fore = inWhite; break;
        case 0x00FF00: fore = inLime; break;
        case 0x000000: fore = inBlack; break;
        default: break;
        }
        if (fore >= 0) {
            const long start = e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, long(line - 1));
            const long end = e->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, long(line - 1));
            e->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, long(fore));
            e->SendScintilla(QsciScintilla::SCI_INDICATORFILLRANGE, start, end - start);
            m_debugColours = true;
        }
    }
    updateCaretLine();
    e->viewport()->update();
}

// ---------------------------------------------------------------------------
// Bookmarks

QList<TSourceEditorForm::TBookmark> TSourceEditorForm::Bookmarks() const
{
    QList<TBookmark> result;
    for (const TBookmarkMark &m : m_bookmarks) {
        TBookmark b;
        b.Line = m.Handle >= 0 ? m_editor->markerLine(m.Handle) + 1 : 0;
        b.Comment = m.Comment;
        b.ProjectGUID = m.ProjectGUID;
        b.Number = m.Number;
        b.Visible = m.Visible;
        result.append(b);
    }
    return result;
}

int TSourceEditorForm::AddBookmark(int line, const QString &comment, const QString &projectGUID)
{
    TBookmarkMark m;
    m.Handle = line >= 1 && line <= m_editor->lines() ? m_editor->markerAdd(line - 1, mkBookmark) : -1;
    m.Comment = comment;
    m.ProjectGUID = projectGUID;
    m.Number = int(m_bookmarks.size());
    m_bookmarks.append(m);
    return m.Number;
}

bool TSourceEditorForm::SetBookmark(int number, const QString &comment, int line)
{
    for (TBookmarkMark &m : m_bookmarks) {
        if (m.Number != number)
            continue;
        if (m.Handle >= 0)
            m_editor->markerDeleteHandle(m.Handle);
        m.Handle = line >= 1 && line <= m_editor->lines() ? m_editor->markerAdd(line - 1, mkBookmark) : -1;
        m.Comment = comment;
        return true;
    }
    return false;
}

bool TSourceEditorForm::DeleteBookmark(int number)
{
    for (int i = int(m_bookmarks.size()) - 1; i >= 0; --i) {
        if (m_bookmarks.at(i).Number != number)
            continue;
        if (m_bookmarks.at(i).Handle >= 0)
            m_editor->markerDeleteHandle(m_bookmarks.at(i).Handle);
        m_bookmarks.removeAt(i);
        return true;
    }
    return false;
}

void TSourceEditorForm::ClearBookmarks()
{
    m_editor->markerDeleteAll(mkBookmark);
    m_bookmarks.clear();
}

void TSourceEditorForm::RefreshBookmarkList()
{
    IBookmarkListView *view = BookmarkListView();
    if (!view)
        return;
    view->ClearBookmarkRows();
    for (int i = 0; i < m_bookmarks.size(); ++i) {
        TBookmarkMark &m = m_bookmarks[i];
        m.Number = i;
        const int line = m.Handle >= 0 ? m_editor->markerLine(m.Handle) + 1 : 0;
        view->AddBookmarkRow(line, m.Comment, i);
    }
}

// ---------------------------------------------------------------------------
// Stored editor state

void TSourceEditorForm::SaveUnitInfos(const QString &fileName)
{
    core::TIDEProjectGroup *group = core::ProjectGroup();
    if (!group)
        return;
    const core::TIDEProject *project = core::CurrentProject();
    const QString currentGUID = project ? project->GUID() : QString();
    core::TPascalUnitInfos *infos = group->GetUnitInfos(fileName);
    infos->FileName = fileName;
    infos->TopLine = m_editor->topLine();
    int line = 0;
    int index = 0;
    m_editor->getCursorPosition(&line, &index);
    infos->CaretX = index + 1;
    infos->CaretY = line + 1;
    infos->LineInfos.clear();
    for (TBookmarkMark &m : m_bookmarks) {
        if (m.ProjectGUID.isEmpty())
            m.ProjectGUID = currentGUID;
        const int at = m.Handle >= 0 ? m_editor->markerLine(m.Handle) + 1 : -1;
        infos->LineInfos.append(core::TLineInfo::CreateBookmark(at, m.ProjectGUID, m.Comment));
    }
    if (m_store) {
        for (const toolchain::TBreakPoint *bp : m_store->Breakpoints()) {
            if (!m_breakpointHandles.contains(const_cast<toolchain::TBreakPoint *>(bp)))
                continue;
            infos->LineInfos.append(core::TLineInfo::CreateBreakpoint(bp->Line, bp->Actions, bp->HitCount, bp->State,
                                                                      currentGUID, bp->Condition, bp->LogMessage));
        }
    }
}

void TSourceEditorForm::RestoreUnitInfos(const QString &fileName)
{
    const core::TIDEProjectGroup *group = core::ProjectGroup();
    const core::TPascalUnitInfos *infos = group ? group->FindUnitInfos(fileName) : nullptr;
    if (!infos)
        return;
    bool anyBookmark = false;
    for (const core::TLineInfo &info : infos->LineInfos) {
        if (info.Kind == core::TLineInfo::lkBreakpoint) {
            if (!m_store || m_store->FindBreakpoint(info.Line, FileName))
                continue;
            toolchain::TBreakPoint *bp = m_store->AddBreakpoint(info.Line, true, FileName);
            bp->State = quint8(std::clamp(info.Status, 0, 2));
            bp->Condition = info.Condition;
            bp->HitCount = info.HitCount;
            bp->Actions = quint8(info.Action & 0x07);
            bp->LogMessage = info.LogMessage;
            m_store->NotifyChanged(bp);
        } else {
            AddBookmark(info.Line, info.Comment, info.ProjectGUID);
            anyBookmark = true;
        }
    }
    const int lastLine = std::max(1, m_editor->lines());
    m_editor->setTopLine(std::clamp(infos->TopLine, 1, lastLine));
    const int caretLine = std::clamp(infos->CaretY, 1, lastLine) - 1;
    const int lineLength = int(m_editor->text(caretLine).size());
    m_editor->setCursorPosition(caretLine, std::clamp(infos->CaretX - 1, 0, std::max(0, lineLength)));
    if (!m_editor->isLineVisible(caretLine + 1))
        m_editor->ensureLineVisible(caretLine);
    m_editor->setTopLine(std::clamp(infos->TopLine, 1, lastLine));
    if (anyBookmark)
        RefreshBookmarkList();
    refreshDebugMarks();
}

// ---------------------------------------------------------------------------
// Status

// Only the active document's view is given the status panels.
bool TSourceEditorForm::isActiveView() const
{
    return !m_status.isNull();
}

void TSourceEditorForm::setPanel(int panel, const QString &text)
{
    if (isActiveView())
        m_status->setText(panel, text);
}

void TSourceEditorForm::updateSizePanel()
{
    setPanel(1, TextSizeText(m_charCount));
}

void TSourceEditorForm::updateCaretPanel()
{
    int line = 0;
    int index = 0;
    m_editor->getCursorPosition(&line, &index);
    setPanel(2, CaretPositionText(line + 1, index + 1));
}

void TSourceEditorForm::updateModifiedPanel()
{
    setPanel(3, IsModified() ? ModifiedText : QString());
}

void TSourceEditorForm::updateInsertPanel()
{
    setPanel(4, m_editor->isReadOnly() ? ReadOnlyText : m_editor->overwriteMode() ? OverwriteText : InsertText);
}

void TSourceEditorForm::RefreshStatus()
{
    updateCaretPanel();
    if (OnModifiedChange)
        OnModifiedChange(Document, IsModified());
    updateModifiedPanel();
    updateInsertPanel();
}

void TSourceEditorForm::EditorChange()
{
    textChanged(-1, 0);
}

void TSourceEditorForm::textChanged(int line, int linesAdded)
{
    if (m_settingText)
        return;
    followRuleInputs();
    updateSizePanel();
    followBreakpointLines();
    scheduleFoldLevels();
    // The editor repaints the lines a change touched. The debug marks are
    // drawn again only when the marked line goes or they may have moved: a
    // change of line count, a change on a marked line (its colours cover the
    // whole line) or a change nobody located.
    const bool marked = m_markedLine > 0;
    m_markedLine = -1;
    if (marked || debugMarksMove(line, linesAdded))
        refreshDebugMarks();
    emit EditorChanged();
}

bool TSourceEditorForm::debugMarksMove(int line, int linesAdded) const
{
    if (m_executionLine <= 0 && m_breakpointHandles.isEmpty())
        return false;
    if (line < 0 || linesAdded != 0 || line + 1 == m_executionLine)
        return true;
    return m_store && m_store->FindBreakpoint(line + 1, FileName);
}

void TSourceEditorForm::onCursorPositionChanged(int line, int)
{
    if (line != m_caretLine) {
        m_caretLine = line;
        RefreshBookmarkList();
        updateCaretLine();
    }
    updateCaretPanel();
}

void TSourceEditorForm::updateCaretLine()
{
    // The debugger's line colours win over the caret line's.
    int line = 0;
    int index = 0;
    m_editor->getCursorPosition(&line, &index);
    const bool visible = m_appearance.CaretLineVisible && LineLook(line + 1).Background < 0;
    if (bool(m_editor->SendScintilla(QsciScintilla::SCI_GETCARETLINEVISIBLE)) != visible)
        m_editor->setCaretLineVisible(visible);
}

void TSourceEditorForm::onModificationChanged(bool)
{
    // A text never saved stays modified when undo reaches its start.
    if (OnModifiedChange)
        OnModifiedChange(Document, IsModified());
    updateModifiedPanel();
    followRuleInputs();
}

void TSourceEditorForm::followRuleInputs()
{
    // The component sets its selection flag where it claims a selection and
    // where one is emptied by a caret move, a deletion or a paste, but a
    // character typed over a selection leaves the flag set: Cut and Copy
    // (and the selection's other readers) would go on seeing it. Told of the
    // change, it tells its followers, this one among them.
    const bool selected = !m_editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONEMPTY);
    if (selected != m_editor->hasSelectedText()) {
        emit m_editor->QSCN_SELCHANGED(selected);
        return;
    }
    const int inputs = int(m_editor->isUndoAvailable()) | int(m_editor->isRedoAvailable()) << 1 |
                       int(m_editor->hasSelectedText()) << 2 | int(IsModified()) << 3 |
                       int(m_editor->isReadOnly()) << 4;
    if (inputs != m_ruleInputs) {
        m_ruleInputs = inputs;
        platform::ui::TActionUpdater::stateChanged();
    }
}

void TSourceEditorForm::onMarginClicked(int margin, int line, Qt::KeyboardModifiers)
{
    if (margin == TSourceEditor::mgFold) {
        const int level = int(m_editor->SendScintilla(QsciScintilla::SCI_GETFOLDLEVEL, long(line)));
        if (level & QsciScintilla::SC_FOLDLEVELHEADERFLAG) {
            const bool expanded = m_editor->SendScintilla(QsciScintilla::SCI_GETFOLDEXPANDED, long(line)) != 0;
            m_editor->setLineFolded(line + 1, expanded);
        }
        return;
    }
    Q_UNUSED(line);
    // The line under the click, which may be below the text.
    ToggleBreakpoint(m_editor->lineAtPoint(m_editor->m_pressPos));
}

// ---------------------------------------------------------------------------
// Keys and mouse

QAction *TSourceEditorForm::programCommand(const QKeyEvent *event) const
{
    const int key = event->key();
    if (key == 0 || key == Qt::Key_unknown || key == Qt::Key_Control || key == Qt::Key_Shift ||
        key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr)
        return nullptr;
    const QKeySequence pressed(QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(key)));
    const auto find = [&pressed](const QList<QAction *> &actions) -> QAction * {
        for (QAction *a : actions)
            if (!a->isSeparator() && a->shortcuts().contains(pressed))
                return a;
        return nullptr;
    };
    // The main window's commands and tools (the form's own window when it
    // stands alone), then the tools of the editor's menu.
    if (QAction *a = find(window()->actions()))
        return a;
    // (not in an editor of another window, such as the options' preview).
    if (QMenu *menu = EditorMenus().EditorPopupMenu; menu && menu->parentWidget() &&
                                                     menu->parentWidget()->window() == window())
        return find(menu->actions());
    return nullptr;
}

bool TSourceEditorForm::handleKey(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier |
                                                             Qt::AltModifier | Qt::MetaModifier);
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    // A program shortcut that reaches the editor as a key: an editor-menu
    // command runs; a command that cannot run now does nothing, and the
    // component does not take the key either.
    if (QAction *command = programCommand(event)) {
        if (command->isEnabled())
            command->trigger();
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if ((mods & ~Qt::ShiftModifier) == Qt::NoModifier && !m_editor->isReadOnly() &&
            !m_editor->SendScintilla(QsciScintilla::SCI_AUTOCACTIVE) &&
            m_editor->SendScintilla(QsciScintilla::SCI_GETSELECTIONS) == 1) {
            InsertLineBreak();
            return true;
        }
        break;
    case Qt::Key_J:
        if (mods == Qt::ControlModifier && CodeAssistLists().AutoCompleteActive()) {
            ExecuteAutoComplete();
            return true;
        }
        break;
    case Qt::Key_F5: {
        int line = 0;
        int index = 0;
        m_editor->getCursorPosition(&line, &index);
        ToggleBreakpoint(line + 1);
        return true;
    }
    case Qt::Key_S:
        if (ctrl && !shift) {
            emit SaveRequested();
            return true;
        }
        break;
    case Qt::Key_Space:
        if (ctrl && !shift) {
            // Qt delivers the key and its character in one event: taking
            // the event drops the blank the key would type.
            SuppressNextKey = false;
            emit CompletionRequested();
            return true;
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
            JumpDeclaration();
            return true;
        }
        break;
    default:
        break;
    }
    // A Ctrl or Alt chord that neither the program nor the component's key
    // map takes types nothing (the component would insert its character).
    const QString typed = event->text();
    if ((mods & (Qt::ControlModifier | Qt::AltModifier)) && !typed.isEmpty() && typed.at(0).isPrint() &&
        !m_editor->standardCommands()->boundTo(QKeyCombination(mods, Qt::Key(event->key())).toCombined())) {
        event->accept();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Code assist and line breaks

namespace {

QString rangeText(QsciScintilla *e, long start, long end)
{
    if (end <= start)
        return QString();
    const auto *bytes = reinterpret_cast<const char *>(
        e->SendScintilla(QsciScintilla::SCI_GETRANGEPOINTER, start, end - start));
    return bytes ? QString::fromUtf8(bytes, end - start) : e->text(int(start), int(end));
}

QString lineEndText(QsciScintilla *e)
{
    switch (e->SendScintilla(QsciScintilla::SCI_GETEOLMODE)) {
    case QsciScintilla::SC_EOL_CR: return QStringLiteral("\r");
    case QsciScintilla::SC_EOL_LF: return QStringLiteral("\n");
    default: return QStringLiteral("\r\n");
    }
}

// The start of the word that ends at `pos` (letters, digits, '_' and
// whatever is past ASCII), looked for no further back than that many bytes:
// a longer run is no original or trigger, and gives an empty word.
constexpr long kLongestWord = 256;

long wordStart(QsciScintilla *e, long pos)
{
    const long from = std::max(0L, pos - kLongestWord - 1);
    const auto *bytes = reinterpret_cast<const unsigned char *>(
        e->SendScintilla(QsciScintilla::SCI_GETRANGEPOINTER, from, pos - from));
    if (!bytes)
        return pos;
    long start = pos;
    while (start > from) {
        const unsigned char b = bytes[start - 1 - from];
        if (!(b >= 0x80 || b == '_' || (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z')))
            break;
        --start;
    }
    return start == from && from > 0 ? pos : start;
}

// The word that ends at the caret, from its first letter, digit or '_'
// (the component counts every character past ASCII as a word's), and where
// it starts.
struct TWordBefore {
    long Start = 0;
    long End = 0;
    QString Text;
};

TWordBefore wordBeforeCaret(QsciScintilla *e)
{
    TWordBefore w;
    w.End = e->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    w.Start = wordStart(e, w.End);
    w.Text = rangeText(e, w.Start, w.End);
    int first = 0;
    while (first < w.Text.size() && !IsWordCharacter(w.Text.at(first)))
        ++first;
    if (first > 0) {
        w.Start += w.Text.left(first).toUtf8().size();
        w.Text = w.Text.mid(first);
    }
    return w;
}

} // namespace

TSourceEditorForm::TCorrection TSourceEditorForm::correctionBeforeCaret() const
{
    QsciScintilla *e = m_editor;
    const TCodeAssistLists &lists = CodeAssistLists();
    if (!lists.AutoCorrectActive() || e->isReadOnly() || !e->SendScintilla(QsciScintilla::SCI_GETSELECTIONEMPTY) ||
        e->SendScintilla(QsciScintilla::SCI_AUTOCACTIVE))
        return {};
    const TWordBefore word = wordBeforeCaret(e);
    TCorrection c;
    c.Replacement = lists.Correction(word.Text);
    if (c.Replacement.isEmpty())
        return {};
    c.Start = word.Start;
    c.End = word.End;
    c.Word = word.Text.toUtf8();
    return c;
}

TSourceEditorForm::TCorrection TSourceEditorForm::wordEndedBy(const QKeyEvent *event) const
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return {};
    const QString text = event->text();
    if (text.size() != 1)
        return {};
    const QChar c = text.at(0);
    if (c != QLatin1Char('\t') && (!c.isPrint() || IsWordCharacter(c)))
        return {};
    return correctionBeforeCaret();
}

void TSourceEditorForm::applyCorrection(const TCorrection &correction)
{
    if (correction.Replacement.isEmpty())
        return;
    QsciScintilla *e = m_editor;
    // Still the word typed, where it was.
    const long length = long(correction.Word.size());
    if (correction.End - correction.Start != length || correction.End > e->SendScintilla(QsciScintilla::SCI_GETLENGTH))
        return;
    const auto *bytes = reinterpret_cast<const char *>(
        e->SendScintilla(QsciScintilla::SCI_GETRANGEPOINTER, correction.Start, length));
    if (!bytes || QByteArray::fromRawData(bytes, length) != correction.Word)
        return;
    const QByteArray replacement = correction.Replacement.toUtf8();
    e->SendScintilla(QsciScintilla::SCI_BEGINUNDOACTION);
    e->SendScintilla(QsciScintilla::SCI_SETTARGETRANGE, correction.Start, correction.End);
    e->SendScintilla(QsciScintilla::SCI_REPLACETARGET, long(replacement.size()), replacement.constData());
    e->SendScintilla(QsciScintilla::SCI_ENDUNDOACTION);
}

void TSourceEditorForm::InsertLineBreak()
{
    QsciScintilla *e = m_editor;
    const TCorrection correction = correctionBeforeCaret();
    const long from = e->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
    const int line = int(e->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, from));
    const long lineStart = e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, long(line));
    // The line as it reads once its last word is corrected.
    QString before = rangeText(e, lineStart, from);
    if (!correction.Replacement.isEmpty())
        before = before.left(before.size() - QString::fromUtf8(correction.Word).size()) + correction.Replacement;
    long step = e->SendScintilla(QsciScintilla::SCI_GETINDENT);
    if (step <= 0)
        step = e->SendScintilla(QsciScintilla::SCI_GETTABWIDTH);
    const int indent = NewLineIndent(before, int(e->SendScintilla(QsciScintilla::SCI_GETLINEINDENTATION, long(line))),
                                     int(e->SendScintilla(QsciScintilla::SCI_GETCOLUMN, from)), int(step));
    const QByteArray text = (lineEndText(e) + QString(indent, QLatin1Char(' '))).toUtf8();
    e->SendScintilla(QsciScintilla::SCI_BEGINUNDOACTION);
    e->SendScintilla(QsciScintilla::SCI_REPLACESEL, text.constData());
    e->SendScintilla(QsciScintilla::SCI_ENDUNDOACTION);
    applyCorrection(correction);
}

void TSourceEditorForm::ExecuteAutoComplete()
{
    QsciScintilla *e = m_editor;
    const TCodeAssistLists &lists = CodeAssistLists();
    if (!lists.AutoCompleteActive() || e->isReadOnly())
        return;
    const QList<int> found = lists.CompletionsFor(wordBeforeCaret(e).Text);
    if (found.size() == 1) {
        insertCompletion(found.first());
        return;
    }
    if (found.isEmpty())
        return;
    // Several: the list of their triggers and comments.
    m_completionRows.clear();
    QStringList rows;
    for (int index : found) {
        const core::TAutoCompleteItem &item = lists.Completions().at(index);
        QString row = item.Trigger;
        if (!item.Comment.isEmpty())
            row += QStringLiteral("  ") + item.Comment;
        if (m_completionRows.contains(row))
            continue;
        m_completionRows.insert(row, index);
        rows << row;
    }
    e->SendScintilla(QsciScintilla::SCI_AUTOCSETORDER, long(QsciScintilla::SC_ORDER_CUSTOM));
    e->SendScintilla(QsciScintilla::SCI_AUTOCSETIGNORECASE, 1L);
    e->SendScintilla(QsciScintilla::SCI_AUTOCSETFILLUPS, "");
    e->SendScintilla(QsciScintilla::SCI_AUTOCSETMAXWIDTH, 0L);
    // A comment may hold the list's picture mark: none while the list is made.
    const long typeSeparator = e->SendScintilla(QsciScintilla::SCI_AUTOCGETTYPESEPARATOR);
    e->SendScintilla(QsciScintilla::SCI_AUTOCSETTYPESEPARATOR, 0x1FL);
    e->showUserList(kTemplateListId, rows);
    e->SendScintilla(QsciScintilla::SCI_AUTOCSETTYPESEPARATOR, typeSeparator);
}

void TSourceEditorForm::onUserListActivated(int id, const QString &text)
{
    if (id != kTemplateListId)
        return;
    const int index = m_completionRows.value(text, -1);
    m_completionRows.clear();
    insertCompletion(index);
}

void TSourceEditorForm::insertCompletion(int index)
{
    QsciScintilla *e = m_editor;
    const TCodeAssistLists &lists = CodeAssistLists();
    if (index < 0 || index >= lists.Completions().size() || e->isReadOnly())
        return;
    // The word before the caret gives way to the template.
    const TWordBefore word = wordBeforeCaret(e);
    const long start = word.Start;
    const TCompletionText completion =
        CompletionText(lists.Completions().at(index).Value,
                       int(e->SendScintilla(QsciScintilla::SCI_GETCOLUMN, start)), lineEndText(e));
    const QByteArray bytes = completion.Text.toUtf8();
    e->SendScintilla(QsciScintilla::SCI_BEGINUNDOACTION);
    e->SendScintilla(QsciScintilla::SCI_SETTARGETRANGE, start, word.End);
    e->SendScintilla(QsciScintilla::SCI_REPLACETARGET, long(bytes.size()), bytes.constData());
    e->SendScintilla(QsciScintilla::SCI_ENDUNDOACTION);
    e->SendScintilla(QsciScintilla::SCI_GOTOPOS, start + long(completion.Text.left(completion.Caret).toUtf8().size()));
}

void TSourceEditorForm::handleMousePress(QMouseEvent *)
{
    emit CancelProposals();
    if (m_markedLine != -1) {
        m_markedLine = -1;
        refreshDebugMarks();
    }
    clearHint();
}

bool TSourceEditorForm::handleContextMenu(QContextMenuEvent *event)
{
    const TEditorMenus &menus = EditorMenus();
    if (!menus.EditorPopupMenu)
        return false;
    QMenu *menu = menus.EditorPopupMenu;
    if (event->reason() == QContextMenuEvent::Mouse && event->pos().x() > 0 &&
        event->pos().x() < m_editor->gutterWidth() && m_store && menus.BreakpointPopupMenu) {
        const int line = m_editor->lineAtPoint(event->pos());
        if (toolchain::TBreakPoint *bp = m_store->FindBreakpoint(line, FileName)) {
            if (menus.BPActivationItem) {
                menus.BPActivationItem->setText(bp->State == toolchain::TBreakPoint::bsDisabled
                                                    ? QStringLiteral("Enable breakpoint")
                                                    : QStringLiteral("Disable breakpoint"));
                menus.BPActivationItem->setData(QVariant::fromValue<void *>(bp));
            }
            if (menus.BPPropertiesItem)
                menus.BPPropertiesItem->setData(QVariant::fromValue<void *>(bp));
            menu = menus.BreakpointPopupMenu;
        }
    }
    menu->exec(event->globalPos());
    return true;
}

void TSourceEditorForm::clearHint()
{
    m_hintText.clear();
}

void TSourceEditorForm::handleMouseMove(QMouseEvent *event)
{
    hoverAt(event->position().toPoint(), event->globalPosition().toPoint());
}

bool TSourceEditorForm::hoverAt(const QPoint &pos, const QPoint &globalPos)
{
    toolchain::IDebugSession *session = toolchain::DebugSession();
    if (!session || !session->InSession()) {
        m_hover = {};
        clearHint();
        return false;
    }
    const QString word = m_editor->wordAtPoint(pos).trimmed().toUpper();
    // A register of the device first, then a global variable, else any
    // other name gdb may know where the program stopped (a local variable
    // or parameter of the current routine).
    QString address;
    const auto find = [&word, &address](const auto &rows) {
        for (const auto &row : rows) {
            if (row.Name == word) {
                address = row.Address;
                return true;
            }
        }
        return false;
    };
    const bool known = !word.isEmpty() && (find(session->RegisterRows()) || find(session->GlobalVariables()));
    if (word.isEmpty() || (!known && !(word.front().isLetter() || word.front() == QLatin1Char('_')))) {
        m_hover = {};
        clearHint();
        QToolTip::hideText();
        return false;
    }
    if (m_hover.Word != word && !m_hintText.isEmpty()) {
        clearHint();
        QToolTip::hideText();
    }
    m_hover = {word, address, globalPos};
    if (word == LastHoverWord)
        return showValueHint();
    // gdb reads the value (only while the program is stopped: a request
    // would wait for the stop); the hint shows when its answer comes. An
    // answer to an earlier word, to an earlier stop, or to an editor that
    // is gone, is dropped.
    if (!session->ProgramStopped())
        return false;
    LastHoverWord = word;
    m_hoverValue.clear();
    const quint64 request = ++m_hoverRequest;
    QPointer<TSourceEditorForm> self(this);
    const auto answered = [self, request](const QString &value) {
        if (!self || self->m_hoverRequest != request)
            return;
        self->m_hoverValue = value;
        self->showValueHint();
    };
    if (known) {
        bool ok = false;
        const quint64 wanted = address.mid(2).toULongLong(&ok, 16);
        session->Request(QStringLiteral("x"), address, [answered, wanted, ok](const toolchain::TDebugAnswer &answer) {
            // gdb writes the address in its own way ("0x400" for "0x00000400").
            for (const toolchain::TMemoryAnswer &row : answer.Memory) {
                bool rowOk = false;
                if (ok && row.Address.mid(2).toULongLong(&rowOk, 16) == wanted && rowOk) {
                    answered(row.Value);
                    return;
                }
            }
            answered(QString());
        });
    } else {
        session->Request(QStringLiteral("printf"), toolchain::LocalVariableQuery(word),
                         [answered, word](const toolchain::TDebugAnswer &answer) {
                             // Its 32 bits as "x" shows a word.
                             for (const toolchain::TLocalAnswer &local : answer.Locals)
                                 if (local.Name.compare(word, Qt::CaseInsensitive) == 0) {
                                     answered(QStringLiteral("0x") + local.Hex.toLower().rightJustified(8, QLatin1Char('0')));
                                     return;
                                 }
                             answered(QString());
                         });
    }
    return false;
}

// The hint of the word under the mouse, once gdb told its value; shown
// again when it was hidden (the mouse rests on the word again).
bool TSourceEditorForm::showValueHint()
{
    if (m_hover.Word.isEmpty() || m_hover.Word != LastHoverWord || m_hoverValue.isEmpty())
        return false;
    m_hintText = m_hover.Word + QStringLiteral(" = ") + m_hoverValue;
    if (!QToolTip::isVisible() || QToolTip::text() != m_hintText)
        QToolTip::showText(m_hover.GlobalPos, m_hintText, m_editor);
    return true;
}

// A new stop (or none): the values asked for before are gdb's old ones.
void TSourceEditorForm::forgetHoverValues()
{
    LastHoverWord.clear();
    m_hoverValue.clear();
    ++m_hoverRequest;
    if (!m_hintText.isEmpty()) {
        clearHint();
        QToolTip::hideText();
    }
}

// ---------------------------------------------------------------------------
// Search and replace

TReplaceAnswer TSourceEditorForm::EditorReplaceText(const QString &searchText, const QString &replaceText, int start,
                                                    int end)
{
    Q_UNUSED(end);
    if (searchText == replaceText)
        return TReplaceAnswer::Skip;
    if (!g_confirmReplace)
        return TReplaceAnswer::Cancel;
    QsciScintilla *e = m_editor;
    const int x = int(e->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, long(start)));
    const int y = int(e->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, long(start)));
    const int line = int(e->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, long(start)));
    const int height = int(e->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, long(line)));
    const QPoint top = e->viewport()->mapToGlobal(QPoint(x, y));
    QWidget *main = window();
    const QRect area(main->mapToGlobal(QPoint(0, 0)), main->size());
    return g_confirmReplace(searchText, area, top.x(), top.y(), top.y() + height);
}

void TSourceEditorForm::ReplaceRanges(const QList<TTextEdit> &edits)
{
    if (edits.isEmpty())
        return;
    QsciScintilla *e = m_editor;
    const bool wasModified = e->isModified();
    {
        // One pass without the per-change handlers; they run once after.
        // Without change notifications too: each costs a walk over the
        // whole text inside the editor component (28 ms on 50,000 lines).
        const QSignalBlocker block(e);
        const long mask = e->SendScintilla(QsciScintilla::SCI_GETMODEVENTMASK);
        e->SendScintilla(QsciScintilla::SCI_SETMODEVENTMASK, 0L);
        e->SendScintilla(QsciScintilla::SCI_BEGINUNDOACTION);
        for (int i = int(edits.size()) - 1; i >= 0; --i) {
            const TTextEdit &t = edits.at(i);
            const QByteArray bytes = t.Text.toUtf8();
            // The size follows without the notifications.
            m_charCount += utf8Characters(bytes.constData(), int(bytes.size())) -
                           e->SendScintilla(QsciScintilla::SCI_COUNTCHARACTERS, long(t.Start), long(t.End));
            e->SendScintilla(QsciScintilla::SCI_SETTARGETRANGE, long(t.Start), long(t.End));
            e->SendScintilla(QsciScintilla::SCI_REPLACETARGET, long(bytes.size()), bytes.constData());
        }
        e->SendScintilla(QsciScintilla::SCI_ENDUNDOACTION);
        e->SendScintilla(QsciScintilla::SCI_SETMODEVENTMASK, mask);
        // No text-changed signal came either: the shared copy is old.
        m_textSnapshot.reset();
        m_givenText.reset();
        // The changed lines, where they are now.
        long delta = 0;
        int lastMarked = -1;
        for (const TTextEdit &t : edits) {
            const long length = long(codetools::Utf8Length(t.Text));
            const long start = t.Start + delta;
            const int first = int(e->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, start));
            const int last = int(e->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, start + length));
            for (int l = std::max(first, lastMarked + 1); l <= last; ++l) {
                const unsigned markers = e->markersAtLine(l);
                if (markers & (1u << mkSaved))
                    e->markerDelete(l, mkSaved);
                if (!(markers & (1u << mkModified)))
                    e->markerAdd(l, mkModified);
            }
            lastMarked = std::max(lastMarked, last);
            delta += length - (t.End - t.Start);
        }
    }
    // The component keeps its modified flag from the save-point
    // notifications, which the blocker held back: hand it the one it missed,
    // else the flag stays clear until the next save.
    const bool modified = e->SendScintilla(QsciScintilla::SCI_GETMODIFY) != 0;
    if (modified != wasModified) {
        if (modified)
            emit e->SCN_SAVEPOINTLEFT();
        else
            emit e->SCN_SAVEPOINTREACHED();
    }
    const int firstLine = int(e->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, long(edits.first().Start)));
    scheduleLinks(firstLine, e->lines() - 1);
    EditorChange();
}

QString TSourceEditorForm::LinkAt(int position) const
{
    QsciScintilla *e = m_editor;
    if (position < 0 || !e->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT, long(inLink), long(position)))
        return QString();
    const int start = int(e->SendScintilla(QsciScintilla::SCI_INDICATORSTART, long(inLink), long(position)));
    const int end = int(e->SendScintilla(QsciScintilla::SCI_INDICATOREND, long(inLink), long(position)));
    const QString address = e->text(start, end);
    return IsWebLink(address) ? address : QString();
}

void TSourceEditorForm::scheduleLinks(int startLine, int endLine)
{
    const bool pending = m_linkFirst >= 0;
    m_linkFirst = pending ? std::min(m_linkFirst, startLine) : startLine;
    m_linkLast = pending ? std::max(m_linkLast, endLine) : endLine;
    if (pending || m_keyDepth > 0)
        return;
    QTimer::singleShot(0, this, [this] {
        // A key may have followed the change already.
        if (m_linkFirst < 0)
            return;
        const int first = m_linkFirst;
        const int last = m_linkLast;
        m_linkFirst = m_linkLast = -1;
        markLinks(first, last);
    });
}

void TSourceEditorForm::markLinks(int startLine, int endLine)
{
    QsciScintilla *e = m_editor;
    const int count = e->lines();
    startLine = std::clamp(startLine, 0, std::max(0, count - 1));
    endLine = std::clamp(endLine, startLine, std::max(0, count - 1));
    const long start = e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, long(startLine));
    const long end = e->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, long(endLine));
    e->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, long(inLink));
    e->SendScintilla(QsciScintilla::SCI_INDICATORCLEARRANGE, start, end - start);
    if (end <= start)
        return;
    // A link begins with "http": the component's bytes are looked through
    // first, the text is made only where one may be.
    const auto *bytes = reinterpret_cast<const char *>(
        e->SendScintilla(QsciScintilla::SCI_GETRANGEPOINTER, start, end - start));
    if (bytes && QLatin1StringView(bytes, end - start).indexOf(QLatin1StringView("http"), 0, Qt::CaseInsensitive) < 0)
        return;
    const QString text = e->text(int(start), int(end));
    const codetools::TTextPositions positions(text);
    for (const TLinkSpan &link : FindWebLinks(text)) {
        const int from = positions.toUtf8(link.Start);
        const int to = positions.toUtf8(link.Start + link.Length);
        e->SendScintilla(QsciScintilla::SCI_INDICATORFILLRANGE, start + from, long(to - from));
    }
}

// ---------------------------------------------------------------------------

void TSourceEditorForm::JumpDeclaration()
{
    int line = 0;
    int index = 0;
    m_editor->getCursorPosition(&line, &index);
    const int target = FindDeclarationJump(SplitLines(Text()), line);
    if (target < 0)
        return;
    m_editor->setTopLine(target + 1);
    m_editor->setCursorPosition(target, index);
}

int TSourceEditorForm::LineCount() const
{
    const int lines = m_editor->lines();
    const long lastStart = m_editor->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, long(lines - 1));
    if (lines > 1 && lastStart == m_editor->SendScintilla(QsciScintilla::SCI_GETLENGTH))
        return lines - 1;
    return std::max(1, lines);
}

void TSourceEditorForm::GotoLine(int line)
{
    const int l = std::clamp(line, 1, LineCount()) - 1;
    m_editor->ensureLineVisible(l);
    m_editor->setCursorPosition(l, 0);
    m_editor->SendScintilla(QsciScintilla::SCI_SETEMPTYSELECTION,
                            m_editor->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, long(l)));
}

} // namespace velmora::shell
