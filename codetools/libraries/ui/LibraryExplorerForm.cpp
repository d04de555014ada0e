/*
 * Shows the device's libraries as a painted tree and keeps their check marks in step with the
 * project's list of used libraries. LoadLibraries creates the category nodes, then reads each
 * library file and adds its nodes through the view's Add methods, which remember the last library
 * and section so that routines land under them. Painting, hit testing and sizing share one layout,
 * rows(), computed afresh from the nodes' Visible and Expanded flags. Searching only changes those
 * flags and then calls Changed(). The project side reaches the form through two hooks that
 * ConnectToProjectCommands installs and removes.
 */
#include "codetools/libraries/ui/LibraryExplorerForm.h"

#include "core/settings/CodeAssistSettings.h"
#include "core/library/EmbeddedLibraryUnit.h"
#include "core/library/EmbeddedLibraryUtils.h"
#include "core/base/Log.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/project/ui/ProjectToolWindows.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <vector>

// Stands outside the namespace because Q_INIT_RESOURCE declares an external function, which would
// otherwise be looked up inside velmora::codetools::ui and fail to link.
static void initLibraryResources()
{
    Q_INIT_RESOURCE(library);
}

namespace velmora::codetools::ui {

namespace {

// Becomes null by itself when the form is destroyed; the form constructed last is the one it
// refers to.
QPointer<TLibraryExplorerForm> g_form;

const QColor kMaroon(128, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kSilver(192, 192, 192);
const QColor kGrey(128, 128, 128);

constexpr int kIndent = 20;
// Extra pixels below an expanded library that has a description: a 16-pixel line for the unit
// name, then the wrapped text.
constexpr int kDescriptionBlock = 60;
constexpr int kListGap = 5;
constexpr int kCheckSize = 15;
// Width of the strip at the right edge where a press toggles the check mark. It is wider than the
// 15-pixel box, so a near miss still counts.
constexpr int kCheckColumn = 25;

QFont pixelFont(int pixels)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    return font;
}

// Kind is 1 for a category, 2 for a subcategory, 3 for a library and 4 for a section. Routines are
// 5 (etStdFunc), 6 (etIntFunc) and 7 (etObjStdFunc), so a new non-routine kind must stay below 5.
bool isRoutine(const TVirtualTreeNode *node)
{
    return node->Kind >= 5;
}

bool startsWithIgnoringCase(const QString &text, const QString &prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// The ancestors are expanded as well as shown, because rows() does not descend into a hidden or
// collapsed node. Siblings keep their state, so callers hide the rest themselves.
void showWithAncestors(TVirtualTreeNode *node)
{
    node->Visible = true;
    for (TVirtualTreeNode *p = node->Parent(); p; p = p->Parent()) {
        p->Visible = true;
        p->Expanded = true;
    }
}

} // namespace

// ===========================================================================
// TLibraryTreeView

TLibraryTreeView::TLibraryTreeView(QWidget *parent) : QWidget(parent)
{
    // A function-local static runs this once per process, however many views are made, and before
    // the first pixmap is loaded from the resource below.
    static const bool resources = [] {
        initLibraryResources();
        return true;
    }();
    Q_UNUSED(resources);
    // Qt does not erase the background of an opaque widget, so paintEvent has to fill the whole
    // clip rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    m_plus.load(QStringLiteral(":/velmora/library/PLUSBMP.png"));
    m_minus.load(QStringLiteral(":/velmora/library/MINUSBMP.png"));
    m_point.load(QStringLiteral(":/velmora/library/POINT.png"));
    m_clickTimer = new QTimer(this);
    m_clickTimer->setSingleShot(true);
    m_clickTimer->setInterval(ClickInterval);
    // Presses further apart than ClickInterval do not add up: the count starts again from zero.
    connect(m_clickTimer, &QTimer::timeout, this, [this] { m_clickCount = 0; });
    Changed();
}

TLibraryTreeView::~TLibraryTreeView() = default;

void TLibraryTreeView::SetFunctionFont(const QFont &font)
{
    FunctionFont = font;
    Changed();
}

void TLibraryTreeView::SetInterruptFont(const QFont &font)
{
    InterruptFont = font;
    Changed();
}

void TLibraryTreeView::SetDescriptionFont(const QFont &font)
{
    DescriptionFont = font;
    Changed();
}

void TLibraryTreeView::SetBorderColor(const QColor &color)
{
    BorderColor = color;
    update();
}

// A category stores its own text as Category. Subcategories and libraries copy it from their
// parent, and the options menu finds the libraries of a category by it, at any depth.
TVirtualTreeNode *TLibraryTreeView::AddCategory(const QString &text)
{
    TVirtualTreeNode *node = m_tree.Items.AddChild(nullptr, text);
    node->Kind = 1;
    node->Height = 25;
    node->Category = text;
    m_lastCategory = node;
    Changed();
    return node;
}

TVirtualTreeNode *TLibraryTreeView::AddSubCategory(TVirtualTreeNode *parent, const QString &text)
{
    TVirtualTreeNode *node = m_tree.Items.AddChild(parent, text);
    node->Kind = 2;
    node->Height = 25;
    node->Category = parent ? parent->Category : QString();
    m_lastSubCategory = node;
    Changed();
    return node;
}

TVirtualTreeNode *TLibraryTreeView::AddLibrary(TVirtualTreeNode *parent, const QString &title,
                                               const QString &unitName, const QString &description)
{
    TVirtualTreeNode *node = m_tree.Items.AddChild(parent, title);
    node->Kind = 3;
    node->Height = 25;
    node->Description = description;
    node->UnitName = unitName;
    node->Category = parent ? parent->Category : QString();
    node->HasCheckBox = true;
    m_lastLibrary = node;
    // Forgetting the section keeps the routines of this library from being attached to a section
    // of the one before it.
    m_lastSection = nullptr;
    Changed();
    return node;
}

TVirtualTreeNode *TLibraryTreeView::AddSection(const QString &text)
{
    if (!m_lastLibrary)
        return nullptr;
    TVirtualTreeNode *node = m_tree.Items.AddChild(m_lastLibrary, text);
    node->Kind = 4;
    node->Height = 25;
    m_lastSection = node;
    Changed();
    return node;
}

// Works on remembered state: the library, and the section if wanted, must have been added just
// before. If inSection is set but no section exists, the routine goes directly under the library.
TVirtualTreeNode *TLibraryTreeView::AddRoutine(const QString &text, int kind, bool inSection,
                                               const QString &unitName)
{
    TVirtualTreeNode *parent = inSection && m_lastSection ? m_lastSection : m_lastLibrary;
    TVirtualTreeNode *node = m_tree.Items.AddChild(parent, text);
    node->Kind = std::uint8_t(kind);
    node->Height = 20;
    node->UnitName = unitName;
    m_lastRoutine = node;
    Changed();
    return node;
}

// Looks at start and the siblings after it, ignoring case, and does not go into children. A null
// start gives null, so the first child of an empty node can be passed as it is.
TVirtualTreeNode *TLibraryTreeView::FindNode(TVirtualTreeNode *start, const QString &text)
{
    for (TVirtualTreeNode *n = start; n; n = n->GetNextSibling())
        if (n->Text.compare(text, Qt::CaseInsensitive) == 0)
            return n;
    return nullptr;
}

void TLibraryTreeView::ClearTree()
{
    m_tree.Items.Clear();
    // The nodes are freed by now. A remembered pointer left over would make the next AddSection or
    // AddRoutine write into released memory.
    m_lastCategory = m_lastSubCategory = m_lastLibrary = m_lastSection = m_lastRoutine = nullptr;
    Changed();
}

void TLibraryTreeView::CollapseAll()
{
    for (TVirtualTreeNode *n : m_tree.Items)
        n->Expanded = false;
    Changed();
}

void TLibraryTreeView::ExpandAll()
{
    // AddRoutine sets no description, so kinds 5 and 6 normally end up collapsed here while
    // everything else opens.
    for (TVirtualTreeNode *n : m_tree.Items)
        n->Expanded = (n->Kind == 5 || n->Kind == 6) ? !n->Description.isEmpty() : true;
    Changed();
}

// Must follow every change to the tree or to the Visible and Expanded flags. The fixed height is
// what gives the surrounding scroll area its range, with 40 spare pixels below the last row; the
// comparison avoids a needless relayout.
void TLibraryTreeView::Changed()
{
    const int height = ContentHeight() + 40;
    if (height != this->height())
        setFixedHeight(height);
    update();
}

// Lays out the rows on view, top to bottom, with an explicit stack instead of recursion. Example:
// an expanded category takes 0 to 25, an expanded library with a description 25 to 110 (25 + 60),
// and its two routines start at 110 and 130. The second is the last, so 5 pixels follow it and the
// content ends at 155.
QList<TLibraryTreeView::TRow> TLibraryTreeView::rows() const
{
    QList<TRow> out;
    struct Frame {
        const TVirtualTreeNode::TNodeList *list;
        std::size_t next;
        int level;
    };
    std::vector<Frame> stack{{&m_tree.Items.Roots(), 0, 0}};
    int y = 0;
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.next >= f.list->size()) {
            stack.pop_back();
            continue;
        }
        const TVirtualTreeNode::TNodeList &list = *f.list;
        TVirtualTreeNode *node = list[f.next++].get();
        // A hidden node is skipped together with its subtree, even if something below it is marked
        // visible.
        if (!node->Visible)
            continue;
        TRow row{node, f.level, y, node->Height, 0, false};
        if (node->Kind == 3 && node->Expanded && !node->Description.isEmpty())
            row.extra = kDescriptionBlock;
        if (isRoutine(node)) {
            // Taken as last until a later visible sibling turns up; only the first of those
            // decides. Hidden siblings are passed over, so a filtered list still closes with its
            // gap.
            row.lastRoutine = true;
            for (std::size_t j = f.next; j < list.size(); ++j)
                if (list[j]->Visible) {
                    row.lastRoutine = !isRoutine(list[j].get());
                    break;
                }
        }
        y += row.height + row.extra + (row.lastRoutine ? kListGap : 0);
        // Copied out because the push_back below may move the stack's storage and leave f
        // dangling.
        const int level = f.level;
        out.append(row);
        if (node->Expanded && node->HasChildren())
            stack.push_back({&node->Children(), 0, level + 1}); // f is not used after this
    }
    return out;
}

