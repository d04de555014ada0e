// Every dialog and tool window of the program, opened as the program opens
// it at its default size on a 1366 x 768 screen: no title, tab, label,
// button text, group title, column header or list row is cut or elided, and
// every spin box shows its two buttons with their arrows; every entry of a
// drop-down list fits the closed box and the open list. A text is measured
// against the room its widget gives it, with the widget's own font; a
// window's title against the title bar openbox draws for it (its bold
// 8-point sans serif between the window icon and three buttons). With
// VELMORA_SHOTS_DIR set, each window is saved there as a PNG.

#include "codetools/libraries/ui/LibraryFunctionEditorForm.h"
#include "core/backup/ui/BackupProjectUnit.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/project/ui/IDEInputDialogUnit.h"
#include "core/base/Prompter.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/editing/BookmarkEditorUnit.h"
#include "shell/editing/SearchUnit.h"
#include "shell/services/AppOptionsUnit.h"
#include "shell/services/WindowCommands.h"
#include "shell/snippets/SnippetManagementUnit.h"
#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/breakpoints/ui/BreakpointPropertiesUnit.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "toolchain/debug/ui/DebugValueEditorUnit.h"
#include "toolchain/startup/ui/DevicePropertiesViewUtils.h"
#include "toolchain/startup/ui/QuickDeviceStartupConfigurationUnit.h"
#include "platform/InstallPaths.h"
#include "platform/ui/AutoHide.h"
#include "platform/ui/DockClient.h"
#include "platform/ui/WindowGeometry.h"
#include "shell/main/ApplicationContext.h"
#include "shell/main/DialogPrompter.h"
#include "shell/main/DockForms.h"
#include "shell/main/MainUnit.h"
#include "shell/main/Velmorix.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/support/Shots.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolchainTree.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStackedWidget>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>

using namespace velmora;
using namespace velmora::shell;

namespace {

// ---- The measures ----------------------------------------------------------

// The title bar of openbox's default theme (Clearlooks, layout NLIMC,
// "sans 8 bold", the title centred): the label is the frame's width less
// 52 pixels on either side (the icon on the left, iconify, maximise and
// close on the right, 4 pixels round each), and the text takes 9 pixels
// more (its padding and shadow): under Xvfb at 96 dpi "Value Editor" shows
// whole from 258 pixels on, "Template Wizard" from 286. The title is the one
// the window system gets.
int titleBarNeeds(const QString &title)
{
    return QFontMetrics(platform::ui::titleBarFont())
               .horizontalAdvance(platform::ui::windowSystemTitle(title)) +
           2 * 52 + 9;
}

// What a check found: one line per text that does not fit.
struct Findings
{
    QString window;
    QStringList lines;
    void add(const QWidget *w, const QString &what)
    {
        QString path;
        for (const QWidget *p = w; p && !p->isWindow(); p = p->parentWidget())
            if (!p->objectName().isEmpty()) {
                path = p->objectName();
                break;
            }
        lines << window + QStringLiteral(": ") + QLatin1String(w->metaObject()->className()) +
                     (path.isEmpty() ? QString() : QStringLiteral(" in ") + path) + QStringLiteral(": ") + what;
    }
};

QString plain(const QString &text)
{
    QString t = text;
    // A mnemonic's ampersand takes no room.
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return t;
}

// Shown on the window: visible, with room.
bool shown(const QWidget *w)
{
    return w->isVisible() && w->width() > 0 && w->height() > 0;
}

void checkLabel(QLabel *label, Findings &out)
{
    if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull())
        return;
    int needed = 0;
    if (Qt::mightBeRichText(label->text()) || label->textFormat() == Qt::RichText) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        doc.setHtml(label->text());
        needed = int(std::ceil(doc.idealWidth()));
    } else {
        const QFontMetrics fm(label->font());
        for (const QString &line : plain(label->text()).split(QLatin1Char('\n')))
            needed = std::max(needed, fm.horizontalAdvance(line));
    }
    const int room = label->contentsRect().width() - 2 * label->margin() - std::max(0, label->indent());
    if (needed > room)
        out.add(label, QStringLiteral("label \"%1\" needs %2 px, has %3").arg(label->text()).arg(needed).arg(room));
}

