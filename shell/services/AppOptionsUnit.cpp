/*
 * Builds the IDE's options dialog and the smaller dialog for one external tool, and carries the
 * edited values to the settings object and to three files. ShowAllOptions drives it: it fills the
 * debugger list, loads the settings and then the files, runs the dialog, and after acceptance
 * stores, saves and refreshes the parts of the IDE that use the values. While the dialog is open
 * the edits live in its widgets and in its own copies m_tools, m_editor and m_assist, so
 * cancelling leaves the settings and files as they were. List and table rows serve as indexes into
 * those copies, which is why both sides are changed together. The flag m_loading holds back the
 * preview and the attribute handlers while code, not the user, sets the widgets.
 */
#include "shell/services/AppOptionsUnit.h"

#include "core/base/Exceptions.h"
#include "core/base/Prompter.h"
#include "platform/InstallPaths.h"
#include "platform/ui/ActionUpdater.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/tools/ExternalTools.h"
#include "shell/main/MainUnit.h"
#include "shell/documents/SourceEditorUnit.h"
#include "toolchain/devices/DeviceDefinitionUtils.h"
#include "toolchain/debug/EmbeddedDebuggerUtils.h"
#include "toolchain/backends/EmbeddedFlashUtils.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "core/theme/TovalekIDEThemes.h"
#include "core/theme/ui/ThemeStyle.h"
#include "core/data/ui/TovalekUiUtils.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velmora::shell {

namespace {

using core::clNone;
using core::TColor;

// The dynamic property under which a colour button keeps its TColor. The button itself is the
// store for most editor colours, and the icon is just a picture of the value.
const char kColorProperty[] = "velmoraColor";
// A light yellow (blue-green-red) until the user picks a line colour.
constexpr TColor kDefaultActiveLineColor = 0xE0FFFF;

// The preview's sample program.
const char kPreviewText[] = "program TestProj;\n"
                            "\n"
                            "var\n"
                            "  Counter: Integer;\n"
                            "\n"
                            "begin\n"
                            "  { Set up the clocks }\n"
                            "  SystemInitialization;\n"
                            "  GPIO1.FIODIR := $00000001;\n"
                            "  asm\n"
                            "    nop\n"
                            "  end;\n"
                            "  for Counter := 1 to 10 do\n"
                            "    GPIO1.FIOPIN := 'A';\n"
                            "end.\n";

// The highlighter's attribute names, in THighlightKind order.
const char *const kAttributeNames[core::hkCount] = {"Assembler", "Character", "Comment", "Preprocessor",
                                                    "Float", "Hexadecimal", "Identifier", "Reserved word",
                                                    "Number", "Space", "String", "Symbol"};

// Packs a colour with red in the lowest byte and blue in the third; the alpha value is dropped.
// Red 255, green 128, blue 0 gives 255 | 128 << 8 | 0 = 0x0080FF.
TColor toTColor(const QColor &c)
{
    return TColor(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// Reads back what setColor stored. A button without the property yields 0, which is also the value
// for black, so the options dialog gives each colour button clNone before anything reads it.
TColor colorOf(const QPushButton *button)
{
    return TColor(button->property(kColorProperty).toInt());
}

// Stores the value as given and draws the swatch from what ThemeColor makes of it. Where that is
// no valid colour the swatch is transparent, but the stored value is unchanged, so clNone survives
// a load and a save.
void setColor(QPushButton *button, TColor color)
{
    button->setProperty(kColorProperty, int(color));
    const QColor c = core::ThemeColor(color);
    // A new pixmap has undefined contents, so it has to be filled in the "no colour" case as well.
    QPixmap swatch(28, 14);
    swatch.fill(c.isValid() ? c : QColor(Qt::transparent));
    button->setIcon(QIcon(swatch));
}

// The button has no parent here; it gets one once the form belongs to a page's layout. The icon
// size matches the 28 by 14 swatch drawn in setColor.
QPushButton *colorButton(QFormLayout *form, const QString &caption)
{
    auto *button = new QPushButton;
    button->setIconSize(QSize(28, 14));
    button->setFixedWidth(56);
    form->addRow(caption, button);
    return button;
}

const QString kCaption = QStringLiteral("Options...");
const QString kFillAll = QStringLiteral("Please fill in all require fields.");
// The texts offered in the tool dialog. They are copied into the parameter line letter for letter,
// so a changed spelling here changes what gets stored with a tool.
const QStringList kMacros{QStringLiteral("%FULL_HEX_FILENAME%"),     QStringLiteral("%FULL_PROJECT_FILENAME%"),
                          QStringLiteral("%PROGRAM_UNIT_FILENAME%"), QStringLiteral("%CURRENT_UNIT_FILENAME%"),
                          QStringLiteral("%PROJECT_CLOCK%"),         QStringLiteral("%DEVICE_NAME%"),
                          QStringLiteral("%CURRENT_UNIT_CODE%"),     QStringLiteral("%SELECTED_CODE%")};
// Both captions serve twice, for the radio buttons of the tool dialog and for the read-only
// visibility line on the Tools page, so the two places read the same.
const QString kShowOnGroup = QStringLiteral("Show on the \"Tools\" Group");
const QString kShowOnPopup = QStringLiteral("Show on the Editor's popup");

QCheckBox *box(QLayout *layout, const QString &caption)
{
    auto *b = new QCheckBox(caption);
    layout->addWidget(b);
    return b;
}

// Makes an empty table with one column per header. Cells cannot be edited in place: changes go
// through the fields and buttons beside the table, where the input is checked. Single row
// selection fits the handlers, which work on the current row.
QTableWidget *table(const QStringList &headers)
{
    auto *t = new QTableWidget(0, headers.size());
    t->setHorizontalHeaderLabels(headers);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->hide();
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return t;
}

// Finds the row whose first column equals the key, with case taken into account, or gives -1.
// Callers hand the result straight to setRow, where -1 means "append", and so get "add or update"
// without a test of their own.
int rowOf(QTableWidget *t, const QString &key)
{
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0) && t->item(r, 0)->text() == key)
            return r;
    return -1;
}

// Writes two cells, appending a row when the row number is negative. With three rows and row -1,
// the number becomes 3, a row is inserted there and the cells go into it. The table owns its items
// and deletes the ones that are replaced.
void setRow(QTableWidget *t, int row, const QString &a, const QString &b)
{
    if (row < 0) {
        row = t->rowCount();
        t->insertRow(row);
    }
    t->setItem(row, 0, new QTableWidgetItem(a));
    t->setItem(row, 1, new QTableWidgetItem(b));
}

// Creates a page and points the caller's layout variable at the new page's layout. What is added
// through that variable after the call lands on the new page, so a page has to be finished before
// the next call. The widget gets its parent when it is added to a tab widget.
QWidget *page(QVBoxLayout *&layout)
{
    auto *w = new QWidget;
    layout = new QVBoxLayout(w);
    return w;
}

// Gives the full name of a settings file: in the given folder, or under the program's path when
// the folder is empty. LoadFiles and SaveFiles both use it, so with the same folder they read and
// write the same files.
QString fileIn(const QString &folder, const char *name)
{
    return folder.isEmpty() ? platform::programPath(QString::fromLatin1(name))
                            : QDir(folder).filePath(QString::fromLatin1(name));
}

} // namespace

// ---- Tool dialog