int TLibraryTreeView::ContentHeight() const
{
    const QList<TRow> all = rows();
    if (all.isEmpty())
        return 0;
    const TRow &last = all.last();
    // Same sum as the step of y in rows(); the two must change together, or the widget height no
    // longer fits the rows.
    return last.top + last.height + last.extra + (last.lastRoutine ? kListGap : 0);
}

// Covers the description block and the gap as part of their row, with the bottom edge excluded, so
// neighbouring rows never both match. Below the last row the result is null.
TVirtualTreeNode *TLibraryTreeView::NodeAt(int y) const
{
    for (const TRow &r : rows())
        if (y >= r.top && y < r.top + r.height + r.extra + (r.lastRoutine ? kListGap : 0))
            return r.node;
    return nullptr;
}

// Only the title line, without the description block. A node that is hidden or under a collapsed
// parent has no row and gives an empty rectangle, which CheckBoxRect then passes on.
QRect TLibraryTreeView::RowRect(const TVirtualTreeNode *node) const
{
    for (const TRow &r : rows())
        if (r.node == node)
            return QRect(0, r.top, width(), r.height);
    return {};
}

QRect TLibraryTreeView::CheckBoxRect(const TVirtualTreeNode *node) const
{
    const QRect row = RowRect(node);
    if (row.isEmpty() || !node->HasCheckBox)
        return {};
    // In a view 300 wide, a 25-pixel row at top 50 has its box at x = 280 and y = 55. paintEvent
    // and mousePressEvent work out their own positions, so a change of place has to be made there
    // too.
    return QRect(width() - 5 - kCheckSize, row.top() + (row.height() - kCheckSize) / 2, kCheckSize, kCheckSize);
}