void checkButton(QAbstractButton *button, Findings &out)
{
    if (button->text().isEmpty() || qobject_cast<QToolButton *>(button))
        return;
    // Its size hint is the room the text and the indicator or frame take.
    const int needed = button->sizeHint().width();
    if (needed > button->width())
        out.add(button,
                QStringLiteral("button \"%1\" needs %2 px, has %3").arg(button->text()).arg(needed).arg(button->width()));
}

void checkGroupBox(QGroupBox *box, Findings &out)
{
    if (box->title().isEmpty())
        return;
    const int needed = QFontMetrics(box->font()).horizontalAdvance(plain(box->title())) + 16 +
                       (box->isCheckable() ? 20 : 0);
    if (needed > box->width())
        out.add(box, QStringLiteral("group \"%1\" needs %2 px, has %3").arg(box->title()).arg(needed).arg(box->width()));
}

// The size a tab asks for (what QTabBar lays its tabs out from).
struct TabSizes : QTabBar
{
    static QSize of(const QTabBar *bar, int i) { return static_cast<const TabSizes *>(bar)->tabSizeHint(i); }
};

void checkTabBar(QTabBar *bar, Findings &out)
{
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QRect tab = bar->tabRect(i);
        const int needed = TabSizes::of(bar, i).width();
        if (tab.width() < needed || !bar->rect().contains(tab))
            out.add(bar, QStringLiteral("tab \"%1\" needs %2 px, shows %3 of %4")
                             .arg(bar->tabText(i))
                             .arg(needed)
                             .arg(bar->rect().intersected(tab).width())
                             .arg(tab.width()));
    }
}

void checkHeader(QHeaderView *header, Findings &out)
{
    if (header->orientation() != Qt::Horizontal || !shown(header))
        return;
    QAbstractItemModel *model = header->model();
    if (!model)
        return;
    const QFontMetrics fm(header->font());
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i))
            continue;
        const QString text = model->headerData(i, Qt::Horizontal).toString();
        if (text.isEmpty())
            continue;
        const int needed = fm.horizontalAdvance(text) + 2 * margin;
        if (needed > header->sectionSize(i))
            out.add(header, QStringLiteral("column \"%1\" needs %2 px, has %3").arg(text).arg(needed).arg(header->sectionSize(i)));
    }
}

// The rows the view shows: each cell's text within its cell.
void checkItemView(QAbstractItemView *view, Findings &out)
{
    QAbstractItemModel *model = view->model();
    if (!model || !shown(view->viewport()))
        return;
    if (auto *list = qobject_cast<QListView *>(view); list && list->viewMode() == QListView::IconMode)
        return;
    const QRect area = view->viewport()->rect();
    int looked = 0;
    std::function<void(const QModelIndex &)> rows = [&](const QModelIndex &parent) {
        for (int r = 0; r < model->rowCount(parent) && looked < 400; ++r) {
            for (int c = 0; c < model->columnCount(parent); ++c) {
                const QModelIndex index = model->index(r, c, parent);
                const QRect cell = view->visualRect(index);
                if (cell.isEmpty() || cell.bottom() < area.top() || cell.top() > area.bottom())
                    continue;
                ++looked;
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.isEmpty())
                    continue;
                QStyleOptionViewItem option;
                option.initFrom(view->viewport());
                option.font = view->font();
                option.rect = cell;
                option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
                option.features = QStyleOptionViewItem::HasDisplay;
                const int needed = view->itemDelegateForIndex(index)->sizeHint(option, index).width();
                // A view that scrolls sideways shows the whole cell.
                const bool clipped = view->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff &&
                                     cell.right() > area.right();
                if (needed > cell.width() || clipped)
                    out.add(view, QStringLiteral("row \"%1\" needs %2 px, has %3%4")
                                      .arg(text)
                                      .arg(needed)
                                      .arg(cell.width())
                                      .arg(clipped ? QStringLiteral(", cut by the view") : QString()));
            }
            if (auto *tree = qobject_cast<QTreeView *>(view); tree && tree->isExpanded(model->index(r, 0, parent)))
                rows(model->index(r, 0, parent));
        }
    };
    rows(view->rootIndex());
}

