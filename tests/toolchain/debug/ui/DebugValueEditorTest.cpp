// The value editor: its rules as tables (key filter, validation,
// conversions, result) and the dialog driven by typed keys.
#include "toolchain/debug/ui/DebugValueEditorUnit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QCoreApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace velmora::toolchain::ui;

namespace {

// Exercises a 32-bit value editor at two levels. The DebugValueRules tests call free functions
// that take a mode and a text, row by row from tables, with no window involved. The
// DebugValueEditorForm tests then drive a real dialog and read back its field, warning line and Ok
// button. Both levels expect the same warning texts and the same digit grouping, so a change to
// either shows up in both.
constexpr TValueMode Dec = TValueMode::Decimal;
constexpr TValueMode Hex = TValueMode::Hexadecimal;
constexpr TValueMode Bin = TValueMode::Binary;

TEST(DebugValueRules, KeyFilterPerMode)
{
    struct Case {
        TValueMode mode;
        const char *accepted;
        const char *warned;
    };
    const Case cases[] = {
        {Dec, "\b.0123456789", " aAfFgx-+,"},
        {Hex, "\b .0123456789ABCDEFabcdef", "gGxX-+,"},
        {Bin, "\b .01", "23aAF-"},
    };
    for (const Case &c : cases) {
        // Walks the string up to its terminating zero, so each key is a check of its own. The
        // leading \b is the backspace character, which has to pass in each mode or erasing would
        // raise a warning. The filter is looser than validation: a dot is accepted here, yet "1.5"
        // is refused as a text.
        for (const char *k = c.accepted; *k; ++k)
            EXPECT_TRUE(valueKeyAccepted(c.mode, QChar(*k))) << int(c.mode) << " '" << *k << "'";
        for (const char *k = c.warned; *k; ++k)
            EXPECT_FALSE(valueKeyAccepted(c.mode, QChar(*k))) << int(c.mode) << " '" << *k << "'";
    }
}

TEST(DebugValueRules, ValidationPerMode)
{
    struct Case {
        TValueMode mode;
        const char *text;
        bool valid;
        const char *warning;
    };
    // The limit is on the value, not on the number of digits: 4294967295 (2^32 - 1) passes with
    // leading zeros, and one more is out of range. The 23-digit row would overflow 64 bits too and
    // must not wrap into range. Spaces are ignored in hexadecimal and binary, so a text of blanks
    // counts as empty, which is out of range rather than a wrong character. In decimal a space is
    // itself a wrong character.
    const Case cases[] = {
        {Dec, "", false, "Out of Range !"},
        {Dec, "0", true, ""},
        {Dec, "4294967295", true, ""},
        {Dec, "00004294967295", true, ""},
        {Dec, "4294967296", false, "Out of Range !"},
        {Dec, "99999999999999999999999", false, "Out of Range !"},
        {Dec, "12a", false, "Invalide character."},
        {Dec, "1.5", false, "Invalide character."},
        {Dec, "-1", false, "Invalide character."},
        {Dec, "1 2", false, "Invalide character."},
        {Hex, "", false, "Out of Range !"},
        {Hex, "   ", false, "Out of Range !"},
        {Hex, "FF FF FF FF", true, ""},
        {Hex, "ffffffff", true, ""},
        {Hex, "1 FF FF FF FF", false, "Out of Range !"},
        {Hex, "12G4", false, "Invalide character."},
        {Hex, "1.2", false, "Invalide character."},
        {Bin, "", false, "Out of Range !"},
        {Bin, "10000000 00000000 00000000 00000000", true, ""},
        {Bin, "1 00000000 00000000 00000000 00000000", false, "Out of Range !"},
        {Bin, "102", false, "Invalide character."},
    };
    for (const Case &c : cases) {
        const TValueCheck check = validateValueText(c.mode, QString::fromLatin1(c.text));
        EXPECT_EQ(check.valid, c.valid) << int(c.mode) << " \"" << c.text << '"';
        // Compared for valid rows as well, so a valid text must leave the warning empty.
        EXPECT_EQ(check.warning.toStdString(), c.warning) << int(c.mode) << " \"" << c.text << '"';
    }
}

TEST(DebugValueRules, ConversionsBetweenModes)
{
    struct Case {
        const char *text;
        TValueMode from;
        TValueMode to;
        const char *result; // nullptr: cannot be converted
    };
    // Hexadecimal and binary results are padded to the full 32 bits and grouped by byte: 48879 is
    // 0xBEEF and comes out as "00 00 BE EF". Input may come ungrouped, short or in lower case.
    // Decimal results are unsigned and unpadded, so 80000000 gives 2147483648 and not a negative
    // number.
    const Case cases[] = {
        {"4294967295", Dec, Hex, "FF FF FF FF"},
        {"4294967295", Dec, Bin, "11111111 11111111 11111111 11111111"},
        {"0", Dec, Hex, "00 00 00 00"},
        {"48879", Dec, Hex, "00 00 BE EF"},
        {"5", Dec, Bin, "00000000 00000000 00000000 00000101"},
        {"4294967296", Dec, Hex, nullptr},
        {"12a", Dec, Bin, nullptr},
        {"be ef", Hex, Dec, "48879"},
        {"80000000", Hex, Dec, "2147483648"},
        {"FF FF FF FF", Hex, Dec, "4294967295"},
        {"1 00 00 00 00", Hex, Dec, nullptr},
        {"0F", Hex, Bin, "00000000 00000000 00000000 00001111"},
        {"10000000 00000000 00000000 00000000", Bin, Dec, "2147483648"},
        {"11111111111111111111111111111111", Bin, Dec, "4294967295"},
        {"1111", Bin, Hex, "00 00 00 0F"},
        {"1 00000000 00000000 00000000 00000000", Bin, Dec, nullptr},
        {"12", Bin, Hex, nullptr},
    };
    for (const Case &c : cases) {
        const std::optional<QString> out = convertValueText(QString::fromLatin1(c.text), c.from, c.to);
        if (c.result) {
            // ASSERT leaves the test here, because the next line dereferences the optional.
            ASSERT_TRUE(out.has_value()) << c.text;
            EXPECT_EQ(out->toStdString(), c.result) << c.text;
        } else {
            EXPECT_FALSE(out.has_value()) << c.text << " -> " << (out ? out->toStdString() : "");
        }
    }
    // The result is the decimal text as typed, or the unsigned value.
    EXPECT_EQ(valueResultText(Dec, QStringLiteral("007")), QStringLiteral("007"));
    // 0xFFFFFFFE is 2^32 - 2, read as unsigned.
    EXPECT_EQ(valueResultText(Hex, QStringLiteral("FF FF FF FE")), QStringLiteral("4294967294"));
    EXPECT_EQ(valueResultText(Bin, QStringLiteral("10000000 00000000 00000000 00000001")),
              QStringLiteral("2147483649"));
    // A text out of range gives an empty result. QString's comparison treats null and empty alike,
    // so either would pass.
    EXPECT_EQ(valueResultText(Dec, QStringLiteral("4294967296")), QString());
}

TEST(DebugValueEditorForm, TypedKeysWarnAndGateOk)
{
    TDebugValueEditorForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Value Editor"));
    EXPECT_TRUE(form.modeBox(Dec)->isChecked());
    // The mask drops the vertical alignment bits, which would otherwise make the comparison fail.
    EXPECT_EQ(form.valueField()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    form.setValueText(QStringLiteral("12"));
    EXPECT_TRUE(form.okButton()->isEnabled());
    EXPECT_TRUE(form.warningLine()->text().isEmpty());

    // A letter is still typed, warned about, and Ok stays off until it goes.
    form.valueField()->setFocus();
    // Puts the caret behind "12" without selecting anything, so that the key appends. With the
    // text selected, the key would replace it.
    form.valueField()->end(false);
    QTest::keyClick(form.valueField(), Qt::Key_A);
    EXPECT_EQ(form.valueText(), QStringLiteral("12a"));
    EXPECT_EQ(form.warningLine()->text(), QStringLiteral("Invalide character."));
    EXPECT_FALSE(form.okButton()->isEnabled());
    QTest::keyClick(form.valueField(), Qt::Key_Backspace);
    EXPECT_EQ(form.valueText(), QStringLiteral("12"));
    EXPECT_TRUE(form.warningLine()->text().isEmpty());
    EXPECT_TRUE(form.okButton()->isEnabled());

    // Pasted text is validated like typed text.
    form.valueField()->selectAll();
    // insert() replaces the selection, so the field holds only the new text.
    form.valueField()->insert(QStringLiteral("4294967296"));
    EXPECT_EQ(form.warningLine()->text(), QStringLiteral("Out of Range !"));
    EXPECT_FALSE(form.okButton()->isEnabled());
    form.valueField()->selectAll();
    form.valueField()->insert(QStringLiteral("x1"));
    EXPECT_EQ(form.warningLine()->text(), QStringLiteral("Invalide character."));
}

// The longest value, 32 bits in binary, shows whole in the field: with the
// caret at its end its first digit is still in view (the field scrolled
// it away before).
TEST(DebugValueEditorForm, ThirtyTwoBitsInBinaryShowWhole)
{
    TDebugValueEditorForm form;
    form.show();
    form.setValueText(QStringLiteral("4294967295"));
    form.modeBox(Bin)->click();
    QLineEdit *field = form.valueField();
    // The width check below means something only for the full 35 characters, 32 digits and three
    // spaces.
    ASSERT_EQ(field->text(), QStringLiteral("11111111 11111111 11111111 11111111"));
    QCoreApplication::processEvents();
    // A line edit scrolls to keep its caret visible, so a field too narrow for the text pushes the
    // first digits out on the left.
    field->setCursorPosition(int(field->text().size()));
    // Where the line edit draws its caret (a member it keeps to itself).
    struct Caret : QLineEdit {
        using QLineEdit::cursorRect;
    };
    // Unscrolled, the caret at the end lies at least the text's width from the left edge. With a
    // 300 px text in a 200 px field it would stay near 200, and the check fails.
    EXPECT_GE(static_cast<Caret *>(field)->cursorRect().center().x(),
              field->fontMetrics().horizontalAdvance(field->text()))
        << "field " << field->width() << " px";
}

TEST(DebugValueEditorForm, ModeChangesConvertAndOkGivesDecimal)
{
    TDebugValueEditorForm form;
    form.setValueText(QStringLiteral("4294967295"));
    form.modeBox(Hex)->click();
    EXPECT_FALSE(form.modeBox(Dec)->isChecked());
    EXPECT_EQ(form.valueText(), QStringLiteral("FF FF FF FF"));
    form.modeBox(Bin)->click();
    EXPECT_EQ(form.valueText(), QStringLiteral("11111111 11111111 11111111 11111111"));
    // Bypasses setValueText, so the next mode change must convert what the field holds now, not
    // the value set at the start.
    form.valueField()->setText(QStringLiteral("10000000 00000000 00000000 00000000"));
    form.modeBox(Dec)->click();
    EXPECT_EQ(form.valueText(), QStringLiteral("2147483648"));

    // A text that cannot be converted stays, with the warning.
    form.valueField()->setText(QStringLiteral("4294967296"));
    form.modeBox(Hex)->click();
    EXPECT_EQ(form.valueText(), QStringLiteral("4294967296"));
    EXPECT_EQ(form.warningLine()->text(), QStringLiteral("Out of Range !"));
    EXPECT_FALSE(form.okButton()->isEnabled());

    // The failed conversion kept the text but still switched the mode: "be ef" would be a wrong
    // character in decimal, yet Ok comes back on.
    form.valueField()->setText(QStringLiteral("be ef"));
    // Clicking a disabled button does nothing, so the checks after the click depend on this.
    ASSERT_TRUE(form.okButton()->isEnabled());
    form.okButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // 0xBEEF is 190 * 256 + 239 = 48879; the result is decimal whatever the mode.
    EXPECT_EQ(form.ResultText(), QStringLiteral("48879"));
}

} // namespace
