/*
 * Edits print settings in a dialog with pages for the margins, the header and the footer.
 * LoadFromPrint copies the settings into the widgets, and SaveToPrint reads the widgets back into
 * a settings object, so nothing reaches the caller's settings before that call. Between the two,
 * m_working and m_unit hold the margins and the unit that the fields are written in, and
 * unitChanged converts them. The header and footer texts live in six text boxes, one line of text
 * per printed line, and the tool buttons act on the box remembered in m_current.
 */
#include "shell/viewers/PrintSetupUnit.h"

#include "core/viewers/PrintLayout.h"
#include "core/base/Prompter.h"
#include "core/theme/ui/ThemeStyle.h"
#include "shell/viewers/EditorPrinter.h"
#include "shell/main/Velmorix.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QFontDialog>
#include <QFontInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora::shell {

namespace {

// Packs the channels with red in the lowest byte: QColor(255, 128, 0) gives 0x0080FF. Alpha is
// dropped, and an invalid colour gives 0, which is black.
core::TColor toTColor(const QColor &c)
{
    return core::TColor((c.blue() << 16) | (c.green() << 8) | c.red());
}

core::TPrintFont toPrintFont(const QFont &font)
{
    core::TPrintFont f;
    f.Name = font.family();
    // A font sized in pixels reports -1 for both point sizes, so it ends up with the fallback of
    // 10 below.
    f.Size = font.pointSize() > 0 ? font.pointSize() : qRound(font.pointSizeF());
    if (f.Size <= 0)
        f.Size = 10;
    f.Bold = font.bold();
    f.Italic = font.italic();
    f.Underline = font.underline();
    return f;
}

// Takes over all the font's properties, not just those set explicitly, so a line formatted with it
// does not pick up parts of the document's default font.
QTextCharFormat lineFormat(const QFont &font)
{
    QTextCharFormat format;
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    return format;
}

} // namespace

QColor PrintBoxFrameColor(bool focused, bool hovered)
{
    return focused || hovered ? QColor(88, 239, 96) : QColor(0x80, 0x80, 0x80);
}

// ---- TPrintTextBox

TPrintTextBox::TPrintTextBox(const QString &name, QWidget *parent) : QFrame(parent)
{
    setObjectName(name);
    auto *layout = new QVBoxLayout(this);
    // The two free pixels on each side are where paintEvent draws its two outlines; the editor
    // covers the rest.
    layout->setContentsMargins(2, 2, 2, 2);
    m_edit = new QTextEdit(this);
    m_edit->setObjectName(name + QStringLiteral("Edit"));
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setAcceptRichText(false);
    m_edit->setLineWrapMode(QTextEdit::NoWrap);
    m_edit->setMinimumHeight(70);
    // The keyboard focus goes to the inner editor, so the frame learns of focus changes through
    // this filter.
    m_edit->installEventFilter(this);
    layout->addWidget(m_edit);
    setAttribute(Qt::WA_Hover);
}

QColor TPrintTextBox::FrameColor() const
{
    return PrintBoxFrameColor(m_edit->hasFocus(), m_hovered);
}

// Draws two nested one-pixel outlines. A one-pixel pen reaches one pixel beyond the rectangle's
// width, hence the extra -1: in a box 100 wide the outer outline runs from pixel 0 to 99 and the
// inner one from 1 to 98.
void TPrintTextBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    p.setPen(FrameColor());
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(Qt::white);
    p.drawRect(r.adjusted(1, 1, -2, -2));
}

void TPrintTextBox::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QFrame::enterEvent(event);
}

void TPrintTextBox::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QFrame::leaveEvent(event);
}

// Only asks for a repaint and passes the event on, so the editor still handles its focus. The
// colour is worked out later, in paintEvent, when the focus has settled.
bool TPrintTextBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QFrame::eventFilter(watched, event);
}

// ---- TPrintSetupForm