TAddToolsForm::TAddToolsForm(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Tool Box"));
    auto *layout = new QVBoxLayout(this);
    m_header = core::NewDialogHeader(
        QStringLiteral("<b>Add an external tool...</b><br>Select a custom application as a tool inside the IDE"), this);
    layout->addWidget(m_header);
    auto *form = new QFormLayout;
    m_name = new QLineEdit(this);
    form->addRow(QStringLiteral("Tool Name"), m_name);
    m_path = new QLineEdit(this);
    // Null until NewBrowseRow hands the button back through this variable; the connection at the
    // end of the constructor needs it.
    QPushButton *browse = nullptr;
    form->addRow(QStringLiteral("Tool Path"), core::NewBrowseRow(m_path, browse, this));
    m_params = new QLineEdit(this);
    form->addRow(QStringLiteral("Command line parameters"), m_params);
    m_shortcut = new QKeySequenceEdit(this);
    m_shortcut->setToolTip(QStringLiteral("To add a shortcut, just press concerned keys..."));
    auto *clear = new QPushButton(QStringLiteral("Clear"), this);
    auto *scRow = new QHBoxLayout;
    scRow->addWidget(m_shortcut);
    scRow->addWidget(clear);
    form->addRow(QStringLiteral("Shortcut :"), scRow);
    // Radio buttons exclude each other among those with the same parent, so both are created on
    // the dialog. SetTool relies on this: it checks one button and the other goes off by itself.
    m_ribbon = new QRadioButton(kShowOnGroup, this);
    m_popup = new QRadioButton(kShowOnPopup, this);
    m_ribbon->setChecked(true);
    auto *vis = new QVBoxLayout;
    vis->addWidget(m_ribbon);
    vis->addWidget(m_popup);
    form->addRow(QStringLiteral("Visibility :"), vis);
    m_macros = new QListWidget(this);
    m_macros->addItems(kMacros);
    m_macros->setMaximumHeight(110);
    form->addRow(QStringLiteral("Macros :"), m_macros);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(clear, &QPushButton::clicked, m_shortcut, &QKeySequenceEdit::clear);
    // Ok goes to OkClick instead of accept, so that failed checks leave the dialog open with the
    // input kept.
    connect(ok, &QPushButton::clicked, this, &TAddToolsForm::OkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_macros, &QListWidget::itemDoubleClicked, this, &TAddToolsForm::MacroDoubleClick);
    // A BrowseProgram callback, when set, takes the place of the file dialog. An empty result
    // means that nothing was chosen and leaves the path in the field alone.
    connect(browse, &QPushButton::clicked, this, [this] {
        QString file;
        if (BrowseProgram) {
            file = BrowseProgram();
        } else {
            // Executable files in place of "*.exe".
            QFileDialog dialog(this, QStringLiteral("Tool Path"));
            dialog.setFileMode(QFileDialog::ExistingFile);
            // AllDirs keeps the folders listed beside the executable files, so the user can still
            // move to another folder.
            dialog.setFilter(QDir::Files | QDir::Executable | QDir::AllDirs | QDir::NoDotAndDotDot);
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                file = dialog.selectedFiles().first();
        }
        if (!file.isEmpty())
            m_path->setText(file);
    });
}

// Changes the heading and nothing else. Adding and modifying share the fields and checks; the
// caller's CheckShortcut decides which other tools a shortcut is compared with.
void TAddToolsForm::SetModifyHeader()
{
    m_header->setText(QStringLiteral("<b>Modify a Tool...</b><br>Modify the configuration of the selected tool"));
}

// Fills the fields from a stored tool. The shortcut is read as portable text, which does not
// depend on the user's language, and Tool() must write the same form. Visibility 1 selects the
// popup; other values select the group, which Tool() returns as 0.
void TAddToolsForm::SetTool(const core::TToolObject &tool)
{
    m_name->setText(tool.Name);
    m_path->setText(tool.FullPath);
    m_params->setText(tool.Params);
    m_shortcut->setKeySequence(QKeySequence::fromString(tool.Shortcut, QKeySequence::PortableText));
    (tool.Visibility == 1 ? m_popup : m_ribbon)->setChecked(true);
}

// Builds a new tool from the fields without checking them; the checks run in OkClick, so the
// result is meant to be read after the dialog was accepted.
core::TToolObject TAddToolsForm::Tool() const
{
    core::TToolObject t;
    t.Name = m_name->text();
    t.FullPath = m_path->text();
    t.Params = m_params->text();
    t.Shortcut = m_shortcut->keySequence().toString(QKeySequence::PortableText);
    t.Visibility = m_popup->isChecked() ? 1 : 0;
    return t;
}

// Appends the macro at the end of the parameters after a space, wherever the cursor stands: "-v"
// becomes "-v %DEVICE_NAME%".
void TAddToolsForm::MacroDoubleClick()
{
    if (QListWidgetItem *item = m_macros->currentItem())
        m_params->setText(m_params->text() + QLatin1Char(' ') + item->text());
}

// Closes the dialog as accepted when the name and path are filled in and the shortcut is not
// refused. Parameters and shortcut may stay empty.
void TAddToolsForm::OkClick()
{
    if (m_name->text().isEmpty() || m_path->text().isEmpty()) {
        core::showError(windowTitle(), QStringLiteral("You must fill in all fields !"));
        return;
    }
    // CheckShortcut is optional and returns the reason for a refusal, or an empty string when the
    // shortcut may be used. Without the callback the shortcut is taken as entered.
    if (CheckShortcut)
        if (const QString refused = CheckShortcut(m_shortcut->keySequence()); !refused.isEmpty()) {
            core::showError(windowTitle(), refused);
            return;
        }
    accept();
}

// ---- Options dialog