// The spin box's two buttons, each with an arrow drawn in it.
void checkSpinBox(QAbstractSpinBox *spin, Findings &out)
{
    if (spin->buttonSymbols() == QAbstractSpinBox::NoButtons) {
        out.add(spin, QStringLiteral("spin box without buttons"));
        return;
    }
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = spin->buttonSymbols();
    option.frame = spin->hasFrame();
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QImage image = spin->grab().toImage();
    for (const auto &[control, name] : {std::pair{QStyle::SC_SpinBoxUp, "up"}, std::pair{QStyle::SC_SpinBoxDown, "down"}}) {
        const QRect button = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, control, spin);
        if (button.width() < 8 || button.height() < 4 || !spin->rect().contains(button)) {
            out.add(spin, QStringLiteral("spin box %1 button %2x%3").arg(QLatin1String(name)).arg(button.width()).arg(button.height()));
            continue;
        }
        // The arrow (black, or grey when it cannot step): inside the button,
        // off its edges, grey pixels well darker than the button's face
        // (whatever its colour) forming a triangle: rows of ink widening
        // towards the button's far side.
        const QRect inner = button.adjusted(2, 1, -2, -1);
        auto pixel = [&](int x, int y) {
            return QColor(image.pixel(x * image.width() / spin->width(), y * image.height() / spin->height()));
        };
        int face = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x)
                face = std::max(face, pixel(x, y).lightness());
        QList<int> rows;
        for (int y = inner.top(); y <= inner.bottom(); ++y) {
            int ink = 0;
            for (int x = inner.left(); x <= inner.right(); ++x) {
                const QColor c = pixel(x, y);
                ink += c.lightness() < face - 45 && c.hslSaturation() < 60;
            }
            if (ink > 0)
                rows << ink;
        }
        if (control == QStyle::SC_SpinBoxDown)
            std::reverse(rows.begin(), rows.end());
        bool triangle = rows.size() >= 3 && rows.last() > rows.first() && rows.last() < inner.width() - 2;
        for (int i = 1; triangle && i < rows.size(); ++i)
            triangle = rows[i] >= rows[i - 1];
        if (!triangle)
            out.add(spin, QStringLiteral("spin box %1 button shows no arrow").arg(QLatin1String(name)));
    }
}

// The rightmost column of a list's row that the row's delegate draws ink
// in, the row drawn `width` pixels wide on the list's own background.
int inkRight(QAbstractItemView *view, const QModelIndex &index, int width)
{
    QStyleOptionViewItem option;
    option.initFrom(view->viewport());
    option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    option.font = view->font();
    option.rect = QRect(0, 0, width, std::max(16, view->visualRect(index).height()));
    option.features = QStyleOptionViewItem::HasDisplay;
    QImage image(option.rect.size(), QImage::Format_RGB32);
    image.fill(view->viewport()->palette().color(QPalette::Base));
    {
        QPainter painter(&image);
        view->itemDelegateForIndex(index)->paint(&painter, option, index);
    }
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (std::abs(QColor(image.pixel(x, y)).lightness() - QColor(image.pixel(image.width() - 1, y)).lightness()) > 60)
                return x;
    return -1;
}

// The rightmost column of a closed box's field that its entry's text draws
// ink in, the box drawn `width` pixels wide.
int inkRight(QComboBox *combo, int entry, int width)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.rect.setWidth(width);
    option.editable = false;
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    option.currentText = combo->itemText(entry);
    option.currentIcon = combo->itemIcon(entry);
    option.iconSize = combo->iconSize();
    QImage image(option.rect.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // As the box paints itself: a painter on a widget starts with its font.
        QPainter painter(&image);
        painter.setFont(combo->font());
        combo->style()->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, combo);
    }
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (QColor(image.pixel(x, y)).lightness() < 195)
                return x;
    return -1;
}