void TLibraryTreeView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect clip = event->rect();
    p.fillRect(clip, palette().color(QPalette::Window));
    const QList<TRow> all = rows();
    const int w = width();
    for (int i = 0; i < all.size(); ++i) {
        const TRow &r = all[i];
        // The gap is counted for each row, whether it has one or not; at worst a row just outside
        // the clip is painted too.
        const int blockBottom = r.top + r.height + r.extra + kListGap;
        if (blockBottom < clip.top() || r.top > clip.bottom())
            continue;
        const TVirtualTreeNode *n = r.node;
        // Text starts at 20 on level 0, 40 on level 1 and 60 on level 2; pictures and connector
        // lines are placed to the left of it.
        const int x = kIndent * r.level + kIndent;
        const QRect rowRect(0, r.top, w, r.height);
        const int middle = r.top + r.height / 2;
        if (isRoutine(n)) {
            // The connector to the parent's picture, with its tick.
            const int cx = x - kIndent - 10;
            p.setPen(kSilver);
            // The last routine's line stops at its tick, which closes the branch; the others run
            // through to the next row.
            p.drawLine(cx, r.top, cx, r.lastRoutine ? middle : r.top + r.height);
            p.drawLine(cx, middle, x - 4, middle);
            if (n->Kind == 5) {
                p.setFont(FunctionFont);
                p.setPen(Qt::blue);
            } else {
                p.setFont(InterruptFont);
                p.setPen(n->Kind == 7 ? kGreen : kMaroon);
            }
            p.drawText(QRect(x, r.top, w - x - 5, r.height), Qt::AlignVCenter | Qt::AlignLeft, n->Text);
            continue;
        }
        const bool hasPicture = n->HasChildren() || !n->Description.isEmpty();
        if (hasPicture) {
            const QPixmap &pic = n->Expanded ? m_minus : m_plus;
            const int px = x - 14;
            p.drawPixmap(px, middle - pic.height() / 2, pic);
            // The next row being deeper means that at least one child is really on view. An
            // expanded node whose children are all hidden gets no line.
            if (n->Expanded && i + 1 < all.size() && all[i + 1].level > r.level) {
                // A silver line from the picture down to the children.
                p.setPen(kSilver);
                p.drawLine(px + pic.width() / 2, middle + pic.height() / 2 + 1, px + pic.width() / 2,
                           r.top + r.height);
            }
        }
        p.setFont(font());
        p.setPen(Qt::black);
        const int textRight = n->HasCheckBox ? w - kCheckColumn - 5 : w - 5;
        p.drawText(QRect(x, r.top, textRight - x, r.height), Qt::AlignVCenter | Qt::AlignLeft, n->Text);
        if (n->HasCheckBox) {
            // One pixel less than kCheckSize, because drawRect with a one-pixel pen covers width +
            // 1 pixels. The border at the end of this method is adjusted for the same reason.
            const QRect box(w - 5 - kCheckSize, r.top + (r.height - kCheckSize) / 2, kCheckSize - 1,
                            kCheckSize - 1);
            p.setPen(kGrey);
            p.setBrush(Qt::white);
            p.drawRect(box);
            p.setBrush(Qt::NoBrush);
            if (n->Checked) {
                QPen tick(Qt::red, 2);
                p.setPen(tick);
                p.setRenderHint(QPainter::Antialiasing, true);
                p.drawPolyline(QPolygon({QPoint(box.left() + 3, box.top() + 7), QPoint(box.left() + 6, box.top() + 11),
                                         QPoint(box.right() - 2, box.top() + 3)}));
                p.setRenderHint(QPainter::Antialiasing, false);
            }
        }
        if (r.extra > 0) {
            const int top = r.top + r.height;
            p.drawPixmap(x, top + 4, m_point);
            p.setFont(font());
            p.setPen(Qt::black);
            p.drawText(QRect(x + m_point.width() + 5, top, w - x - 20, 16), Qt::AlignVCenter | Qt::AlignLeft,
                       n->UnitName);
            p.setFont(DescriptionFont);
            p.setPen(QColor(64, 64, 64));
            p.drawText(QRect(x, top + 18, w - x - 20, kDescriptionBlock - 20),
                       Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignTop | Qt::AlignLeft, n->Description);
        }
    }
    // Drawn after the rows so that none of them paints over the border.
    p.setPen(BorderColor);
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Counts presses itself to tell double clicks apart. The first press starts the timer; a second
// one while it still runs is a double click and resets both. QWidget's default double-click
// handler forwards to this method, so the second press arrives here as well.
void TLibraryTreeView::mousePressEvent(QMouseEvent *event)
{
    emit Pressed();
    ++m_clickCount;
    if (m_clickCount == 1)
        m_clickTimer->start();
    const bool doubleClick = m_clickCount >= 2 && m_clickTimer->isActive();
    if (doubleClick) {
        m_clickCount = 0;
        m_clickTimer->stop();
    }
    const QPoint pos = event->position().toPoint();
    for (const TRow &r : rows()) {
        // Only the title line reacts; a press on the description block or in the gap matches no
        // row.
        if (pos.y() < r.top || pos.y() >= r.top + r.height)
            continue;
        TVirtualTreeNode *n = r.node;
        if (isRoutine(n)) {
            // On level 2 the active area begins at x = 55, five pixels before the text, and ends
            // 45 pixels from the right edge. A single press on a routine does nothing more than
            // emit Pressed.
            const int left = kIndent * r.level + 15;
            if (doubleClick && pos.x() >= left && pos.x() <= width() - 45)
                emit FunctionDblClick(n->Text, n->UnitName);
        } else if (event->button() == Qt::LeftButton) {
            if (n->HasCheckBox && pos.x() >= width() - kCheckColumn) {
                // The mark is changed before the signal, so the receiver reads the new state from
                // the node.
                n->Checked = !n->Checked;
                update();
                emit CheckedChanged(n);
            } else {
                n->Expanded = !n->Expanded;
                Changed();
            }
        }
        break;
    }
}

