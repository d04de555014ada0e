// The function editor's model: which field list it takes, the call text it
// gives, and damaged editor texts.

#include "codetools/libraries/LibraryFunctionEditor.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::codetools;
using toolchain::TField;

namespace {

// Finds a field by its Name, not by its section: "M" is the field of section FM below. The pointer
// leads to the model's own field, so a test can change Value and the next GetResult uses it.
TField *field(TFunctionEditorModel &model, const char *name)
{
    return toolchain::TDeviceFunctionProperties::FindField(model.Page().Fields, QString::fromLatin1(name));
}

} // namespace

TEST(FunctionEditorModel, FieldListKeyIsTheMostSpecificPresent)
{
    // The device name wins over the core, and the directives win over the core too; GENERIC comes
    // last. Of two directives that are both present the later one wins, so "LPC17XX,120MHZ" gives
    // 120MHZ. The order of the keys doesn't decide, and no match gives an empty key.
    const struct {
        QStringList keys;
        const char *directives;
        const char *key;
    } cases[] = {
        {{"GENERIC", "CORTEXM3"}, "", "CORTEXM3"},
        {{"GENERIC", "CORTEXM3", "LPC1768"}, "", "LPC1768"},
        {{"GENERIC"}, "", "GENERIC"},
        {{"GENERIC", "LPC17XX", "120MHZ", "CORTEXM3"}, "LPC17XX,120MHZ", "120MHZ"},
        {{"GENERIC", "LPC17XX", "CORTEXM3"}, "LPC17XX,120MHZ", "LPC17XX"},
        {{"OTHER"}, "LPC17XX", ""},
        {{}, "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFunctionEditorModel::FieldListKey(c.keys, QStringLiteral("LPC1768"),
                                                           QString::fromLatin1(c.directives)),
                  QString::fromLatin1(c.key))
            << c.directives;
}

TEST(FunctionEditorModel, ResultReplacesEveryPlaceholder)
{
    const char *text = "[EDITOR_DECLARATION]\nExpression=Set([%B%], [%M%], [%B%], [%X%]\n"
                       "[EDITOR_FIELDS]\nCORTEXM3=FB,FM\n"
                       "[FB]\nFieldType=COMBOINT\nName=B\nValue=9600\nValueList=4800,9600\n"
                       "[FM]\nFieldType=COMBOSTR\nName=M\nValue=1\nValueList=a,b\nSysInitValueList=MODE_A,MODE_B\n";
    TFunctionEditorModel model;
    model.Load(QString::fromLatin1(text));
    // B is put in at both places. M holds the position 1, counted from 0, which picks MODE_B from
    // SysInitValueList. No field is named X, so its placeholder stays as it is.
    EXPECT_EQ(model.GetResult(), "Set(9600, MODE_B, 9600, [%X%]");
    // A list position outside the constants gives no text.
    field(model, "M")->Value = QStringLiteral("5");
    // Position 5 lies outside the two constants and empties the whole result, whereas a value that
    // is no number, as below, empties just its own placeholder.
    EXPECT_EQ(model.GetResult(), "");
    field(model, "M")->Value = QStringLiteral("x");
    EXPECT_EQ(model.GetResult(), "Set(9600, , 9600, [%X%]");
}

TEST(FunctionEditorModel, DamagedDescriptionsGiveSkippedFields)
{
    const struct {
        const char *text;
        // The number of fields expected after loading. Unknown sections and blank entries add
        // none, while "A,A" gives two, so a repeated key is not merged.
        int fields;
    } cases[] = {
        {"", 0},
        {"[EDITOR_FIELDS]\nGENERIC=\n", 0},
        {"[EDITOR_FIELDS]\nGENERIC=MISSING,\"\",,\n", 0},
        {"[EDITOR_FIELDS]\nGENERIC=A,B,C,D,E\n[A]\nFieldType=CALC\nName=A\nMinRange=99999999999999\n"
         "Expression=[A]/[B]/[C]/[D]/[[[]]]\n[B]\nFieldType=COMBOSTR\nName=B\nValue=-7\nIntValueList=1\n"
         "[C]\nFieldType=COMBOINT\nName=C\nValue=nope\n[D]\nFieldType=SPIN\nName=D\nValue=1e999\n"
         "[E]\nFieldType=Spin\n",
         4},
        {"[EDITOR_FIELDS]\nGENERIC=A,A\n[A]\nFieldType=CALC\nName=\nExpression=(((((((\n", 2},
        {"[EDITOR_FIELDS]\nGENERIC=A\n[A]\nFieldType=CALC\nName=A\nExpression=[A\n", 1},
    };
    for (const auto &c : cases) {
        TFunctionEditorModel model;
        // Twenty digits are more than a 64-bit integer holds, so the clock has to be reported as
        // failed for every text, even the empty one.
        model.PCLK = QStringLiteral("99999999999999999999");
        model.Load(QString::fromLatin1(c.text));
        EXPECT_EQ(model.Fields().size(), c.fields) << c.text;
        // The broken expressions are worked out here. For them it is enough that this and
        // GetResult return; the text they give is not compared.
        model.Recalculate();
        EXPECT_TRUE(model.ClockFailed());
        (void)model.GetResult();
    }
}