// Every entry of a drop-down list, in the closed box (the field its text
// is drawn in, beside the arrow: drawn as wide as the box and much wider,
// an entry the box cuts draws further in the wide one) and in the list it
// drops down.
void checkComboBox(QComboBox *combo, Findings &out)
{
    // The folder a file dialog looks in is a path of any length.
    if (combo->objectName() == QLatin1String("lookInCombo"))
        return;
    for (int i = 0; i < combo->count(); ++i)
        if (inkRight(combo, i, combo->width() + 400) > inkRight(combo, i, combo->width()))
            out.add(combo, QStringLiteral("entry \"%1\" is cut in the box, %2 px wide")
                               .arg(combo->itemText(i))
                               .arg(combo->width()));
    if (combo->count() == 0 || !combo->isEnabled())
        return;
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    test::waitUntil([&] { return view->isVisible(); }, 1000);
    QCoreApplication::processEvents();
    const int room = view->viewport()->width();
    for (int i = 0; i < combo->count(); ++i) {
        // A row drawn as wide as the list and drawn much wider: a row the
        // list cuts or elides draws further in the wide one.
        const QModelIndex index = view->model()->index(i, combo->modelColumn(), view->rootIndex());
        if (inkRight(view, index, room + 400) > inkRight(view, index, room))
            out.add(combo, QStringLiteral("entry \"%1\" is cut in the open list, %2 px wide")
                               .arg(combo->itemText(i))
                               .arg(room));
    }
    combo->hidePopup();
    QCoreApplication::processEvents();
}

void checkWidgets(QWidget *root, Findings &out);

// A list of start-up fields opens a row's editor when the row is chosen:
// each row in turn, as the user would click through them.
void checkFieldEditors(toolchain::ui::TFieldRowView *rows, Findings &out)
{
    const QModelIndex current = rows->currentIndex();
    for (toolchain::ui::TListSubItem *item : rows->rowModel()->subItems()) {
        const QModelIndex index = rows->rowModel()->indexOf(item);
        if (!index.isValid() || !(rows->model()->flags(index) & Qt::ItemIsEnabled))
            continue;
        rows->setCurrentIndex(index);
        QCoreApplication::processEvents();
        if (auto *combo = qobject_cast<QComboBox *>(rows->editorOf(item)); combo && shown(combo))
            checkComboBox(combo, out);
    }
    rows->setCurrentIndex(current);
    QCoreApplication::processEvents();
}

// Each page of a tab widget in turn, as the user would click through them.
void checkTabPages(QTabWidget *tabs, Findings &out)
{
    const int current = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabEnabled(i) || !tabs->isTabVisible(i))
            continue;
        tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
        checkWidgets(tabs->widget(i), out);
    }
    tabs->setCurrentIndex(current);
    QCoreApplication::processEvents();
}

void checkWidgets(QWidget *root, Findings &out)
{
    std::set<QWidget *> inTabs;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root); // a tab's page may be the view itself
    for (QWidget *w : all) {
        if (!shown(w) || inTabs.count(w) || (w->isWindow() && w != root))
            continue;
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            checkTabBar(tabs->tabBar(), out);
            checkTabPages(tabs, out);
            for (QWidget *inside : tabs->findChildren<QWidget *>())
                inTabs.insert(inside);
            continue;
        }
        if (auto *label = qobject_cast<QLabel *>(w))
            checkLabel(label, out);
        else if (auto *bar = qobject_cast<QTabBar *>(w))
            checkTabBar(bar, out);
        else if (auto *header = qobject_cast<QHeaderView *>(w))
            checkHeader(header, out);
        else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            checkItemView(view, out);
            if (auto *rows = qobject_cast<toolchain::ui::TFieldRowView *>(view))
                checkFieldEditors(rows, out);
        } else if (auto *combo = qobject_cast<QComboBox *>(w))
            checkComboBox(combo, out);
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(w))
            checkSpinBox(spin, out);
        else if (auto *box = qobject_cast<QGroupBox *>(w))
            checkGroupBox(box, out);
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            checkButton(button, out);
    }
}

void checkWindow(QWidget *window, const QString &name, QStringList &lines)
{
    Findings out{name, {}};
    QCoreApplication::processEvents();
    if (window->isWindow() && !(window->windowFlags() & Qt::FramelessWindowHint) &&
        !qobject_cast<QMainWindow *>(window)) {
        const int needed = titleBarNeeds(window->windowTitle());
        if (window->width() < needed)
            out.lines << name + QStringLiteral(": title \"%1\" needs %2 px, the window is %3")
                                    .arg(window->windowTitle())
                                    .arg(needed)
                                    .arg(window->width());
    }
    checkWidgets(window, out);
    QString shot = name.toLower();
    shot.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    test::saveShot(*window, (QStringLiteral("fit-") + shot + QStringLiteral(".png")).toLatin1().constData());
    lines += out.lines;
}