// ===========================================================================
// TLibraryExplorerForm

const QStringList &TLibraryExplorerForm::Categories()
{
    // The root nodes are created in this order. The first element of a library's tree path is
    // compared with these texts, so rewording one sends the libraries that name it to the root
    // level.
    static const QStringList categories = {
        QStringLiteral("Standard Peripheral Libraries"), QStringLiteral("Extended Peripheral Libraries"),
        QStringLiteral("Display Driver Libraries"),      QStringLiteral("Communication Libraries"),
        QStringLiteral("Miscelaneous Libraries"),        QStringLiteral("Helper Routines Libraries"),
    };
    return categories;
}

TLibraryExplorerForm *LibraryExplorerForm()
{
    return g_form.data();
}

TLibraryExplorerForm::TLibraryExplorerForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LibraryExplorerForm"));
    setWindowTitle(QStringLiteral("Library Explorer"));
    setFocusPolicy(Qt::StrongFocus);
    g_form = this;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(2);
    m_options = new QToolButton(this);
    m_options->setObjectName(QStringLiteral("OptionsButton"));
    m_options->setText(QStringLiteral("Options..."));
    m_options->setToolTip(QStringLiteral("Options..."));
    m_options->setPopupMode(QToolButton::InstantPopup);
    m_options->setAutoRaise(true);
    m_menu = new QMenu(m_options);
    m_options->setMenu(m_menu);
    // Built anew at each opening, since the tree it lists may have been loaded or cleared in the
    // meantime.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { RebuildOptionsMenu(); });
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("RefreshButton"));
    m_refresh->setText(QStringLiteral("Refresh"));
    m_refresh->setToolTip(QStringLiteral("Refresh the view"));
    m_refresh->setAutoRaise(true);
    connect(m_refresh, &QToolButton::clicked, this, [this] { ResetFilter(); });
    m_filter = new QToolButton(this);
    m_filter->setObjectName(QStringLiteral("FilterButton"));
    m_filter->setText(QStringLiteral("Filter"));
    m_filter->setToolTip(QStringLiteral("Filter"));
    m_filter->setCheckable(true);
    m_filter->setAutoRaise(true);
    // toggled and textChanged also fire when code changes the button or the edit, which is why the
    // methods below block signals around such changes.
    connect(m_filter, &QToolButton::toggled, this, [this](bool down) { filterChanged(down); });
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("SearchEdit"));
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { searchChanged(text); });
    bar->addWidget(m_options);
    bar->addWidget(m_refresh);
    bar->addWidget(m_filter);
    bar->addWidget(m_search, 1);
    layout->addLayout(bar);

    m_box = new QScrollArea(this);
    m_box->setObjectName(QStringLiteral("LibraryBox"));
    // The view sets its own size: Changed() gives the height and eventFilter the width. A
    // resizable widget would be stretched by the scroll area instead.
    m_box->setWidgetResizable(false);
    m_box->setFrameShape(QFrame::NoFrame);
    m_box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_box->setFocusPolicy(Qt::StrongFocus);
    QPalette boxPalette = m_box->palette();
    boxPalette.setColor(QPalette::Window, Qt::white);
    m_box->setPalette(boxPalette);
    m_box->viewport()->setAutoFillBackground(true);
    m_box->viewport()->setPalette(boxPalette);
    m_view = new TLibraryTreeView;
    m_view->setObjectName(QStringLiteral("LibraryTreeView"));
    m_view->SetFunctionFont(pixelFont(13));
    m_view->SetInterruptFont(pixelFont(13));
    m_view->SetDescriptionFont(pixelFont(11));
    m_view->setFont(pixelFont(15));
    m_view->SetBorderColor(Qt::white);
    m_box->setWidget(m_view);
    m_box->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    layout->addWidget(m_box, 1);

    connect(m_view, &TLibraryTreeView::Pressed, this, [this] { setFocus(Qt::MouseFocusReason); });
    connect(m_view, &TLibraryTreeView::FunctionDblClick, this,
            [this](const QString &function, const QString &library) { emit ShowRoutineHelp(library, function); });
    connect(m_view, &TLibraryTreeView::CheckedChanged, this,
            [this](TVirtualTreeNode *node) { checkedChanged(node); });
    // The signal covers the whole application, so the widget is tested against this form and its
    // children. Focus moving between the search edit and the tree counts as staying inside; a null
    // widget counts as outside. The connection is kept for the destructor.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        auto inside = [this](QWidget *w) { return w && (w == this || isAncestorOf(w)); };
        if (inside(old) && !inside(now))
            deactivated();
    });
    setToolbarEnabled(false);
}