TAppOptionsForm::TAppOptionsForm(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(kCaption);
    resize(780, 540);
    auto *layout = new QVBoxLayout(this);
    auto *header = new QLabel(
        QStringLiteral("<b>IDE Options</b><br>Take control of your entire Development Environment"), this);
    header->setStyleSheet(QStringLiteral("background: white; padding: 8px;"));
    layout->addWidget(header);
    m_description = new QLabel(this);
    layout->addWidget(m_description);
    m_pages = new QTabWidget(this);
    m_pages->setUsesScrollButtons(false);
    layout->addWidget(m_pages, 1);
    // One variable serves all the pages: each call of page() moves it to the page that is built
    // next.
    QVBoxLayout *l = nullptr;

    // 0 Environment
    QWidget *env = page(l);
    ReloadLastProjectBox = box(l, QStringLiteral("Load the last project when opening"));
    ShowWelcomePageBox = box(l, QStringLiteral("Show Welcome Page"));
    PromptSnippetBox = box(l, QStringLiteral("Prompt for snippet before saving"));
    ShowCompilerWindowBox = box(l, QStringLiteral("Show Compiler Window"));
    SaveBeforeCompilBox = box(l, QStringLiteral("Save before compiling Program"));
    SaveUserConfigBox = box(l, QStringLiteral("Save user working space"));
    ReloadLastProjectFilesBox = box(l, QStringLiteral("Load opened files at startup"));
    l->addStretch();
    // Reopening files depends on saving the working space, so switching that off also clears and
    // disables the dependent box. LoadFrom has to set the two boxes in an order that suits this
    // handler.
    connect(SaveUserConfigBox, &QCheckBox::toggled, this, [this](bool on) {
        ReloadLastProjectFilesBox->setEnabled(on);
        if (!on)
            ReloadLastProjectFilesBox->setChecked(false);
    });
    m_pages->addTab(env, QStringLiteral("Environment Options"));

    // 1 Editor
    QWidget *editor = page(l);
    auto *editorTabs = new QTabWidget;
    l->addWidget(editorTabs);
    {
        QVBoxLayout *e = nullptr;
        QWidget *pref = page(e);
        auto *lineRow = new QFormLayout;
        ShowActiveLineBox = box(e, QStringLiteral("Show active line"));
        LineColorButton = colorButton(lineRow, QStringLiteral("Line color :"));
        e->addLayout(lineRow);
        ShowMarginBox = box(e, QStringLiteral("Show right margin"));
        auto *row = new QFormLayout;
        MarginSpin = new QSpinBox;
        MarginSpin->setRange(0, core::TEditorSettings::MaxRightMargin);
        row->addRow(QStringLiteral("Margin position :"), MarginSpin);
        BackgroundColorButton = colorButton(row, QStringLiteral("Background color :"));
        e->addLayout(row);
        ShowGutterBox = box(e, QStringLiteral("Show gutter"));
        ShowLineNumbersBox = box(e, QStringLiteral("Show line numbers"));
        auto *row2 = new QFormLayout;
        GutterSpin = new QSpinBox;
        // The lower limit of 50 is a starting value. It is replaced whenever the line number box
        // changes and when the files are loaded.
        GutterSpin->setRange(50, core::TEditorSettings::MaxGutterWidth);
        row2->addRow(QStringLiteral("Gutter size :"), GutterSpin);
        e->addLayout(row2);
        UseGradientBox = box(e, QStringLiteral("Use gradient Color"));
        auto *row3 = new QFormLayout;
        StartColorButton = colorButton(row3, QStringLiteral("Start color :"));
        EndColorButton = colorButton(row3, QStringLiteral("End color :"));
        e->addLayout(row3);
        e->addStretch();
        connect(ShowMarginBox, &QCheckBox::toggled, MarginSpin, &QWidget::setEnabled);
        // The smallest gutter width depends on whether line numbers are shown. Raising the minimum
        // also lifts a smaller value in the spin box, so the width stays within its range.
        connect(ShowLineNumbersBox, &QCheckBox::toggled, this, [this](bool on) {
            GutterSpin->setMinimum(core::TEditorSettings::MinGutterWidth(on));
        });
        editorTabs->addTab(pref, QStringLiteral(" Editor Preferences "));
        QWidget *syntax = page(e);
        e->addWidget(new QLabel(QStringLiteral("Text Attributes")));
        auto *attrRow = new QHBoxLayout;
        AttributesList = new QListWidget;
        // The names are added in THighlightKind order, so the row number in this list is the index
        // into m_editor.Attributes. Sorting or filtering the list would make the colour and style
        // handlers edit the wrong attribute.
        for (const char *name : kAttributeNames)
            AttributesList->addItem(QString::fromLatin1(name));
        attrRow->addWidget(AttributesList);
        auto *attrForm = new QFormLayout;
        FontColorButton = colorButton(attrForm, QStringLiteral("Font color :"));
        AttrBackgroundButton = colorButton(attrForm, QStringLiteral("Background color :"));
        BoldBox = new QCheckBox(QStringLiteral("Bold"));
        ItalicBox = new QCheckBox(QStringLiteral("Italic"));
        UnderlineBox = new QCheckBox(QStringLiteral("Underline"));
        StrikeOutBox = new QCheckBox(QStringLiteral("StrikeOut"));
        for (QCheckBox *style : {BoldBox, ItalicBox, UnderlineBox, StrikeOutBox}) {
            attrForm->addRow(style);
            connect(style, &QCheckBox::toggled, this, &TAppOptionsForm::attributeStyleChanged);
        }
        attrRow->addLayout(attrForm);
        e->addLayout(attrRow);
        connect(AttributesList, &QListWidget::currentRowChanged, this, &TAppOptionsForm::attributeSelected);
        auto *comments = new QGroupBox(QStringLiteral("Comments style"));
        auto *cl = new QHBoxLayout(comments);
        // These two get the group box as their parent through its layout, so they exclude each
        // other and no other radio button.
        SlashRadio = new QRadioButton(QStringLiteral(" //"));
        BraceRadio = new QRadioButton(QStringLiteral(" { }"));
        cl->addWidget(SlashRadio);
        cl->addWidget(BraceRadio);
        e->addWidget(comments);
        e->addStretch();
        editorTabs->addTab(syntax, QStringLiteral(" Code Syntax "));
        QWidget *folding = page(e);
        UseFoldingBox = box(e, QStringLiteral("Use \"Code Folding\""));
        ShowIndentBox = box(e, QStringLiteral("Show indent lines"));
        FoldCaseSensitiveBox = box(e, QStringLiteral("Case sensitive"));
        ShowCodeHintBox = box(e, QStringLiteral("Show Code Hint"));
        auto *foldForm = new QFormLayout;
        FoldLineColorButton = colorButton(foldForm, QStringLiteral("Line color :"));
        FoldButtonColorButton = colorButton(foldForm, QStringLiteral("Button color :"));
        CollapsedColorButton = colorButton(foldForm, QStringLiteral("Collapsed line color :"));
        e->addLayout(foldForm);
        e->addStretch();
        editorTabs->addTab(folding, QStringLiteral(" Code Folding "));
    }
    // The preview is an editor form like the ones used for source files, filled with the sample
    // and made read-only. It has to exist before showLineColor runs below, because that call ends
    // in applyPreview, which uses m_preview unchecked.
    m_preview = new TSourceEditorForm;
    m_preview->UsePascalHighlighter();
    m_preview->SetupFoldRegions();
    m_preview->SetText(QString::fromLatin1(kPreviewText));
    m_preview->SetReadOnly(true);
    m_preview->setMinimumHeight(150);
    l->addWidget(m_preview, 1);
    for (QPushButton *button : {LineColorButton, BackgroundColorButton, StartColorButton, EndColorButton,
                                FontColorButton, AttrBackgroundButton, FoldLineColorButton, FoldButtonColorButton,
                                CollapsedColorButton}) {
        // Gives each button a defined value before EditorSettings reads it. The click handler
        // captures the button by value because the loop variable changes with each pass.
        setColor(button, clNone);
        connect(button, &QPushButton::clicked, this, [this, button] { ColorClick(button); });
    }
    // This box is left out of the list that follows: showLineColor changes the line colour button
    // first and then updates the preview itself.
    connect(ShowActiveLineBox, &QCheckBox::toggled, this, &TAppOptionsForm::showLineColor);
    for (QCheckBox *b : {ShowMarginBox, ShowGutterBox, ShowLineNumbersBox, UseGradientBox, UseFoldingBox,
                         ShowIndentBox, FoldCaseSensitiveBox, ShowCodeHintBox})
        connect(b, &QCheckBox::toggled, this, &TAppOptionsForm::applyPreview);
    showLineColor();
    for (QSpinBox *spin : {MarginSpin, GutterSpin})
        connect(spin, &QSpinBox::valueChanged, this, &TAppOptionsForm::applyPreview);
    m_pages->addTab(editor, QStringLiteral("Editor Options"));

    // 2 Code assist
    QWidget *assist = page(l);
    auto *assistTabs = new QTabWidget;
    l->addWidget(assistTabs);
    {
        QVBoxLayout *a = nullptr;
        QWidget *correct = page(a);
        AutoCorrectBox = box(a, QStringLiteral("Activate Auto Correct"));
        AutoCorrectTable = table({QStringLiteral("Original"), QStringLiteral("Replacement")});
        a->addWidget(AutoCorrectTable);
        auto *f = new QFormLayout;
        OriginalEdit = new QLineEdit;
        ReplacementEdit = new QLineEdit;
        f->addRow(QStringLiteral("Original :"), OriginalEdit);
        f->addRow(QStringLiteral("Replacement :"), ReplacementEdit);
        a->addLayout(f);
        auto *b = new QHBoxLayout;
        auto *add = new QPushButton(QStringLiteral("Add / Update"));
        auto *remove = new QPushButton(QStringLiteral("Remove"));
        b->addWidget(add);
        b->addWidget(remove);
        b->addStretch();
        a->addLayout(b);
        connect(add, &QPushButton::clicked, this, &TAppOptionsForm::AddAutoCorrectClick);
        connect(remove, &QPushButton::clicked, this, &TAppOptionsForm::RemoveAutoCorrectClick);
        // Copies the current row into the fields so that "Add / Update" can change it. The row is
        // -1 when the table has no current cell, and the fields are then left alone.
        connect(AutoCorrectTable, &QTableWidget::currentCellChanged, this, [this](int row) {
            if (row >= 0 && AutoCorrectTable->item(row, 0)) {
                OriginalEdit->setText(AutoCorrectTable->item(row, 0)->text());
                ReplacementEdit->setText(AutoCorrectTable->item(row, 1)->text());
            }
        });
        assistTabs->addTab(correct, QStringLiteral(" Auto Correct "));
        QWidget *complete = page(a);
        AutoCompleteBox = box(a, QStringLiteral("Activate Auto Complete"));
        AutoCompleteTable = table({QStringLiteral("Trigger"), QStringLiteral("Comment")});
        a->addWidget(AutoCompleteTable);
        auto *g = new QFormLayout;
        TriggerEdit = new QLineEdit;
        CommentEdit = new QLineEdit;
        ValueEdit = new QPlainTextEdit;
        ValueEdit->setMaximumHeight(80);
        g->addRow(QStringLiteral("Trigger :"), TriggerEdit);
        g->addRow(QStringLiteral("Comment :"), CommentEdit);
        g->addRow(QStringLiteral("Value :"), ValueEdit);
        a->addLayout(g);
        auto *c = new QHBoxLayout;
        auto *add2 = new QPushButton(QStringLiteral("Add / Update"));
        auto *remove2 = new QPushButton(QStringLiteral("Remove"));
        c->addWidget(add2);
        c->addWidget(remove2);
        c->addStretch();
        a->addLayout(c);
        connect(add2, &QPushButton::clicked, this, &TAppOptionsForm::AddAutoCompleteClick);
        connect(remove2, &QPushButton::clicked, this, &TAppOptionsForm::RemoveAutoCompleteClick);
        // The table has no column for the value, so the fields are filled from m_assist. This
        // works because row n of the table and entry n of m_assist.AutoComplete are the same item;
        // the add and remove handlers keep it so.
        connect(AutoCompleteTable, &QTableWidget::currentCellChanged, this, [this](int row) {
            if (row >= 0 && row < m_assist.AutoComplete.size()) {
                TriggerEdit->setText(m_assist.AutoComplete.at(row).Trigger);
                CommentEdit->setText(m_assist.AutoComplete.at(row).Comment);
                ValueEdit->setPlainText(m_assist.AutoComplete.at(row).Value.join(QLatin1Char('\n')));
            }
        });
        assistTabs->addTab(complete, QStringLiteral("Auto Complete "));
    }
    m_pages->addTab(assist, QStringLiteral("Code Assist"));

    // 3 Compiler
    QWidget *compiler = page(l);
    CreateMapBox = box(l, QStringLiteral("Create Map file"));
    CreateBinBox = box(l, QStringLiteral("Generate Bin file"));
    GenASMBox = box(l, QStringLiteral("Generate Assembler file"));
    UseAnsiStringBox = box(l, QStringLiteral("Use Ansi string instead of Short string"));
    l->addStretch();
    m_pages->addTab(compiler, QStringLiteral("Compiler Options"));

    // 4 Debugging
    QWidget *debug = page(l);
    auto *debugTabs = new QTabWidget;
    l->addWidget(debugTabs);
    {
        QVBoxLayout *d = nullptr;
        QWidget *general = page(d);
        d->addWidget(new QLabel(QStringLiteral("Available debugging solutions :")));
        // Each entry shows a readable name and carries the short name as its data, and the data is
        // what gets stored. These two entries remain when FillDebuggers finds no hardware debugger
        // to list.
        DebugSolutionBox = new QComboBox;
        DebugSolutionBox->addItem(QStringLiteral("J-Link GDB Server"), QStringLiteral("JLINK"));
        DebugSolutionBox->addItem(QStringLiteral("OpenOCD"), QStringLiteral("OCD"));
        d->addWidget(DebugSolutionBox);
        HardDebugShortCutBox = box(d, QStringLiteral("Launch hardware debugger instead simulator on F8"));
        d->addStretch();
        debugTabs->addTab(general, QStringLiteral("   General    "));
        QWidget *jlink = page(d);
        UseGUIServerBox = box(d, QStringLiteral("Use GDB Server graphical mode instead of console mode"));
        auto *f = new QFormLayout;
        auto *speedRow = new QHBoxLayout;
        JTagSpeedEdit = new QSpinBox;
        JTagSpeedEdit->setRange(1, 50000);
        speedRow->addWidget(JTagSpeedEdit);
        speedRow->addWidget(new QLabel(QStringLiteral("KHz")));
        speedRow->addStretch();
        f->addRow(QStringLiteral("JTAG speed :"), speedRow);
        ProtocolComboBox = new QComboBox;
        // The protocol is stored and looked up by its caption, so renaming an entry would keep
        // stored settings from matching it.
        ProtocolComboBox->addItems({QStringLiteral("JTAG"), QStringLiteral("SWD")});
        f->addRow(QStringLiteral("Protocol :"), ProtocolComboBox);
        d->addLayout(f);
        UseFlashBox = box(d, QStringLiteral("Use JLink flash programmer"));
        FlashAfterCompileBox = box(d, QStringLiteral("Flash after compilation"));
        ShowToolBarBox = box(d, QStringLiteral("Show programming toolbar"));
        MinimizeJFlashBox = box(d, QStringLiteral("Minimize J-Flash window"));
        d->addStretch();
        debugTabs->addTab(jlink, QStringLiteral("   JLink GDB Server    "));
        QWidget *tools = page(d);
        d->addWidget(new QLabel(QStringLiteral("Set the path to your JLink tools :")));
        auto *pathRow = new QHBoxLayout;
        JLinkPathEdit = new QLineEdit;
        QPushButton *browse = core::NewBrowseButton();
        pathRow->addWidget(JLinkPathEdit);
        pathRow->addWidget(browse);
        d->addLayout(pathRow);
        d->addWidget(new QLabel(QStringLiteral("Search paths to JFlash scripts :")));
        SearchPathListBox = new QListWidget;
        d->addWidget(SearchPathListBox);
        auto *pb = new QHBoxLayout;
        auto *addPath = new QPushButton(QStringLiteral("Add Path"));
        ModifyPathButton = new QPushButton(QStringLiteral("Modify"));
        RemovePathButton = new QPushButton(QStringLiteral("Remove"));
        PathUpButton = new QPushButton;
        PathUpButton->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
        PathUpButton->setToolTip(QStringLiteral("Up"));
        PathDownButton = new QPushButton;
        PathDownButton->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
        PathDownButton->setToolTip(QStringLiteral("Down"));
        for (QPushButton *b : {addPath, ModifyPathButton, RemovePathButton, PathUpButton, PathDownButton})
            pb->addWidget(b);
        pb->addStretch();
        d->addLayout(pb);
        // Choosing the tool folder first takes the focus off the script paths. The path buttons go
        // by the current row rather than by the selection, so both are reset, and the row change
        // disables the buttons.
        connect(browse, &QPushButton::clicked, this, [this] {
            SearchPathListBox->clearSelection();
            SearchPathListBox->setCurrentRow(-1);
            const QString dir = browseFolder(QStringLiteral("Select folder"), JLinkPathEdit->text());
            if (!dir.isEmpty())
                JLinkPathEdit->setText(dir);
        });
        connect(addPath, &QPushButton::clicked, this, &TAppOptionsForm::AddPathClick);
        connect(ModifyPathButton, &QPushButton::clicked, this, &TAppOptionsForm::ModifyPathClick);
        connect(RemovePathButton, &QPushButton::clicked, this, [this] {
            // Deleting a list item also takes it out of the list, and deleting null does nothing.
            // The buttons are worked out again afterwards because the number of rows has changed.
            delete SearchPathListBox->currentItem();
            updatePathButtons();
        });
        connect(PathUpButton, &QPushButton::clicked, this, [this] { MovePathClick(-1); });
        connect(PathDownButton, &QPushButton::clicked, this, [this] { MovePathClick(1); });
        connect(SearchPathListBox, &QListWidget::currentRowChanged, this, &TAppOptionsForm::updatePathButtons);
        // Sets the starting state: with no current row, just "Add Path" can be used.
        updatePathButtons();
        debugTabs->addTab(tools, QStringLiteral("  JLink Tools  "));
        QWidget *targets = page(d);
        auto *tf = new QFormLayout;
        TargetDeviceBox = new QComboBox;
        TargetDeviceBox->setEditable(true);
        // The device names come as one comma-separated text, and empty parts are dropped. A
        // failure here must not stop the whole dialog from opening.
        try {
            TargetDeviceBox->addItems(toolchain::GetTargetDevices().split(QLatin1Char(','), Qt::SkipEmptyParts));
        } catch (const core::EVelmoraException &e) {
            qWarning("%s", qPrintable(e.message())); // the list stays empty; names can still be typed
        }
        // Adding items to an empty box selects the first one; this undoes that so no device seems
        // to be chosen. It runs before the index signal is connected.
        TargetDeviceBox->setCurrentIndex(-1);
        JLinkTargetEdit = new QLineEdit;
        tf->addRow(QStringLiteral("Select a device target :"), TargetDeviceBox);
        tf->addRow(QStringLiteral("Write JLink corresponding device name :"), JLinkTargetEdit);
        d->addLayout(tf);
        TargetValueList = table({QStringLiteral("Target"), QStringLiteral("JLink Target")});
        d->addWidget(TargetValueList);
        auto *tb = new QHBoxLayout;
        auto *addTarget = new QPushButton(QStringLiteral("Add / Update"));
        auto *removeTarget = new QPushButton(QStringLiteral("Remove"));
        tb->addWidget(addTarget);
        tb->addWidget(removeTarget);
        tb->addStretch();
        d->addLayout(tb);
        connect(addTarget, &QPushButton::clicked, this, &TAppOptionsForm::AddTargetClick);
        connect(removeTarget, &QPushButton::clicked, this, &TAppOptionsForm::RemoveTargetClick);
        // Another device: its J-Link name is to be written anew.
        connect(TargetDeviceBox, &QComboBox::currentIndexChanged, JLinkTargetEdit, &QLineEdit::clear);
        connect(TargetValueList, &QTableWidget::currentCellChanged, this, [this](int row) {
            if (row >= 0 && TargetValueList->item(row, 0)) {
                // An editable box takes any text, so a stored device that is not in the list is
                // shown as well.
                TargetDeviceBox->setCurrentText(TargetValueList->item(row, 0)->text());
                JLinkTargetEdit->setText(TargetValueList->item(row, 1)->text());
            }
        });
        debugTabs->addTab(targets, QStringLiteral("  Target Correspondence  "));
    }
    m_pages->addTab(debug, QStringLiteral("Debugging Options"));

    // 5 Tools
    QWidget *toolsPage = page(l);
    l->addWidget(new QLabel(QStringLiteral("Installed Tools")));
    ToolsList = new QListWidget;
    l->addWidget(ToolsList, 1);
    auto *tf = new QFormLayout;
    // Each pair holds the address of a member pointer and its caption, so the loop creates the
    // five read-only fields and stores them in the members that toolSelected fills. The first pair
    // is written out in full to fix the type for the braces that follow.
    for (auto [edit, caption] : {std::pair{&ToolNameView, "Tool name"}, {&ToolPathView, "Path"},
                                 {&ToolParamsView, "Command line parameters"}, {&ToolShortcutView, "Shortcut"},
                                 {&ToolVisibilityView, "Visibility"}}) {
        *edit = new QLineEdit;
        (*edit)->setReadOnly(true);
        tf->addRow(QString::fromLatin1(caption), *edit);
    }
    l->addLayout(tf);
    auto *toolButtons = new QHBoxLayout;
    auto *addTool = new QPushButton(QStringLiteral("Add Tool"));
    auto *modifyTool = new QPushButton(QStringLiteral("Modify Tool"));
    auto *deleteTool = new QPushButton(QStringLiteral("Delete Tool"));
    toolButtons->addWidget(addTool);
    toolButtons->addWidget(modifyTool);
    toolButtons->addWidget(deleteTool);
    toolButtons->addStretch();
    l->addLayout(toolButtons);
    connect(addTool, &QPushButton::clicked, this, &TAppOptionsForm::AddToolClick);
    connect(modifyTool, &QPushButton::clicked, this, &TAppOptionsForm::ModifyToolClick);
    connect(deleteTool, &QPushButton::clicked, this, &TAppOptionsForm::DeleteToolClick);
    connect(ToolsList, &QListWidget::currentRowChanged, this, &TAppOptionsForm::toolSelected);
    connect(ToolsList, &QListWidget::itemDoubleClicked, this, &TAppOptionsForm::ModifyToolClick);
    m_pages->addTab(toolsPage, QStringLiteral("Tools Management"));

    // One text for each tab, in tab order. Moving or inserting a tab means changing this list too,
    // as well as the page constants and PageOfTag.
    const QStringList descriptions{QStringLiteral("Setup the main options of the IDE"),
                                   QStringLiteral("Configure all your editor's preferences"),
                                   QStringLiteral("Configure Auto Completion and Auto Correction parameters"),
                                   QStringLiteral("Configure the FreePascal generated files"),
                                   QStringLiteral("Configure debugging features"),
                                   QStringLiteral("Configure your custom external tools")};
    // Shows the page's description, empty for an index outside the list. It also picks a first row
    // so the fields on a page are not blank: on the Tools page when no tool is current, on the
    // Code Assist page each time the page is opened.
    connect(m_pages, &QTabWidget::currentChanged, this, [this, descriptions](int index) {
        m_description->setText(descriptions.value(index));
        if (index == ToolsPage && ToolsList->count() > 0 && ToolsList->currentRow() < 0)
            ToolsList->setCurrentRow(0);
        if (index == CodeAssistPage && AutoCorrectTable->rowCount() > 0)
            AutoCorrectTable->setCurrentCell(0, 0);
    });
    // The first tab became current when it was added, before the handler was connected, so its
    // text has to be set by hand.
    m_description->setText(descriptions.first());

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("Save and Apply"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Accepting just closes the dialog with a positive result; the storing and saving is done by
    // ShowAllOptions after that.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Asks for a folder through the BrowseFolder callback when one is set, otherwise through the
// system dialog. Callers treat an empty result as "cancelled" and change nothing.
QString TAppOptionsForm::browseFolder(const QString &title, const QString &start)
{
    return BrowseFolder ? BrowseFolder(title, start) : QFileDialog::getExistingDirectory(this, title, start);
}

// Works out the four buttons from the current row. With three paths, row 0 gives Down but not Up,
// row 2 gives Up but not Down, and no current row disables all four. It has to be called after
// changes in the number of rows too, since those need not change the current row.
void TAppOptionsForm::updatePathButtons()
{
    const int row = SearchPathListBox->currentRow();
    const bool selected = row >= 0 && row < SearchPathListBox->count();
    ModifyPathButton->setEnabled(selected);
    RemovePathButton->setEnabled(selected);
    PathUpButton->setEnabled(selected && row > 0);
    PathDownButton->setEnabled(selected && row < SearchPathListBox->count() - 1);
}

// Starts browsing at the current path and appends the chosen folder, unless the same text is
// already listed.
void TAppOptionsForm::AddPathClick()
{
    const QListWidgetItem *current = SearchPathListBox->currentItem();
    const QString dir = browseFolder(QStringLiteral("Add search path"), current ? current->text() : QString());
    if (!dir.isEmpty() && SearchPathListBox->findItems(dir, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty())
        SearchPathListBox->addItem(dir);
    // The row count may have grown while the current row stayed the same: what was the last row
    // can now move down.
    updatePathButtons();
}

// Replaces the text in place, so the path keeps its position in the search order.
void TAppOptionsForm::ModifyPathClick()
{
    QListWidgetItem *current = SearchPathListBox->currentItem();
    if (!current)
        return;
    const QString dir = browseFolder(QStringLiteral("Modify a search path"), current->text());
    if (!dir.isEmpty())
        current->setText(dir);
}

// Moves the current path by one place, with -1 for up and 1 for down; a move past either end is
// ignored. For A, B, C with row 0 and step 1, A is taken out, leaving B, C, and inserted at 1,
// which gives B, A, C.
void TAppOptionsForm::MovePathClick(int step)
{
    const int row = SearchPathListBox->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= SearchPathListBox->count())
        return;
    SearchPathListBox->insertItem(to, SearchPathListBox->takeItem(row));
    // Keeps the moved path current, so repeated clicks carry it further. Taking the item out may
    // already have moved the current row to this number, in which case no signal comes; hence the
    // explicit update of the buttons below.
    SearchPathListBox->setCurrentRow(to);
    updatePathButtons();
}

// Replaces the built-in entries by the debugger's hardware back ends. It has to run before
// LoadFrom, which selects the stored solution: refilling the box afterwards would lose that
// selection.
void TAppOptionsForm::FillDebuggers(const toolchain::TIDEDebugger *debugger)
{
    if (!debugger)
        return;
    // The back ends are collected before the box is cleared, so that without a hardware one the
    // built-in entries stay.
    QList<const toolchain::TEmbeddedDebugger *> hardware;
    for (const toolchain::TEmbeddedDebugger *b : debugger->BackEnds())
        if (b->IsHardware())
            hardware << b;
    if (hardware.isEmpty())
        return;
    DebugSolutionBox->clear();
    for (const toolchain::TEmbeddedDebugger *b : hardware)
        DebugSolutionBox->addItem(b->DisplayName(), b->ShortName());
}

// Maps a command's tag to a tab: 71 is page 0, 73 is page 2 (Code Assist) and 76 is page 5
// (Tools). Other tags open the first page.
int TAppOptionsForm::PageOfTag(int tag)
{
    return tag >= 71 && tag <= 76 ? tag - 71 : 0;
}

// Shows the settings object in the widgets. The values held in the three files come from LoadFiles
// instead.
void TAppOptionsForm::LoadFrom(const core::TSettings &s)
{
    ReloadLastProjectBox->setChecked(s.OpenLastProject);
    // Set before the box for the opened files: when this one goes from checked to unchecked its
    // handler clears the other, and that must not wipe a value just loaded.
    SaveUserConfigBox->setChecked(s.SaveUserConfig);
    ReloadLastProjectFilesBox->setChecked(s.OpenLastFiles);
    // Needed in addition to the handler, since toggled is emitted on a change alone. A new dialog
    // starts with the box unchecked, so a stored "off" sends no signal and the dependent box would
    // stay enabled.
    ReloadLastProjectFilesBox->setEnabled(s.SaveUserConfig);
    (s.CommentStyle == 1 ? BraceRadio : SlashRadio)->setChecked(true);
    ShowCompilerWindowBox->setChecked(s.ShowCompilerWindow);
    SaveBeforeCompilBox->setChecked(s.SaveBeforeCompile);
    ShowWelcomePageBox->setChecked(s.ShowWelcomePage);
    PromptSnippetBox->setChecked(s.PromptSnippet);
    CreateMapBox->setChecked(s.CreateMapFile);
    CreateBinBox->setChecked(s.CreateBinFile);
    GenASMBox->setChecked(s.CreateAsmFile);
    UseAnsiStringBox->setChecked(s.UseAnsiString);
    const core::TDebuggerSettings &d = s.DebuggerSettings;
    // No solution chosen (or one not listed): nothing selected, and saving
    // keeps it as it is.
    DebugSolutionBox->setCurrentIndex(DebugSolutionBox->findData(d.SolutionName));
    HardDebugShortCutBox->setChecked(d.HardDebugPriority);
    ProtocolComboBox->setCurrentIndex(ProtocolComboBox->findText(d.Protocol, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // The speed is shown and edited as stored.
    JTagSpeedEdit->setValue(d.Speed);
    JLinkPathEdit->setText(d.ToolPath);
    UseFlashBox->setChecked(d.UseFlash);
    FlashAfterCompileBox->setChecked(d.FlashAfterCompile);
    ShowToolBarBox->setChecked(d.ShowFlashToolBar);
    MinimizeJFlashBox->setChecked(d.MinimizeJFlash);
    UseGUIServerBox->setChecked(d.UseGUIMode);
    SearchPathListBox->clear();
    SearchPathListBox->addItems(d.ScriptPaths);
    updatePathButtons();
    TargetValueList->setRowCount(0);
    for (const QString &pair : d.TargetCorrespondence) {
        // Splits at the first "=": for "DEV1=CHIP1" the position is 4, which gives "DEV1" and
        // "CHIP1". An entry without "=" is listed with an empty target. Rows are appended without
        // a search, so the order of the list is kept.
        const int eq = pair.indexOf(QLatin1Char('='));
        setRow(TargetValueList, -1, eq < 0 ? pair : pair.left(eq), eq < 0 ? QString() : pair.mid(eq + 1));
    }
}

// Writes the widgets into the settings object in memory; saving that object is left to the caller.
// Editor, code assist and tool values are not part of it and go through SaveFiles.
void TAppOptionsForm::StoreTo(core::TSettings &s) const
{
    s.OpenLastProject = ReloadLastProjectBox->isChecked();
    s.OpenLastFiles = ReloadLastProjectFilesBox->isChecked();
    s.SaveUserConfig = SaveUserConfigBox->isChecked();
    s.CommentStyle = BraceRadio->isChecked() ? 1 : 0;
    s.ShowCompilerWindow = ShowCompilerWindowBox->isChecked();
    s.SaveBeforeCompile = SaveBeforeCompilBox->isChecked();
    s.ShowWelcomePage = ShowWelcomePageBox->isChecked();
    s.PromptSnippet = PromptSnippetBox->isChecked();
    s.CreateMapFile = CreateMapBox->isChecked();
    s.CreateBinFile = CreateBinBox->isChecked();
    s.CreateAsmFile = GenASMBox->isChecked();
    s.UseAnsiString = UseAnsiStringBox->isChecked();
    core::TDebuggerSettings &d = s.DebuggerSettings;
    if (DebugSolutionBox->currentIndex() >= 0)
        d.SolutionName = DebugSolutionBox->currentData().toString();
    d.HardDebugPriority = HardDebugShortCutBox->isChecked();
    d.Protocol = ProtocolComboBox->currentText();
    d.Speed = JTagSpeedEdit->value();
    d.ToolPath = JLinkPathEdit->text();
    d.UseFlash = UseFlashBox->isChecked();
    d.FlashAfterCompile = FlashAfterCompileBox->isChecked();
    d.ShowFlashToolBar = ShowToolBarBox->isChecked();
    d.MinimizeJFlash = MinimizeJFlashBox->isChecked();
    d.UseGUIMode = UseGUIServerBox->isChecked();
    // The settings object still holds the old lists, so each is emptied before the rows are
    // appended; otherwise the entries would double with each save.
    d.ScriptPaths.clear();
    for (int i = 0; i < SearchPathListBox->count(); ++i)
        d.ScriptPaths << SearchPathListBox->item(i)->text();
    d.TargetCorrespondence.clear();
    // Joins the two columns again as "device=target", the form LoadFrom splits. AddTargetClick
    // refuses "=" on either side, so an entry made there comes back as the same pair.
    for (int r = 0; r < TargetValueList->rowCount(); ++r)
        d.TargetCorrespondence << TargetValueList->item(r, 0)->text() + QLatin1Char('=')
                                      + TargetValueList->item(r, 1)->text();
}

// Reads the tools, the editor settings and the code assist data into the dialog's own copies, then
// shows them. Later edits change the copies and widgets, and SaveFiles writes them out.
void TAppOptionsForm::LoadFiles(const QString &folder)
{
    m_tools = core::LoadTools(fileIn(folder, core::kToolsFile));
    m_editor = core::LoadEditorSettings(fileIn(folder, core::kEditorSettingsFile));
    m_assist = core::LoadCodeAssist(fileIn(folder, core::kCodeAssistFile));
    refillTools();
    // Each setChecked and setValue below can send a signal that ends in applyPreview. The flag
    // holds those back, so the preview is not redrawn from a mix of old and new values.
    m_loading = true;
    ShowActiveLineBox->setChecked(m_editor.HighlightActiveLine);
    ShowMarginBox->setChecked(m_editor.ShowRightMargin);
    MarginSpin->setValue(m_editor.RightMarginPosition);
    // Set directly because an unchanged box sends no toggled signal that would do it.
    MarginSpin->setEnabled(m_editor.ShowRightMargin);
    ShowGutterBox->setChecked(m_editor.ShowGutter);
    ShowLineNumbersBox->setChecked(m_editor.ShowLineNumbers);
    // The minimum has to be right before the value is set, since a spin box forces the value into
    // its current range. With a minimum that is too high, a narrower stored width would be raised.
    GutterSpin->setMinimum(core::TEditorSettings::MinGutterWidth(m_editor.ShowLineNumbers));
    GutterSpin->setValue(m_editor.Width);
    UseGradientBox->setChecked(m_editor.UseGradientColor);
    UseFoldingBox->setChecked(m_editor.Enabling);
    ShowIndentBox->setChecked(m_editor.ShowIndentGuides);
    FoldCaseSensitiveBox->setChecked(m_editor.CaseSensitive);
    ShowCodeHintBox->setChecked(m_editor.ShowCollapsedCodeHint);
    // A stored colour is kept for the line while it is not shown.
    if (!core::IsNoneColor(m_editor.ActiveLineColor))
        m_lineColor = m_editor.ActiveLineColor;
    showLineColor();
    setColor(BackgroundColorButton, m_editor.Color);
    setColor(StartColorButton, m_editor.GradientStartColor);
    setColor(EndColorButton, m_editor.GradientEndColor);
    setColor(FoldLineColorButton, m_editor.FoldingBarLinesColor);
    setColor(FoldButtonColorButton, m_editor.CodeHintButtonColor);
    setColor(CollapsedColorButton, m_editor.CollapsedLineColor);
    m_loading = false;
    // Run after the flag is cleared, followed by one update of the preview with everything loaded.
    // With no attribute selected this call does nothing.
    attributeSelected();
    applyPreview();
    AutoCorrectBox->setChecked(m_assist.AutoCorrectActive);
    AutoCompleteBox->setChecked(m_assist.AutoCompleteActive);
    AutoCorrectTable->setRowCount(0);
    for (const core::TAutoCorrectItem &i : m_assist.AutoCorrect)
        setRow(AutoCorrectTable, -1, i.OriginalValue, i.ReplacementValue);
    // The rows are filled in the order of m_assist.AutoComplete from an empty table, which sets up
    // the rule that row and entry number agree.
    AutoCompleteTable->setRowCount(0);
    for (const core::TAutoCompleteItem &i : m_assist.AutoComplete)
        setRow(AutoCompleteTable, -1, i.Trigger, i.Comment);
}

// Gathers the editor settings as they stand in the dialog. It starts from m_editor because that
// copy holds what no single widget has: the attributes, edited there in place, and any setting the
// dialog does not offer.
core::TEditorSettings TAppOptionsForm::EditorSettings() const
{
    core::TEditorSettings editor = m_editor;
    editor.HighlightActiveLine = ShowActiveLineBox->isChecked();
    // This is clNone while the active line is switched off. The colour the user picked stays in
    // m_lineColor for as long as the dialog is open.
    editor.ActiveLineColor = colorOf(LineColorButton);
    editor.ShowRightMargin = ShowMarginBox->isChecked();
    editor.RightMarginPosition = MarginSpin->value();
    editor.Color = colorOf(BackgroundColorButton);
    editor.ShowGutter = ShowGutterBox->isChecked();
    editor.ShowLineNumbers = ShowLineNumbersBox->isChecked();
    editor.Width = GutterSpin->value();
    editor.UseGradientColor = UseGradientBox->isChecked();
    editor.GradientStartColor = colorOf(StartColorButton);
    editor.GradientEndColor = colorOf(EndColorButton);
    editor.Enabling = UseFoldingBox->isChecked();
    editor.ShowIndentGuides = ShowIndentBox->isChecked();
    editor.CaseSensitive = FoldCaseSensitiveBox->isChecked();
    editor.ShowCollapsedCodeHint = ShowCodeHintBox->isChecked();
    editor.FoldingBarLinesColor = colorOf(FoldLineColorButton);
    editor.CodeHintButtonColor = colorOf(FoldButtonColorButton);
    editor.CollapsedLineColor = colorOf(CollapsedColorButton);
    return editor;
}

// Shows the unsaved state in the sample editor. It is the common end of the editor handlers and
// does nothing while m_loading is set.
void TAppOptionsForm::applyPreview()
{
    if (!m_loading)
        m_preview->ApplyEditorAppearance(core::EditorAppearance(EditorSettings()));
}

// Keeps the line colour button in step with its check box. Unchecked, the button holds clNone and
// is disabled; checked again, it gets m_lineColor back, or 0xE0FFFF if no colour was ever stored
// or picked.
void TAppOptionsForm::showLineColor()
{
    const bool shown = ShowActiveLineBox->isChecked();
    const TColor line = core::IsNoneColor(m_lineColor) ? kDefaultActiveLineColor : m_lineColor;
    setColor(LineColorButton, shown ? line : clNone);
    LineColorButton->setEnabled(shown);
    applyPreview();
}

// Handles the click on each of the colour buttons. An invalid colour means that the user
// cancelled. Three cases follow: the line colour goes to m_lineColor, the two attribute colours go
// to the selected attribute, and the others stay on their button.
void TAppOptionsForm::ColorClick(QPushButton *button)
{
    const QColor current = core::ThemeColor(colorOf(button));
    // A button without a colour opens the colour dialog at white, as an invalid colour is no
    // usable starting point.
    const QColor chosen = ChooseColor ? ChooseColor(current)
                                      : QColorDialog::getColor(current.isValid() ? current : QColor(Qt::white), this);
    if (!chosen.isValid())
        return;
    // The button is not set here: showLineColor fills it from m_lineColor, so a value set directly
    // on the button would be overwritten.
    if (button == LineColorButton) {
        m_lineColor = toTColor(chosen);
        showLineColor();
        return;
    }
    const int row = AttributesList->currentRow();
    const bool attribute = button == FontColorButton || button == AttrBackgroundButton;
    if (attribute && (row < 0 || row >= core::hkCount))
        return; // no attribute selected
    setColor(button, toTColor(chosen));
    // The two attribute buttons are shared by all the attributes, so their colour has to be
    // written to the selected one at once; choosing another row replaces what the buttons show.
    if (button == FontColorButton)
        m_editor.Attributes[row].Foreground = toTColor(chosen);
    else if (button == AttrBackgroundButton)
        m_editor.Attributes[row].Background = toTColor(chosen);
    applyPreview();
}

void TAppOptionsForm::attributeSelected()
{
    const int row = AttributesList->currentRow();
    if (row < 0 || row >= core::hkCount)
        return;
    const core::THighlighterAttribute &a = m_editor.Attributes[row];
    // The old value is put back at the end instead of false, so a call made during loading does
    // not end the loading early. Without the flag, the first style box to change would run
    // attributeStyleChanged, which reads all four boxes and would write the previous attribute's
    // remaining styles into this one.
    const bool loading = m_loading;
    m_loading = true; // showing an attribute changes nothing
    setColor(FontColorButton, a.Foreground);
    setColor(AttrBackgroundButton, a.Background);
    BoldBox->setChecked(a.Bold);
    ItalicBox->setChecked(a.Italic);
    UnderlineBox->setChecked(a.Underline);
    StrikeOutBox->setChecked(a.StrikeOut);
    m_loading = loading;
}

// Writes all four styles to the selected attribute, so it need not know which box changed. While
// attributeSelected sets the boxes, m_loading makes it return at once.
void TAppOptionsForm::attributeStyleChanged()
{
    const int row = AttributesList->currentRow();
    if (m_loading || row < 0 || row >= core::hkCount)
        return;
    core::THighlighterAttribute &a = m_editor.Attributes[row];
    a.Bold = BoldBox->isChecked();
    a.Italic = ItalicBox->isChecked();
    a.Underline = UnderlineBox->isChecked();
    a.StrikeOut = StrikeOutBox->isChecked();
    applyPreview();
}

// Writes the three files and returns an empty string, or the message of the first failure. A
// failure skips the files after it, while those already written stay: if the editor settings fail,
// the tools are saved and the code assist data is not.
QString TAppOptionsForm::SaveFiles(const QString &folder) const
{
    const core::TEditorSettings editor = EditorSettings();
    core::TCodeAssistSettings assist;
    assist.AutoCorrectActive = AutoCorrectBox->isChecked();
    assist.AutoCompleteActive = AutoCompleteBox->isChecked();
    // An auto-correct item is fully shown in its two columns, so the table is the source here. The
    // auto-complete items come from m_assist because their values are not in the table.
    for (int r = 0; r < AutoCorrectTable->rowCount(); ++r)
        assist.AutoCorrect << core::TAutoCorrectItem{AutoCorrectTable->item(r, 0)->text(),
                                                     AutoCorrectTable->item(r, 1)->text()};
    assist.AutoComplete = m_assist.AutoComplete;
    try {
        core::SaveTools(m_tools, fileIn(folder, core::kToolsFile));
        core::SaveEditorSettings(editor, fileIn(folder, core::kEditorSettingsFile));
        core::SaveCodeAssist(assist, fileIn(folder, core::kCodeAssistFile));
    } catch (const core::EVelmoraException &e) {
        return e.message();
    }
    return {};
}

// Adds a replacement, or changes it when the same original text is already listed. The match
// respects case, so "teh" and "Teh" are two entries.
void TAppOptionsForm::AddAutoCorrectClick()
{
    if (OriginalEdit->text().isEmpty() || ReplacementEdit->text().isEmpty()) {
        core::showError(kCaption, kFillAll);
        return;
    }
    setRow(AutoCorrectTable, rowOf(AutoCorrectTable, OriginalEdit->text()), OriginalEdit->text(),
           ReplacementEdit->text());
}

void TAppOptionsForm::RemoveAutoCorrectClick()
{
    if (AutoCorrectTable->rowCount() > 0 && AutoCorrectTable->currentRow() >= 0)
        AutoCorrectTable->removeRow(AutoCorrectTable->currentRow());
    // Cleared after the removal: taking out the row can move the current cell, and the table's
    // handler then fills the fields with the neighbouring entry.
    OriginalEdit->clear();
    ReplacementEdit->clear();
}

// Adds an item, or replaces the one with the same trigger, in both m_assist and the table. All
// three fields are required.
void TAppOptionsForm::AddAutoCompleteClick()
{
    const QString value = ValueEdit->toPlainText();
    if (TriggerEdit->text().isEmpty() || CommentEdit->text().isEmpty() || value.isEmpty()) {
        core::showError(kCaption, kFillAll);
        return;
    }
    const int row = rowOf(AutoCompleteTable, TriggerEdit->text());
    // The value is kept as a list of lines, blank ones included: "begin", an empty line and "end;"
    // give three entries. The table's handler joins them with line breaks again.
    const core::TAutoCompleteItem item{TriggerEdit->text(), CommentEdit->text(), value.split(QLatin1Char('\n'))};
    // For a new trigger the row is -1, and both the list and the table append, so the item gets
    // the same number in each. A known trigger is replaced at its place in both.
    if (row >= 0 && row < m_assist.AutoComplete.size())
        m_assist.AutoComplete[row] = item;
    else
        m_assist.AutoComplete << item;
    setRow(AutoCompleteTable, row, item.Trigger, item.Comment);
}

// Takes the item out of the table and out of m_assist at the same index; leaving either out would
// shift the later rows against their values. The fields are cleared last because removing the row
// can refill them.
void TAppOptionsForm::RemoveAutoCompleteClick()
{
    const int row = AutoCompleteTable->currentRow();
    if (row >= 0 && row < m_assist.AutoComplete.size()) {
        AutoCompleteTable->removeRow(row);
        m_assist.AutoComplete.removeAt(row);
    }
    TriggerEdit->clear();
    CommentEdit->clear();
    ValueEdit->clear();
}

// Assigns a J-Link device name to a target device, one row per device: adding a listed device
// again replaces its name. Refused input stays in the fields so the user can correct it.
void TAppOptionsForm::AddTargetClick()
{
    const QString device = TargetDeviceBox->currentText();
    const QString target = JLinkTargetEdit->text();
    if (device.isEmpty() || target.isEmpty()) {
        core::showError(kCaption, kFillAll);
        return;
    }
    // Stored as "device=target": neither side may hold "=".
    if (device.contains(QLatin1Char('=')) || target.contains(QLatin1Char('='))) {
        core::showError(kCaption, QStringLiteral("A device name cannot hold \"=\"."));
        return;
    }
    // The J-Link name goes to the server's command line as the device.
    if (!toolchain::IsJLinkDeviceName(target)) {
        core::showError(kCaption, QStringLiteral("\"%1\" is no J-Link device name: it holds only letters, digits "
                                                 "and the signs _ - . / and does not begin with -.")
                                      .arg(target));
        return;
    }
    setRow(TargetValueList, rowOf(TargetValueList, device), device, target);
    TargetDeviceBox->setCurrentText(QString());
    JLinkTargetEdit->clear();
}

void TAppOptionsForm::RemoveTargetClick()
{
    if (TargetValueList->currentRow() >= 0)
        TargetValueList->removeRow(TargetValueList->currentRow());
    // Cleared after the removal, since the table's handler may have copied the next current row
    // into the fields.
    TargetDeviceBox->setCurrentText(QString());
    JLinkTargetEdit->clear();
}

// Rebuilds the list from m_tools in the same order, so a row number is the index of the tool.
// Clearing loses the current row, and callers that want a selection have to set it again. The
// icons are looked up from the tool's file.
void TAppOptionsForm::refillTools()
{
    QFileIconProvider icons;
    ToolsList->clear();
    for (const core::TToolObject &t : m_tools)
        ToolsList->addItem(new QListWidgetItem(icons.icon(QFileInfo(t.FullPath)), t.Name));
}

// Shows the current tool in the read-only fields. Without a valid row a default tool is shown
// instead, so the data of a deleted one does not remain. A visibility other than 0 or 1 is shown
// as empty text.
void TAppOptionsForm::toolSelected()
{
    const int row = ToolsList->currentRow();
    const core::TToolObject t = row >= 0 && row < m_tools.size() ? m_tools.at(row) : core::TToolObject();
    ToolNameView->setText(t.Name);
    ToolPathView->setText(t.FullPath);
    ToolParamsView->setText(t.Params);
    ToolShortcutView->setText(t.Shortcut);
    ToolVisibilityView->setText(t.Visibility == 0 ? kShowOnGroup : t.Visibility == 1 ? kShowOnPopup : QString());
}

// Runs the tool dialog and appends the result to m_tools; the tools file is not written until
// SaveFiles. RunToolDialog, when set, replaces the modal dialog and reports whether it was
// accepted.
void TAppOptionsForm::AddToolClick()
{
    TAddToolsForm dialog(this);
    dialog.CheckShortcut = [this](const QKeySequence &k) { return ToolShortcutRefusal(k, m_tools); };
    if (!(RunToolDialog ? RunToolDialog(dialog) : dialog.exec() == QDialog::Accepted))
        return;
    m_tools << dialog.Tool();
    refillTools();
    // Selects the new tool, the last one: with three tools that is row 2.
    ToolsList->setCurrentRow(int(m_tools.size()) - 1);
}

void TAppOptionsForm::ModifyToolClick()
{
    const int row = ToolsList->currentRow();
    if (row < 0 || row >= m_tools.size())
        return;
    TAddToolsForm dialog(this);
    dialog.SetModifyHeader();
    dialog.SetTool(m_tools.at(row));
    // The tool being edited is left out of the comparison, as otherwise its own unchanged shortcut
    // would be checked against itself. The row stays valid during the check because m_tools is
    // changed after the dialog closes.
    dialog.CheckShortcut = [this, row](const QKeySequence &k) {
        QList<core::TToolObject> others = m_tools;
        others.removeAt(row);
        return ToolShortcutRefusal(k, others);
    };
    if (!(RunToolDialog ? RunToolDialog(dialog) : dialog.exec() == QDialog::Accepted))
        return;
    m_tools[row] = dialog.Tool();
    refillTools();
    ToolsList->setCurrentRow(row);
    // Called directly because the row number may be the same as before, and setCurrentRow sends a
    // signal on a change alone; the fields have to show the modified data either way.
    toolSelected();
}

// Removes the current tool without asking; as with the other edits, cancelling the options dialog
// brings it back. The list is rebuilt with no row chosen, so toolSelected is called to replace the
// old details.
void TAppOptionsForm::DeleteToolClick()
{
    const int row = ToolsList->currentRow();
    if (row < 0 || row >= m_tools.size())
        return;
    m_tools.removeAt(row);
    refillTools();
    toolSelected();
}

// ---- The options command

bool ShowAllOptions(TMainForm *form, int tag, const std::function<bool(TAppOptionsForm &)> &run)
{
    // Runs the whole command and returns true when the options were accepted. Without a settings
    // object, or after a cancel, it returns false and nothing has been stored.
    core::TSettings *settings = core::IDESettings();
    if (!settings)
        return false;
    TAppOptionsForm dialog(form);
    dialog.FillDebuggers(toolchain::IDEDebugger());
    dialog.LoadFrom(*settings);
    dialog.LoadFiles();
    // Comes after the loading because the change of page can select a first row, which needs
    // filled lists.
    dialog.Pages()->setCurrentIndex(TAppOptionsForm::PageOfTag(tag));
    // A given run function takes the place of the modal dialog, so the steps around it can be used
    // without user input.
    if (!(run ? run(dialog) : dialog.exec() == QDialog::Accepted))
        return false;
    // From here on the shared settings object holds the new values; the code below and the saves
    // read them from there.
    dialog.StoreTo(*settings);
    // The welcome page follows the setting.
    if (QAction *welcome = form->action(QStringLiteral("ShowWelcomePageAction"))) {
        if (welcome->isChecked() || !welcome->isEnabled())
            welcome->setChecked(settings->ShowWelcomePage);
        // setChecked does not send triggered, so it is sent by hand for handlers that are
        // connected to that signal.
        emit welcome->triggered(welcome->isChecked());
    }
    core::saveOrTell(kCaption, [settings] { settings->SaveSettings(); });
    core::saveOrTell(kCaption, [settings] { settings->SaveCompilerSettings(); });
    core::saveOrTell(kCaption, [settings] { settings->SaveDebuggerSettings(); });
    // A failure is reported but does not end the command: the refresh below still runs, and the
    // result is still true.
    const QString error = dialog.SaveFiles();
    if (!error.isEmpty())
        core::showError(QStringLiteral("Options..."), error);
    // These calls are handed none of the new values, so they have to come after the settings were
    // stored and the files written. The document manager may be absent.
    if (TDocumentManager *documents = DocumentManager()) {
        documents->LoadHighlighterSettings();
        documents->ReloadEditorSettings();
    }
    form->LoadCodeAssist();
    LoadTools(form);
    // Passes on the solution as it now stands in the settings, which is the former one when
    // nothing was selected in the box.
    if (toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger())
        debugger->SelectDebugger(settings->DebuggerSettings.SolutionName);
    return true;
}

// Connects the options buttons to ShowAllOptions. An action that the form does not have is
// skipped.
void installOptionsCommands(TMainForm *form)
{
    for (const char *name : {"AllOptionsButton", "EnvironmentOptionsButton", "EditorSettingsButton",
                             "CodeAssistantButton", "CompilerOptionsButton", "DebugOptionsButton",
                             "ToolsOptionsButton"}) {
        if (QAction *a = form->action(QString::fromLatin1(name))) {
            // The tag is read from the action's data at the time of the click and picks the page
            // through PageOfTag. An action without data gives 0 and so opens the first page.
            QObject::connect(a, &QAction::triggered, form, [form, a] { ShowAllOptions(form, a->data().toInt()); });
            // The same condition that ShowAllOptions checks first, so the buttons are not offered
            // when the command would return at once.
            form->ActionUpdater()->setEnabledRule(a, [] { return core::IDESettings() != nullptr; });
        }
    }
}

} // namespace velmora::shell