// ---- Opening the windows ---------------------------------------------------

// Runs `open`; the first top-level window it shows that was not there
// before is checked once shown, then closed (rejected when a dialog).
void checkWhatOpens(const QString &name, const std::function<void()> &open, QStringList &lines)
{
    const QList<QWidget *> before = QApplication::topLevelWidgets();
    bool found = false;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (found)
            return;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (before.contains(w) || !w->isVisible() || w->windowType() == Qt::Popup ||
                w->windowType() == Qt::ToolTip)
                continue;
            found = true;
            timer.stop();
            test::waitExposed(w);
            checkWindow(w, name, lines);
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
            else
                w->close();
            return;
        }
    });
    timer.start();
    open();
    test::waitUntil([&] { return found; }, 3000);
    timer.stop();
    if (!found)
        lines << name + QStringLiteral(": no window opened");
}

// The program folder: the installation tree's data linked, its settings and
// help copied, and a plug-in file for the plug-in dialog to list.
class ProgramFolder : public test::ToolchainTree
{
public:
    ProgramFolder()
    {
        copyFromTree({"Help.hlp", "EditorSettings.xml", "Tools.xml", "CodeAssist.xml"});
        QDir().mkpath(file(QStringLiteral("User/Plugins")));
        test::writeFile(file(QStringLiteral("User/Plugins/Sample.so")), QByteArray(40000, 'x'));
    }
    QString file(const QString &name) const { return root() + name; }
};

class WindowTextsFit : public ::testing::Test
{
protected:
    ProgramFolder folder;
    std::unique_ptr<TApplicationContext> context = std::make_unique<TApplicationContext>();
    std::unique_ptr<TMainForm> form;

    void SetUp() override
    {
        QGuiApplication::setApplicationDisplayName(ApplicationTitle);
        platform::ui::TAutoHideManager::setSlideDuration(0);
        form = std::make_unique<TMainForm>();
        form->FormShow();
        form->show();
        ASSERT_TRUE(test::waitExposed(form.get()));
    }
    void TearDown() override
    {
        form.reset();
        context.reset();
        QGuiApplication::setApplicationDisplayName(QString());
    }

    void trigger(const char *actionName)
    {
        QAction *a = form->action(QLatin1String(actionName));
        ASSERT_TRUE(a) << actionName;
        form->ActionUpdater()->updateNow();
        ASSERT_TRUE(a->isEnabled()) << actionName;
        a->trigger();
    }

    // A saved project for the device (an LPC1343's configuration shows
    // every clock source's list), opened with its program in an editor.
    void openProject(const QString &device = QStringLiteral("LPC1343"))
    {
        const QString dir = folder.file(QStringLiteral("work"));
        QDir().mkpath(dir);
        const QString file = dir + QStringLiteral("/Blink.kvproj");
        {
            core::TIDEProject project;
            project.Clear();
            project.SetDevice(device);
            project.SaveToFile(file);
        }
        test::writeFile(dir + QStringLiteral("/Blink.tps"), "program Blink;\r\nbegin\r\nend.\r\n");
        form->OpenEmbeddedProjects(false, file);
        ASSERT_TRUE(core::CurrentProject());
        DocumentManager()->OpenSource(dir + QStringLiteral("/Blink.tps"));
        test::runEventLoop(50);
    }
};

} // namespace