TLibraryExplorerForm::~TLibraryExplorerForm()
{
    // Qt itself would drop the connection only in ~QObject. Before that, ~QWidget deletes the
    // children, and a focus change then would call deactivated() on a form already partly
    // destroyed.
    disconnect(m_focusConnection);
}

void TLibraryExplorerForm::setToolbarEnabled(bool enabled)
{
    m_options->setEnabled(enabled);
    m_refresh->setEnabled(enabled);
    m_filter->setEnabled(enabled);
    m_search->setEnabled(enabled);
}

// Adds to whatever the tree holds and clears nothing, so ClearLibraries has to come between two
// loads or the categories appear twice. With a null project only the categories are made. The
// first file that fails ends the loading; libraries added before it stay.
void TLibraryExplorerForm::LoadLibraries(core::TIDEProject *project)
{
    m_project = project;
    for (const QString &category : Categories())
        m_view->AddCategory(category);
    // The toolbar works with what was added even when a file fails.
    struct TEnable {
        TLibraryExplorerForm *form;
        ~TEnable() { form->setToolbarEnabled(true); }
    } enable{this};
    if (!project)
        return;
    const QString device = project->Device();
    QList<core::TLibraryFile> files;
    try {
        files = core::DeviceLibraryFiles(device, 0);
    } catch (const core::EVelmoraException &e) {
        // Rethrown with the file name in front, so that the logged message tells which file could
        // not be read.
        throw core::EVelmoraException(core::LibraryIndexFileName() + QStringLiteral(": ") + e.message());
    }
    for (const core::TLibraryFile &file : files) {
        try {
            AddLibraryFile(file.FileName, device);
        } catch (const core::EVelmoraException &e) {
            throw core::EVelmoraException(file.FileName + QStringLiteral(": ") + e.message());
        }
    }
}