TPrintSetupForm::TPrintSetupForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintSetupForm"));
    setWindowTitle(QStringLiteral("Print Options..."));
    auto *outer = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->addTab(makeMarginsPage(), QStringLiteral("Margins"));
    PageControl->addTab(makeBandPage(false), QStringLiteral("Header"));
    PageControl->addTab(makeBandPage(true), QStringLiteral("Footer"));
    outer->addWidget(PageControl);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkButton"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TPrintSetupForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TPrintSetupForm::reject);
    outer->addWidget(buttons);

    // ChooseFont and ChooseColor are replaceable functions with one contract: true with the
    // argument changed, or false with the argument left as it was.
    ChooseFont = [this](QFont &font) {
        bool ok = false;
        // A family the system lacks (the default Arial) would open as the
        // dialog's first family in its plain style: the family drawn in its
        // place keeps the line's style.
        QFont shown = font;
        // QFontInfo names the family that is really drawn for this font.
        shown.setFamily(QFontInfo(font).family());
        const QFont chosen = QFontDialog::getFont(&ok, shown, this);
        if (ok)
            font = chosen;
        return ok;
    };
    ChooseColor = [this](QColor &color) {
        const QColor chosen = QColorDialog::getColor(color, this);
        // A cancelled colour dialog returns an invalid colour, which is how cancelling is
        // recognised.
        if (chosen.isValid())
            color = chosen;
        return chosen.isValid();
    };
    // The application reports focus changes for all its windows, so focusChanged has to pick out
    // the editors of this form. With the form as context, the connection ends when the form is
    // destroyed.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusChanged(now); });
    // Changing pages takes the focus from the box.
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (m_current && m_current->Edit()->hasFocus())
            PageControl->currentWidget()->setFocus();
        updateTools();
    });
    // Fills the fields, m_working and m_unit together, since a change of unit relies on all three
    // agreeing.
    LoadFromPrint(core::TPrintSettings());
    updateTools();
}

QWidget *TPrintSetupForm::makeMarginsPage()
{
    auto *page = new QWidget(this);
    auto *layout = new QHBoxLayout(page);
    auto *margins = new QGroupBox(QStringLiteral("Margins"), page);
    auto *grid = new QGridLayout(margins);
    UnitsBox = new QComboBox(margins);
    UnitsBox->setObjectName(QStringLiteral("UnitsBox"));
    // The index in this list is cast to TUnitSystem and back, so the names must stand in the order
    // of that enumeration.
    UnitsBox->addItems(UnitNames);
    grid->addWidget(new QLabel(QStringLiteral("Units:"), margins), 0, 0);
    grid->addWidget(UnitsBox, 0, 1, 1, 3);
    static const char *const names[10] = {"Left",   "Right",  "Top",  "Bottom",  "Gutter",
                                          "Header", "Footer", "LeftIndent", "RightIndent", "InternalMargin"};
    static const char *const captions[10] = {"Left:",   "Right:",  "Top:",    "Bottom:",          "Gutter:",
                                             "Header:", "Footer:", "Left text indent:", "Right text indent:",
                                             "Internal margin:"};
    // One index ties together the name, the caption, the field in MarginEdits and the number in
    // the arrays that core::MarginValues and core::ReadMargins use, so a reordering has to be made
    // everywhere. The first five fields fill the left pair of columns and the others the right:
    // index 7, the left text indent, gets row 1 + 7 % 5 = 3, with its label in column 2 and its
    // field in column 3.
    for (int i = 0; i < 10; ++i) {
        auto *edit = new QLineEdit(margins);
        edit->setObjectName(QString::fromLatin1(names[i]) + QStringLiteral("Edit"));
        edit->setMinimumWidth(80);
        edit->setMaximumWidth(120);
        MarginEdits[size_t(i)] = edit;
        const int row = 1 + i % 5;
        const int column = i < 5 ? 0 : 2;
        grid->addWidget(new QLabel(QString::fromLatin1(captions[i]), margins), row, column);
        grid->addWidget(edit, row, column + 1);
    }
    MirrorMarginsBox = new QCheckBox(QStringLiteral("Mirror margins"), margins);
    MirrorMarginsBox->setObjectName(QStringLiteral("MirrorMarginsBox"));
    grid->addWidget(MirrorMarginsBox, 6, 0, 1, 4);
    layout->addWidget(margins, 1);

    auto *options = new QGroupBox(QStringLiteral("Options"), page);
    auto *column = new QVBoxLayout(options);
    const auto box = [&](const char *name, const char *caption) {
        auto *b = new QCheckBox(QString::fromLatin1(caption), options);
        b->setObjectName(QString::fromLatin1(name));
        column->addWidget(b);
        return b;
    };
    LineNumbersBox = box("LineNumbersBox", "Line numbers");
    LineNumbersInMarginBox = box("LineNumbersInMarginBox", "Print line numbers in margin");
    PrintSyntaxBox = box("PrintSyntaxBox", "Print syntax");
    UseColorsBox = box("UseColorsBox", "Use colors");
    WrapLinesBox = box("WrapLinesBox", "Wrap lines");
    column->addStretch(1);
    layout->addWidget(options);

    // Connected only now: addItems already selects the first entry, and that would call
    // unitChanged before the margin fields exist.
    connect(UnitsBox, &QComboBox::currentIndexChanged, this, &TPrintSetupForm::unitChanged);
    return page;
}