TEST_F(WindowTextsFit, EveryToolWindowAtItsDefaultSize)
{
    openProject();
    // Rows with long texts: a breakpoint with every action, a watch with a
    // long register name.
    toolchain::TBreakPoint *bp = toolchain::BreakpointStore()->AddBreakpoint(
        2, true, folder.file(QStringLiteral("work/Blink.tps")));
    bp->Actions = toolchain::TBreakPoint::baBreak | toolchain::TBreakPoint::baLogMessage;
    toolchain::BreakpointStore()->NotifyChanged(bp);
    toolchain::IDEDebugger()->Model().AddWatch(QStringLiteral("SYSCON_WDTOSCCTRL"), toolchain::TWatchKind::Register,
                                               QStringLiteral("0x40048024"));
    QStringList lines;
    for (const TDockFormInfo &info : DockForms) {
        platform::ui::TDockClient *dock = form->dockClient(info.index);
        form->ShowDockForm(dock);
        test::waitUntil([&] { return dock->content() && dock->content()->isVisible(); }, 2000);
        test::runEventLoop(30);
        QWidget *content = dock->content();
        ASSERT_TRUE(content) << info.caption;
        checkWindow(content, QLatin1String(info.caption), lines);
        if (form->AutoHide()->openDock() == dock)
            form->AutoHide()->slideIn();
    }
    EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(WindowTextsFit, EveryDialogAtItsDefaultSize)
{
    openProject();
    TMainForm *main = form.get();
    // The commands of the ribbon that open a window, and the windows other
    // windows open, made as those make them.
    const struct
    {
        const char *name;
        std::function<void()> open;
    } windows[] = {
        {"New task", [&] { trigger("NewTaskAction"); }},
        {"Options", [&] { trigger("AllOptionsButton"); }},
        {"Add tool", [&] { TAddToolsForm(main).exec(); }},
        {"About", [&] { trigger("ShowAboutButton"); }},
        {"Start-up configuration", [&] { trigger("ShowProjectConfigAction"); }},
        {"Project options", [&] { trigger("ShowProjectOptionsAction"); }},
        {"Clean", [&] { trigger("CleanAction"); }},
        {"Backup", [&] { trigger("BackupAction"); }},
        {"Backup options", [&] { core::TBackupOptionsForm(main).exec(); }},
        {"Search", [&] { trigger("SearchAction"); }},
        {"Replace", [&] { trigger("ReplaceAction"); }},
        {"Confirm replace", [&] { TConfirmReplaceDlgForm(main).exec(); }},
        {"Go to line", [&] { trigger("GotoLineAction"); }},
        {"Add bookmark", [&] { TAddBookMarkForm(20, main).exec(); }},
        {"Print preview", [&] { trigger("PrintPreviewAction"); }},
        {"Print setup", [&] { trigger("PrintSetupButton"); }},
        {"Unit template", [&] { trigger("SaveUnitAsTemplateAction"); }},
        {"Favorites", [&] { FavoriteLabelClick(main); }},
        {"Input", [&] {
             QString text;
             core::InputQuery(QStringLiteral("New group"), QStringLiteral("Name of the group"), 0, text);
         }},
        {"Snippets", [&] { trigger("ShowCodeSnippetButton"); }},
        {"Add snippet", [&] { TAddModifySnippetForm(main).exec(); }},
        {"UART terminal", [&] { trigger("ShowUARTTerminalButton"); }},
        {"TCP/IP terminal", [&] { trigger("ShowTCPIPTerminalButton"); }},
        {"ASCII chart", [&] { trigger("ShowASCIIChartButton"); }},
        {"Converter", [&] { trigger("ConvertButton"); }},
        {"Breakpoint properties", [&] {
             toolchain::ui::TBreakpointPropertiesForm dialog(main);
             toolchain::TBreakPoint bp;
             bp.Line = 3;
             dialog.PrepareEdit(bp);
             dialog.exec();
         }},
        {"Value editor", [&] { toolchain::ui::TDebugValueEditorForm(main).exec(); }},
        {"Library function editor", [&] {
             codetools::TFunctionEditorRequest request;
             request.DeviceName = QStringLiteral("LPC1343");
             request.SectionName = QStringLiteral("UART0");
             request.CallName = QStringLiteral("UART_Init");
             request.SubCaption = QStringLiteral("Function :  UART_Init");
             request.Description = QStringList{
                 "[EDITOR_DECLARATION]", "Name=UART set-up", "Expression=UART_Init([%BAUD%], [%RATE%]",
                 "[EDITOR_FIELDS]", "GENERIC=NOTHING", "CORTEXM3=F_BAUD,F_RATE", "[F_BAUD]",
                 "FieldType=COMBOINT", "Name=BAUD", "Caption=Baud rate", "Comment=bits per second",
                 "Value=9600", "ValueList=4800,9600,115200", "SysInitValueList=4800,9600,115200", "[F_RATE]",
                 "FieldType=CALC", "Name=RATE", "Caption=Clock", "Expression=[PCLK] / 16"};
             codetools::ui::TLibraryFunctionEditorFactory().Edit(request);
         }},
        {"Install plug-in", [&] {
             for (QAction *a : main->findChildren<QAction *>())
                 if (a->text() == QLatin1String("Install Plug-in")) {
                     a->trigger();
                     return;
                 }
             ADD_FAILURE() << "no Install Plug-in command";
         }},
        // A message box is as wide as its title needs, whatever its text.
        {"Message box", [&] {
             TDialogPrompter().ask(core::PromptKind::Information, QStringLiteral("Breakpoint properties..."),
                                   QStringLiteral("A breakpoint already exists on line 5"), core::PromptButtons::Ok);
         }},
        // Last: the command closes the project first.
        {"New project", [&] { trigger("NewProjectButton"); }},
    };
    QStringList lines;
    for (const auto &w : windows)
        checkWhatOpens(QLatin1String(w.name), w.open, lines);
    EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
}

// The box a name dialog raises for an empty name has the dialog's title and
// a short text: it is as wide as that title needs. Each dialog is driven as
// a user does: Ok clicked with the name left empty.
TEST_F(WindowTextsFit, TheBoxOfAnEmptyNameFitsItsDialogsTitle)
{
    TDialogPrompter dialogs;
    core::IPrompter *previous = core::setPrompter(&dialogs);
    QStringList lines;
    for (const char *caption : {"Add a message", "Add a Macro", "Add a new section", "Add a new address", "Add Web Link"}) {
        const QString title = QLatin1String(caption);
        bool clicked = false;
        bool boxSeen = false;
        QElapsedTimer clock;
        clock.start();
        QTimer timer;
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (!w->isVisible())
                    continue;
                if (auto *box = qobject_cast<QMessageBox *>(w); box && !boxSeen) {
                    boxSeen = true;
                    test::waitExposed(box);
                    checkWindow(box, title + QStringLiteral(" (empty name)"), lines);
                    box->accept();
                    return;
                }
                auto *dialog = qobject_cast<core::TIDEInputDialogForm *>(w);
                if (!dialog)
                    continue;
                if (!clicked) {
                    auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("ValidButton"));
                    if (!ok || !test::waitExposed(dialog))
                        return;
                    clicked = true;
                    // Not from inside this tick: the box's own loop runs
                    // the ticks that look at it.
                    QTimer::singleShot(0, ok, [ok] { test::mouseClick(ok, ok->rect().center()); });
                    return;
                }
                // Once the box is answered, or when none comes.
                if (boxSeen || clock.elapsed() > 5000)
                    dialog->reject();
            }
        });
        timer.start();
        QString text;
        core::InputQuery(title, QStringLiteral("Enter a name"), 3, text);
        timer.stop();
        if (!boxSeen)
            lines << title + QStringLiteral(": no box for the empty name");
    }
    core::setPrompter(previous);
    EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
}