// Adds one library in three steps: find or make its place in the tree, add its node with the state
// the project holds for it, then add the routines for this device. LoadLibraries must have created
// the categories first.
void TLibraryExplorerForm::AddLibraryFile(const QString &fileName, const QString &deviceName)
{
    core::TEmbeddedLibrary library;
    library.LoadFromFile(fileName);
    // Without a unit name a library has no node, so its routines would land
    // under another library: it is left out whole.
    if (!library.IsPublished || library.UnitName.isEmpty())
        return;

    TVirtualTreeNode *parent = nullptr;
    if (!library.TreeRoot.isEmpty()) {
        const QStringList elements = core::CommaTextToList(library.TreeRoot, QLatin1Char('\\'));
        TVirtualTreeNode *category = nullptr;
        if (!elements.isEmpty())
            for (const auto &root : m_view->Tree().Items.Roots())
                if (root->Kind == 1 && root->Text.compare(elements.first(), Qt::CaseInsensitive) == 0) {
                    category = root.get();
                    break;
                }
        // A path whose first element names no category puts the library at
        // the root, as an empty path does.
        if (category) {
            TVirtualTreeNode *current = category;
            // Element 0 is the category. A path of category, A and B walks to A and then B, making
            // each subcategory that is not there yet, so later libraries with the same path share
            // the nodes. An empty element adds no level.
            for (qsizetype i = 1; i < elements.size(); ++i) {
                if (elements[i].isEmpty())
                    continue;
                TVirtualTreeNode *found = TLibraryTreeView::FindNode(current->GetFirstChild(), elements[i]);
                // A library may carry the same text as the subcategory that is looked for. Only
                // Kind 2 is accepted, and the search goes on behind any other match.
                while (found && found->Kind != 2)
                    found = TLibraryTreeView::FindNode(found->GetNextSibling(), elements[i]);
                current = found ? found : m_view->AddSubCategory(current, elements[i]);
            }
            parent = current;
        }
    }
    TVirtualTreeNode *node = m_view->AddLibrary(parent, library.Title, library.UnitName, library.Description);
    if (m_project)
        for (const core::TProjectLibrary &used : m_project->UsedLibraries())
            if (used.UnitName.compare(library.UnitName, Qt::CaseInsensitive) == 0) {
                // Set directly on the node, so CheckedChanged is not emitted and loading does not
                // mark the project as modified. The macro values stay on the node, so unticking
                // and ticking again brings them back.
                node->Checked = true;
                node->MacroValues = used.MacroValues;
                break;
            }

    // A library without elements for this device keeps its node but gets no routines.
    const core::TElements *elements = library.FindTargetElements(deviceName);
    if (!elements)
        return;
    QString section;
    for (const core::TElement &e : *elements) {
        // Sections follow runs of equal names: elements in the order A, A, B, A give three section
        // nodes. The section is made before the visibility test, so it appears even if all its
        // elements are hidden.
        if (e.SectionName != section) {
            section = e.SectionName;
            if (!section.isEmpty())
                m_view->AddSection(section);
        }
        if (!e.Visible)
            continue;
        const bool inSection = !section.isEmpty();
        switch (e.ElementType) {
        case core::etStdFunc:
            m_view->AddRoutine(e.Name, 5, inSection, library.UnitName);
            break;
        case core::etIntFunc:
            m_view->AddRoutine(e.Name, 6, inSection, library.UnitName);
            break;
        case core::etObjStdFunc:
            // Text for an Origin of X and a Name of Y is X.Y, and this whole text is also what
            // FunctionDblClick passes on.
            m_view->AddRoutine(e.Origin + QLatin1Char('.') + e.Name, 7, inSection, library.UnitName);
            break;
        default:
            break;
        }
    }
}