// Builds the header page or the footer page with the same layout. The flag chooses the object
// names and the members that receive the widgets, so LoadFromPrint and SaveToPrint can address
// both bands with the same flag.
QWidget *TPrintSetupForm::makeBandPage(bool footer)
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    auto *tools = new QHBoxLayout;
    static const char *const toolNames[ToolCount] = {"PageNumber", "PageCount", "Time",   "Date",     "Title",
                                                     "Font",       "Bold",      "Italic", "Underline"};
    static const char *const toolCaptions[ToolCount] = {"Page #", "Pages", "Time", "Date", "Title",
                                                        "Font...", "B",    "I",    "U"};
    static const char *const toolHints[ToolCount] = {"Insert the page number",  "Insert the page count",
                                                     "Insert the time",          "Insert the date",
                                                     "Insert the title",         "Font of the line",
                                                     "Bold line",                "Italic line",
                                                     "Underlined line"};
    // The loop index is the tool's number in TTool, so the three tables above must follow the
    // order of that enumeration.
    for (int t = 0; t < ToolCount; ++t) {
        auto *button = new QToolButton(page);
        button->setObjectName(QString::fromLatin1(footer ? "F" : "H") + QString::fromLatin1(toolNames[t]) +
                              QStringLiteral("Button"));
        button->setText(QString::fromLatin1(toolCaptions[t]));
        button->setToolTip(QString::fromLatin1(toolHints[t]));
        // The box keeps the focus while a button is pressed.
        button->setFocusPolicy(Qt::NoFocus);
        QFont f = button->font();
        if (t == BoldTool)
            f.setBold(true);
        if (t == ItalicTool)
            f.setItalic(true);
        if (t == UnderlineTool)
            f.setUnderline(true);
        button->setFont(f);
        connect(button, &QToolButton::clicked, this, [this, t] { ToolClick(TTool(t)); });
        m_tools[footer ? 1 : 0][size_t(t)] = button;
        tools->addWidget(button);
    }
    tools->addStretch(1);
    layout->addLayout(tools);

    auto *row = new QGridLayout;
    const QString prefix = footer ? QStringLiteral("REFooter") : QStringLiteral("REHeader");
    const QStringList captions{QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")};
    for (int i = 0; i < 3; ++i) {
        auto *box = new TPrintTextBox(prefix + captions.at(i), page);
        row->addWidget(new QLabel(captions.at(i), page), 0, i);
        row->addWidget(box, 1, i);
        // The conditional expression yields the member itself, so the box is stored in the one
        // picked by position: 0 left, 1 centre, 2 right.
        if (footer)
            (i == 0 ? REFooterLeft : i == 1 ? REFooterCenter : REFooterRight) = box;
        else
            (i == 0 ? REHeaderLeft : i == 1 ? REHeaderCenter : REHeaderRight) = box;
    }
    layout->addLayout(row, 1);

    auto *frame = new QGroupBox(QStringLiteral("Frame"), page);
    auto *grid = new QGridLayout(frame);
    const QString p = footer ? QStringLiteral("F") : QStringLiteral("H");
    const auto check = [&](const QString &name, const QString &caption, int r, int c) {
        auto *b = new QCheckBox(caption, frame);
        b->setObjectName(name);
        grid->addWidget(b, r, c);
        return b;
    };
    QCheckBox *line = check(footer ? QStringLiteral("FAboveLineBox") : QStringLiteral("HUnderlineBox"),
                            QStringLiteral("Line under"), 0, 0);
    QCheckBox *border = check(p + QStringLiteral("BorderBox"), QStringLiteral("Show border"), 1, 0);
    QCheckBox *shaded = check(p + QStringLiteral("ShadedBox"), QStringLiteral("Show box"), 2, 0);
    QCheckBox *mirror = check(p + QStringLiteral("MirrorBox"), QStringLiteral("Mirror position"), 0, 2);
    const auto colorButton = [&](const QString &name, const QString &caption, int r) {
        auto *b = new QToolButton(frame);
        b->setObjectName(name);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setText(caption);
        grid->addWidget(b, r, 1);
        // The button's "color" property is the only place where the chosen colour is kept; the
        // icon merely shows it, and SaveToPrint reads the property. A cancelled choice changes
        // neither.
        connect(b, &QToolButton::clicked, this, [this, b] {
            QColor c = b->property("color").value<QColor>();
            if (ChooseColor && ChooseColor(c))
                setButtonColor(b, c);
        });
        return b;
    };
    QToolButton *borderColor = colorButton(p + QStringLiteral("BorderColorButton"), QStringLiteral("Border color"), 1);
    QToolButton *boxColor = colorButton(p + QStringLiteral("BoxColorButton"), QStringLiteral("Box color"), 2);
    layout->addWidget(frame);
    if (footer) {
        FAboveLineBox = line;
        FBorderBox = border;
        FShadedBox = shaded;
        FMirrorBox = mirror;
        FBorderColorButton = borderColor;
        FBoxColorButton = boxColor;
    } else {
        HUnderlineBox = line;
        HBorderBox = border;
        HShadedBox = shaded;
        HMirrorBox = mirror;
        HBorderColorButton = borderColor;
        HBoxColorButton = boxColor;
    }
    return page;
}

QList<TPrintTextBox *> TPrintSetupForm::boxes() const
{
    return {REHeaderLeft, REHeaderCenter, REHeaderRight, REFooterLeft, REFooterCenter, REFooterRight};
}

// Stores the colour and redraws the swatch together, so colours should be set through this method.
// An invalid colour is shown as black, which is also what toTColor saves for it.
void TPrintSetupForm::setButtonColor(QToolButton *button, const QColor &color)
{
    button->setProperty("color", color);
    QPixmap swatch(16, 16);
    swatch.fill(color.isValid() ? color : QColor(Qt::black));
    QPainter p(&swatch);
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawRect(0, 0, 15, 15);
    // The painter has to let go of the pixmap before the icon takes it.
    p.end();
    button->setIcon(QIcon(swatch));
}

// Remembers the box that last had the focus. When the focus goes elsewhere, m_current stays, so a
// font dialog opened from a tool button does not lose the box that its answer is meant for.
void TPrintSetupForm::focusChanged(QWidget *now)
{
    for (TPrintTextBox *box : boxes())
        if (now == box->Edit())
            m_current = box;
    updateTools();
}

void TPrintSetupForm::updateTools()
{
    // m_current alone is not enough, as it outlives the focus; the tools are enabled only while
    // its editor really has it. The buttons of both pages switch together.
    const bool enabled = m_current && m_current->Edit()->hasFocus();
    for (const auto &page : m_tools)
        for (QToolButton *b : page)
            if (b)
                b->setEnabled(enabled);
}

// Returns the font that stands for a whole line: that of its first character, or the block's own
// format when the line is empty. Anything the format leaves open comes from the document's default
// font.
QFont TPrintSetupForm::LineFont(QTextEdit *edit, int line)
{
    QTextDocument *doc = edit->document();
    const QTextBlock block = doc->findBlockByNumber(line);
    QTextCharFormat format = block.charFormat();
    // A block's length includes its end mark, so "abc" has length 4 and an empty line has length
    // 1.
    if (block.isValid() && block.length() > 1) {
        QTextCursor c(block);
        // charFormat describes the character before the cursor, so the cursor first steps over the
        // first one.
        c.movePosition(QTextCursor::NextCharacter);
        format = c.charFormat();
    }
    return format.font().resolve(doc->defaultFont());
}

// Reads the font of the line with the cursor, lets the change edit it, and gives the result to the
// entire line, so a line with mixed fonts becomes uniform. With a selection over several lines,
// only the one holding the cursor position is changed.
void TPrintSetupForm::applyToLine(const std::function<void(QFont &)> &change)
{
    if (!m_current)
        return;
    QTextEdit *edit = m_current->Edit();
    QTextCursor cursor = edit->textCursor();
    const int position = cursor.position();
    const int line = cursor.blockNumber();
    QFont font = LineFont(edit, line);
    change(font);
    const QTextCharFormat format = lineFormat(font);
    QTextCursor whole(cursor.block());
    whole.movePosition(QTextCursor::StartOfBlock);
    whole.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    whole.setCharFormat(format);
    // The block format keeps the font on a line without characters, where setCharFormat has
    // nothing to format; LineFont reads it from there.
    whole.setBlockCharFormat(format);
    // Puts the cursor back without a selection. This has to come before setCurrentCharFormat,
    // which would otherwise format the selected text, possibly on other lines. That call then sets
    // the font of the text typed next.
    QTextCursor back(edit->document());
    back.setPosition(position);
    edit->setTextCursor(back);
    edit->setCurrentCharFormat(format);
}

// Acts on the remembered box and does nothing before one has had the focus. The first five tools
// insert a macro, the others change the line's font.
void TPrintSetupForm::ToolClick(TTool tool)
{
    if (!m_current)
        return;
    QTextEdit *edit = m_current->Edit();
    switch (tool) {
    case PageNumberTool:
    case PageCountTool:
    case TimeTool:
    case DateTool:
    case TitleTool: {
        QTextCursor cursor = edit->textCursor();
        // The tool's number is the index into PrintMacros, so the two must keep the same order.
        // Selected text is replaced by the macro.
        cursor.insertText(core::PrintMacros.at(int(tool)));
        // textCursor returned a copy; setting it back puts the visible cursor behind the inserted
        // macro.
        edit->setTextCursor(cursor);
        break;
    }
    case FontTool: {
        QFont font = LineFont(edit, edit->textCursor().blockNumber());
        // The chosen font replaces the line's font outright, so the change ignores what it is
        // given apart from overwriting it. Cancelling leaves the line alone.
        if (ChooseFont && ChooseFont(font))
            applyToLine([&font](QFont &f) { f = font; });
        break;
    }
    case BoldTool:
        applyToLine([](QFont &f) { f.setBold(!f.bold()); });
        break;
    case ItalicTool:
        applyToLine([](QFont &f) { f.setItalic(!f.italic()); });
        break;
    case UnderlineTool:
        applyToLine([](QFont &f) { f.setUnderline(!f.underline()); });
        break;
    // The number of tools, used as an array size; it has no button.
    case ToolCount:
        break;
    }
}

void TPrintSetupForm::fillMargins()
{
    const std::array<double, 10> values = core::MarginValues(m_working);
    for (int i = 0; i < 10; ++i)
        MarginEdits[size_t(i)]->setText(core::MarginText(values[size_t(i)]));
}