// The Help Center is a document of the main window.
TEST_F(WindowTextsFit, TheHelpCenterAtItsDefaultSize)
{
    trigger("ShowHelpButton");
    test::runEventLoop(100);
    QWidget *page = form->DocumentPages()->currentWidget();
    ASSERT_TRUE(page);
    QStringList lines;
    checkWindow(page, QStringLiteral("Help Center"), lines);
    EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
}

// The start-up configuration of a device of each family, in the
// configuration window (every tab, every row's editor) and the quick window.
class StartupListsFit : public WindowTextsFit, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(StartupListsFit, InBothConfigurationWindows)
{
    openProject(QLatin1String(GetParam()));
    QStringList lines;
    checkWhatOpens(QStringLiteral("Start-up configuration"), [&] { trigger("ShowProjectConfigAction"); }, lines);
    const TDockFormInfo &quick = DockForms[5];
    ASSERT_STREQ(quick.formName, "QuickDeviceStartupConfigurationForm");
    platform::ui::TDockClient *dock = form->dockClient(quick.index);
    form->ShowDockForm(dock);
    ASSERT_TRUE(test::waitUntil([&] { return dock->content() && dock->content()->isVisible(); }, 2000));
    test::runEventLoop(30);
    checkWindow(dock->content(), QLatin1String(quick.caption), lines);
    EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, StartupListsFit,
                         ::testing::Values("LPC1343", "LPC1347", "LPC1549", "LPC1768", "LPC1788", "ATSAM3S4C",
                                           "ATSAM3X8E", "ATSAM3A8C"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });
