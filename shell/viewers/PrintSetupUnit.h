#pragma once

// The print options dialog (TPrintSetupForm): margins in one of four units,
// print options, and the page header and footer, each with three rich-text
// boxes (left, centre, right) whose lines carry their own fonts, the frame
// flags and colours. Tool buttons insert the macros and set a line's font
// and styles in the box being edited.
//
// Ok checks the ten margins first: a text that is not a number shows
// "Invalid number !", keeps the dialog open with the focus on that edit and
// changes nothing.

#include "core/settings/ApplicationSettings.h"

#include <QDialog>
#include <QFont>
#include <QFrame>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QTextEdit;
class QToolButton;

namespace velmora::shell {

// The frame of a header or footer box: gray when it has neither the focus
// nor the mouse, green when it has either.
QColor PrintBoxFrameColor(bool focused, bool hovered);

// One header or footer box: a rich-text edit inside a one-pixel frame with
// a white inner frame.
class TPrintTextBox : public QFrame
{
    Q_OBJECT
public:
    explicit TPrintTextBox(const QString &name, QWidget *parent = nullptr);
    QTextEdit *Edit() const { return m_edit; }
    QColor FrameColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTextEdit *m_edit = nullptr;
    bool m_hovered = false;
};

class TPrintSetupForm : public QDialog
{
    Q_OBJECT
public:
    explicit TPrintSetupForm(QWidget *parent = nullptr);

    void LoadFromPrint(const core::TPrintSettings &print);
    // False (nothing written, the error box shown, the focus on the edit)
    // when a margin is not a number.
    bool SaveToPrint(core::TPrintSettings &print);

    // Ok: the margins are checked before the dialog closes.
    void accept() override;

    // The font and colour choosers (dialogs by default); tests answer them.
    std::function<bool(QFont &font)> ChooseFont;
    std::function<bool(QColor &color)> ChooseColor;

    // The controls.
    QTabWidget *PageControl = nullptr;
    QComboBox *UnitsBox = nullptr;
    // Left, right, top, bottom, gutter, header, footer, left text indent,
    // right text indent, internal margin.
    std::array<QLineEdit *, 10> MarginEdits{};
    QCheckBox *MirrorMarginsBox = nullptr;
    QCheckBox *LineNumbersBox = nullptr;
    QCheckBox *LineNumbersInMarginBox = nullptr;
    QCheckBox *PrintSyntaxBox = nullptr;
    QCheckBox *UseColorsBox = nullptr;
    QCheckBox *WrapLinesBox = nullptr;
    TPrintTextBox *REHeaderLeft = nullptr;
    TPrintTextBox *REHeaderCenter = nullptr;
    TPrintTextBox *REHeaderRight = nullptr;
    TPrintTextBox *REFooterLeft = nullptr;
    TPrintTextBox *REFooterCenter = nullptr;
    TPrintTextBox *REFooterRight = nullptr;
    QCheckBox *HUnderlineBox = nullptr;
    QCheckBox *HBorderBox = nullptr;
    QCheckBox *HShadedBox = nullptr;
    QCheckBox *HMirrorBox = nullptr;
    QToolButton *HBorderColorButton = nullptr;
    QToolButton *HBoxColorButton = nullptr;
    QCheckBox *FAboveLineBox = nullptr;
    QCheckBox *FBorderBox = nullptr;
    QCheckBox *FShadedBox = nullptr;
    QCheckBox *FMirrorBox = nullptr;
    QToolButton *FBorderColorButton = nullptr;
    QToolButton *FBoxColorButton = nullptr;

    // The tool buttons of the box being edited (header page's and footer
    // page's): page number, page count, time, date, title, font, bold,
    // italic, underline.
    enum TTool { PageNumberTool, PageCountTool, TimeTool, DateTool, TitleTool, FontTool, BoldTool, ItalicTool,
                 UnderlineTool, ToolCount };
    QToolButton *ToolButton(bool footer, TTool tool) const { return m_tools[footer ? 1 : 0][tool]; }
    // Acts on the current box as the button does.
    void ToolClick(TTool tool);
    TPrintTextBox *CurrentBox() const { return m_current; }

    // The font of a box's line (from 0).
    static QFont LineFont(QTextEdit *edit, int line);

    inline static const QStringList UnitNames = {QStringLiteral("mm"), QStringLiteral("cm"), QStringLiteral("Inches"),
                                                 QStringLiteral("Thousandths Of Inches")};

private:
    QWidget *makeMarginsPage();
    QWidget *makeBandPage(bool footer);
    void unitChanged(int index);
    bool readMargins(std::array<double, 10> &values);
    void fillMargins();
    void focusChanged(QWidget *now);
    void updateTools();
    void applyToLine(const std::function<void(QFont &)> &change);
    void setButtonColor(QToolButton *button, const QColor &color);
    QList<TPrintTextBox *> boxes() const;

    core::TPrintSettings m_working; // margins with their unit
    int m_unit = 0;
    TPrintTextBox *m_current = nullptr;
    std::array<std::array<QToolButton *, ToolCount>, 2> m_tools{};
    QFont m_headerFont;
    QFont m_footerFont;
};

} // namespace velmora::shell