// All ten numbers or none: on failure the error is shown and values is left untouched, so callers
// may stop without undoing anything.
bool TPrintSetupForm::readMargins(std::array<double, 10> &values)
{
    QStringList texts;
    for (QLineEdit *e : MarginEdits)
        texts << e->text();
    const core::TMarginReading reading = core::ReadMargins(texts);
    if (!reading.Ok()) {
        core::showError(ApplicationTitle, core::InvalidNumberText);
        // The focus moves only while the form is on screen. The margins page, index 0, is brought
        // up first, because a field on a hidden page cannot show the focus.
        if (isVisible()) {
            PageControl->setCurrentIndex(0);
            MarginEdits[size_t(reading.Invalid)]->setFocus();
            MarginEdits[size_t(reading.Invalid)]->selectAll();
        }
        return false;
    }
    values = reading.Values;
    return true;
}

// Converts the margins to the newly chosen unit. An index of -1 means no selection, and the unit
// already in force needs no conversion.
void TPrintSetupForm::unitChanged(int index)
{
    if (index < 0 || index == m_unit)
        return;
    std::array<double, 10> values{};
    if (!readMargins(values)) {
        // The unit stays until the margins are numbers again.
        const QSignalBlocker block(UnitsBox);
        UnitsBox->setCurrentIndex(m_unit);
        return;
    }
    // The fields still hold numbers in the old unit, so they are stored under that unit before
    // ChangeUnitSystem converts them: a typed 10 counts as 10 old units. Converting first would
    // lose what was typed since the last fill, because m_working does not follow the fields by
    // itself.
    m_working.UnitSystem = core::TUnitSystem(m_unit);
    core::SetMarginValues(m_working, values);
    core::ChangeUnitSystem(m_working, core::TUnitSystem(index));
    m_unit = index;
    fillMargins();
}

// Replaces everything the form shows, including text typed into the boxes. The settings are copied
// to m_working, which later changes of unit alter instead of the caller's object.
void TPrintSetupForm::LoadFromPrint(const core::TPrintSettings &print)
{
    m_working = print;
    m_unit = int(print.UnitSystem);
    {
        // This is a load and not a choice by the user, so no conversion may start: the new margins
        // are already in their unit, while the fields still show the previous ones.
        const QSignalBlocker block(UnitsBox);
        UnitsBox->setCurrentIndex(m_unit);
    }
    fillMargins();
    MirrorMarginsBox->setChecked(print.MirrorMargins);
    LineNumbersBox->setChecked(print.LinesNumber);
    LineNumbersInMarginBox->setChecked(print.LinesNumberInMargin);
    PrintSyntaxBox->setChecked(print.HighLight);
    UseColorsBox->setChecked(print.Colors);
    WrapLinesBox->setChecked(print.Wrap);

    const auto loadBand = [this](const core::TPrintHeaderFooter &part, bool footer) {
        (footer ? FAboveLineBox : HUnderlineBox)->setChecked(part.Line);
        (footer ? FBorderBox : HBorderBox)->setChecked(part.ShowBorder);
        (footer ? FShadedBox : HShadedBox)->setChecked(part.ShowBox);
        (footer ? FMirrorBox : HMirrorBox)->setChecked(part.MirrorPosition);
        setButtonColor(footer ? FBorderColorButton : HBorderColorButton, core::ThemeColor(part.BorderColor));
        setButtonColor(footer ? FBoxColorButton : HBoxColorButton, core::ThemeColor(part.BoxColor));
        const QFont def = TEditorPrinter::LineFont(part.DefaultFont);
        TPrintTextBox *band[3] = {footer ? REFooterLeft : REHeaderLeft, footer ? REFooterCenter : REHeaderCenter,
                                  footer ? REFooterRight : REHeaderRight};
        // Counts the lines put into each box so far. An empty document already has one block,
        // which takes the first line; only later lines insert a new one. Two left lines and one
        // centred line thus give two blocks and one, with no blank line at the top.
        int count[3] = {0, 0, 0};
        for (TPrintTextBox *box : band) {
            // Clearing can reset the current format, so the default font is set after it. It then
            // applies to text typed into a box that received no lines.
            box->Edit()->clear();
            box->Edit()->document()->setDefaultFont(def);
            box->Edit()->setCurrentCharFormat(lineFormat(def));
        }
        for (const core::TPrintLine &line : part.Lines) {
            // Whatever is neither left nor right goes into the centre box.
            const int index = line.Alignment == core::plaLeft ? 0 : line.Alignment == core::plaRight ? 2 : 1;
            QTextEdit *edit = band[index]->Edit();
            const QTextCharFormat format = lineFormat(TEditorPrinter::LineFont(line.Font));
            QTextCursor cursor(edit->document());
            cursor.movePosition(QTextCursor::End);
            if (count[index]++ > 0)
                cursor.insertBlock(QTextBlockFormat(), format);
            else
                cursor.setBlockCharFormat(format);
            cursor.insertText(line.Content, format);
        }
        // Inserting may leave a cursor behind the text, so each box is returned to its beginning.
        for (TPrintTextBox *box : band)
            box->Edit()->moveCursor(QTextCursor::Start);
    };
    loadBand(print.PageHeader, false);
    loadBand(print.PageFooter, true);
}