void TLibraryExplorerForm::ClearLibraries()
{
    // The project pointer is dropped along with the nodes, so a late check mark finds no project
    // to write to. The toolbar stays disabled until the next load.
    m_view->ClearTree();
    m_project = nullptr;
    deactivated(); // no filter left for the next tree
    setToolbarEnabled(false);
}

// Brings the project's list in line with the node's mark, matching on the unit name without regard
// to case. Nothing is written unless the loaded project is still the current one.
void TLibraryExplorerForm::checkedChanged(TVirtualTreeNode *node)
{
    core::TIDEProject *project = m_project;
    if (!project || project != core::CurrentProject())
        return;
    QList<core::TProjectLibrary> libraries = project->UsedLibraries();
    qsizetype at = -1;
    for (qsizetype i = 0; i < libraries.size(); ++i)
        if (libraries[i].UnitName.compare(node->UnitName, Qt::CaseInsensitive) == 0) {
            at = i;
            break;
        }
    if (node->Checked && at < 0) {
        core::TProjectLibrary entry;
        entry.UnitName = node->UnitName;
        entry.MacroValues = node->MacroValues;
        entry.HasMacroValues = !node->MacroValues.isEmpty();
        libraries.append(entry);
    } else if (!node->Checked && at >= 0) {
        libraries.removeAt(at);
    } else {
        // The list already agrees with the mark, so the project is not marked as modified.
        return;
    }
    project->SetUsedLibraries(libraries);
    // Without this the choice would be lost when the project closes.
    project->MarkModified();
}