// Reads the margins first, so a wrong number returns false before print is touched; the message
// has been shown by then. What the form has no control for, such as a band's DefaultFont, stays as
// print had it.
bool TPrintSetupForm::SaveToPrint(core::TPrintSettings &print)
{
    std::array<double, 10> values{};
    if (!readMargins(values))
        return false;
    // The unit is set before the margins, because the numbers from the fields are in that unit.
    print.UnitSystem = core::TUnitSystem(m_unit);
    core::SetMarginValues(print, values);
    print.MirrorMargins = MirrorMarginsBox->isChecked();
    print.LinesNumber = LineNumbersBox->isChecked();
    print.LinesNumberInMargin = LineNumbersInMarginBox->isChecked();
    print.HighLight = PrintSyntaxBox->isChecked();
    print.Colors = UseColorsBox->isChecked();
    print.Wrap = WrapLinesBox->isChecked();
    const auto saveBand = [this](core::TPrintHeaderFooter &part, bool footer) {
        part.Line = (footer ? FAboveLineBox : HUnderlineBox)->isChecked();
        part.ShowBorder = (footer ? FBorderBox : HBorderBox)->isChecked();
        part.ShowBox = (footer ? FShadedBox : HShadedBox)->isChecked();
        part.MirrorPosition = (footer ? FMirrorBox : HMirrorBox)->isChecked();
        part.BorderColor = toTColor((footer ? FBorderColorButton : HBorderColorButton)->property("color").value<QColor>());
        part.BoxColor = toTColor((footer ? FBoxColorButton : HBoxColorButton)->property("color").value<QColor>());
        // The lines are rebuilt from the boxes: all left ones first, then the centred, then the
        // right ones. LoadFromPrint sorts them by alignment again, so the order between boxes does
        // not matter to it.
        part.Lines.clear();
        const struct {
            TPrintTextBox *box;
            core::TPrintLineAlignment alignment;
        } band[3] = {{footer ? REFooterLeft : REHeaderLeft, core::plaLeft},
                     {footer ? REFooterCenter : REHeaderCenter, core::plaCenter},
                     {footer ? REFooterRight : REHeaderRight, core::plaRight}};
        for (const auto &b : band) {
            QTextDocument *doc = b.box->Edit()->document();
            // An empty document still has one block, which would otherwise be saved as a blank
            // line.
            if (doc->isEmpty())
                continue;
            for (int i = 0; i < doc->blockCount(); ++i) {
                core::TPrintLine line;
                line.Content = doc->findBlockByNumber(i).text();
                // A printed line has a single font, so the one LineFont finds for the line is
                // saved for all of it.
                line.Font = toPrintFont(LineFont(b.box->Edit(), i));
                line.LineNumber = i + 1;
                line.Alignment = b.alignment;
                part.Lines.append(line);
            }
        }
    };
    saveBand(print.PageHeader, false);
    saveBand(print.PageFooter, true);
    return true;
}

// Closes the dialog only when all margins are numbers. The values read here are dropped;
// SaveToPrint reads the fields again.
void TPrintSetupForm::accept()
{
    // The margins are checked before the dialog closes.
    std::array<double, 10> values{};
    if (!readMargins(values))
        return;
    QDialog::accept();
}

} // namespace velmora::shell