void TLibraryExplorerForm::ResetFilter()
{
    setFocus(Qt::OtherFocusReason);
    {
        // Without the blockers, releasing the button and clearing the edit would each come back
        // here through filterChanged and searchChanged.
        const QSignalBlocker block(m_filter);
        m_filter->setChecked(false);
    }
    {
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    // Only visibility is restored. Nodes that a search has expanded stay expanded.
    for (TVirtualTreeNode *n : m_view->Tree().Items)
        n->Visible = true;
    m_view->Changed();
}

void TLibraryExplorerForm::filterChanged(bool down)
{
    if (!down) {
        ResetFilter();
        return;
    }
    // Pressing the button hides nothing yet; the filter takes effect with the text typed next.
    m_search->setFocus(Qt::OtherFocusReason);
}

void TLibraryExplorerForm::searchChanged(const QString &text)
{
    if (text.isEmpty()) {
        ResetFilter();
        return;
    }
    // Typing filters: the Filter button goes down with the first letter.
    if (!m_filter->isChecked()) {
        // Blocked so that filterChanged does not run in the middle of typing.
        const QSignalBlocker block(m_filter);
        m_filter->setChecked(true);
    }
    // Relies on parents being visited before their children: a library is hidden first and shown
    // again when one of its routines matches. Typing "ad" keeps a routine "ADC_Read" with its
    // library and category. Kind 7 takes no part in the match.
    for (TVirtualTreeNode *n : m_view->Tree().Items) {
        if ((n->Kind == 5 || n->Kind == 6) && startsWithIgnoringCase(n->Text, text))
            showWithAncestors(n);
        else
            n->Visible = false;
    }
    m_view->Changed();
}

// Narrows the tree to one library by the unit name its routines carry, not by their position under
// the node. Like searchChanged it needs the parent-first walk, so that the ancestors hidden
// earlier are shown again.
void TLibraryExplorerForm::ShowLibrary(TVirtualTreeNode *library)
{
    if (!library)
        return;
    const QString unitName = library->UnitName;
    for (TVirtualTreeNode *n : m_view->Tree().Items)
        n->Visible = true;
    for (TVirtualTreeNode *n : m_view->Tree().Items) {
        if ((n->Kind == 5 || n->Kind == 6) && n->UnitName == unitName)
            showWithAncestors(n);
        else
            n->Visible = false;
    }
    m_view->Changed();
}

void TLibraryExplorerForm::RebuildOptionsMenu()
{
    m_menu->clear();
    m_menu->addAction(QStringLiteral("Collapse sections"), this, [this] {
        // The filter goes first, so that collapsing or expanding is seen on the whole tree and not
        // on a filtered part.
        ResetFilter();
        m_view->CollapseAll();
    });
    m_menu->addAction(QStringLiteral("Uncollapse all"), this, [this] {
        ResetFilter();
        m_view->ExpandAll();
    });
    m_menu->addSeparator();
    QMenu *libraries = m_menu->addMenu(QStringLiteral("Libraries..."));
    for (const auto &root : m_view->Tree().Items.Roots()) {
        if (root->Kind != 1)
            continue;
        QMenu *category = libraries->addMenu(root->Text);
        // Walks the whole tree, not just the direct children, so libraries inside subcategories
        // are listed flat under their category. A library at the root has an empty Category and
        // gets no entry.
        for (TVirtualTreeNode *n : m_view->Tree().Items)
            if (n->Kind == 3 && n->Category == root->Text) {
                // The action keeps its node: two libraries may share a title.
                QPointer<TLibraryExplorerForm> self(this);
                category->addAction(n->Text, this, [self, n] {
                    if (self)
                        self->ShowLibrary(n);
                });
            }
    }
}

// Empties the filter controls when focus leaves the form or the tree is cleared. Signals are
// blocked, so ResetFilter does not run: focus is not pulled back, and the rows on view stay as
// they are.
void TLibraryExplorerForm::deactivated()
{
    {
        const QSignalBlocker block(m_filter);
        m_filter->setChecked(false);
    }
    {
        const QSignalBlocker block(m_search);
        m_search->clear();
    }
    m_view->update();
}

bool TLibraryExplorerForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && (watched == m_view || watched == m_box->viewport())) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const int delta = wheel->angleDelta().y();
        if (delta != 0) {
            // Qt reports 120 units for a usual wheel notch. 240 gives 2 notches and scrolls up 30
            // pixels; a fine movement of 40 would round to 0 and is raised to one notch, 15
            // pixels.
            const int notches = delta / 120 != 0 ? delta / 120 : (delta > 0 ? 1 : -1);
            QScrollBar *bar = m_box->verticalScrollBar();
            bar->setValue(bar->value() - 15 * notches);
        }
        // Handled here even without vertical movement, so the scroll area does not add its own
        // scrolling on top.
        return true;
    }
    // Keeps the view as wide as the viewport, which matters for the check boxes, as they are
    // placed from the right edge.
    if (watched == m_box->viewport() && event->type() == QEvent::Resize)
        m_view->setFixedWidth(m_box->viewport()->width());
    return QWidget::eventFilter(watched, event);
}

void TLibraryExplorerForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_box->setFocus(Qt::OtherFocusReason);
}

// ===========================================================================

void ConnectToProjectCommands(TLibraryExplorerForm *form)
{
    QPointer<TLibraryExplorerForm> w(form);
    core::TProjectToolWindows &entries = core::projectToolWindows();
    entries.LoadLibraryExplorer = [w](core::TIDEProject *project) {
        if (!w)
            return;
        // Exceptions derived from these two types end here as a log entry, so a broken library
        // file does not interrupt the caller that is opening the project.
        try {
            w->LoadLibraries(project);
        } catch (const core::EVelmoraException &e) {
            core::logWarning(e.message());
        } catch (const std::exception &e) {
            core::logWarning(QStringLiteral("Library Explorer: ") + QString::fromLocal8Bit(e.what()));
        }
    };
    entries.ClearLibraryExplorer = [w] {
        if (w)
            w->ClearLibraries();
    };
    QObject::connect(form, &QObject::destroyed, [] {
        core::TProjectToolWindows &e = core::projectToolWindows();
        e.LoadLibraryExplorer = {};
        e.ClearLibraryExplorer = {};
    });
}

} // namespace velmora::codetools::ui
