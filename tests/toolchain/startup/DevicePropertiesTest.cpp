/*
 * Pins down how device properties are created, chosen by device name, and carried to XML and back.
 * Adders place fields on pages and split comma text into parallel lists, so a list field's value
 * is an index that selects both a caption and a constant. Saving walks the enabled pages in field
 * order and builds elements from each field's XML group, name and attribute; loading walks all
 * pages and falls back to defaults. The XML tests share one set of sample pages, whose field order
 * and enabled flags decide the expected text.
 */
#include "core/settings/CodeAssistSettings.h"
#include "core/xml/XMLParser.h"
#include "core/xml/XMLUtils.h"
#include "toolchain/startup/DevicePropertiesUnit.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::toolchain;

namespace {

std::string s(const QString &text) { return text.toStdString(); }

} // namespace

TEST(CommaText, QuotedItemsBlanksAndEmptyItems)
{
    // Empty text gives no items at all, yet a comma has an item on each side even when nothing
    // stands there. Constant lists rely on this: in ",_PCLK_DIV4,_PCLK_DIV1" the empty first item
    // keeps _PCLK_DIV4 at index 1, and dropping it would shift every later index.
    struct Case {
        const char *text;
        QStringList items;
    } cases[] = {
        {"", {}},
        {"a,b,c", {"a", "b", "c"}},
        {",_PCLK_DIV4,_PCLK_DIV1", {"", "_PCLK_DIV4", "_PCLK_DIV1"}},
        {"a,b,", {"a", "b", ""}},
        {"\"1 to 20 MHz\",\"15 to 25 MHz\"", {"1 to 20 MHz", "15 to 25 MHz"}},
        {"\"a, b\",c", {"a, b", "c"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"  a b ,c", {"a", "b", "c"}}, // an unquoted blank ends an item
    };
    for (const Case &c : cases)
        EXPECT_EQ(core::CommaTextToList(QString::fromLatin1(c.text)), c.items) << c.text;
}

TEST(DeviceStartupProperties, CreationStateAndAdders)
{
    TDeviceStartupProperties p;
    // The quick page is not among the configuration pages. Those start disabled, so whoever builds
    // them must enable the ones in use, or saving passes over their fields.
    EXPECT_TRUE(p.QuickPage.Enabled);
    for (TFields *page : p.configurationPages())
        EXPECT_FALSE(page->Enabled);
    EXPECT_TRUE(p.StartupResource.isEmpty());
    EXPECT_FALSE(p.BuildPages || p.ComputeInfo || p.GetPeripheralClock || p.GenerateStartupCode);

    // The default fills DefaultValue, Value and EditValue alike, so a new field is usable before
    // anything is loaded. No limits are given here, which leaves InfoMax at -1.
    TField *v = p.AddValueField(p.MemoryPage, "ADDR", false, "G", "Cap", "Hint", "Com", {},
                                "$00000000", "XG", "XN", "XA", efHexDigits | efRefreshAfterAction);
    EXPECT_EQ(v->Kind, fkValue);
    EXPECT_FALSE(v->Enabled);
    EXPECT_EQ(v->DefaultValue, "$00000000");
    EXPECT_EQ(v->Value, "$00000000");
    EXPECT_EQ(v->EditValue, "$00000000");
    EXPECT_EQ(v->XMLAttribute, "XA");
    EXPECT_EQ(v->EditFlags, efHexDigits | efRefreshAfterAction);
    EXPECT_EQ(v->InfoMax, -1);

    TField *spin = p.AddSpinField(p.MainClockPage, "M", true, "G", "M", "", "", {}, 1, 64, 2, "2",
                                  "PLL", "Multiplier", "Value");
    EXPECT_EQ(spin->Kind, fkSpin);
    EXPECT_EQ(spin->MinValue, 1);
    EXPECT_EQ(spin->MaxValue, 64);
    EXPECT_EQ(spin->Increment, 2);

    // Constants come first, captions second, and the default "1" is an index into both, here _B
    // and Entry B. The captions need their quotes: an unquoted blank ends an item, so Entry A
    // would become two entries and the lists would no longer run in step.
    TField *combo = p.AddComboStrField(p.MainClockPage, "SRC", true, "G", "Src", "", "", {},
                                       "_A,_B,_C", "\"Entry A\",\"Entry B\",\"Entry C\"", "1",
                                       "S", "N", "Value");
    EXPECT_EQ(combo->DisplayItems, QStringList({"Entry A", "Entry B", "Entry C"}));
    EXPECT_EQ(combo->SysInitValues, QStringList({"_A", "_B", "_C"}));

    // The value starts at 0 even though the range is 10 to 20: the limits are stored and not
    // applied to the value on creation.
    TField *calc = p.AddCalcField(p.MainClockPage, "INFO", true, "Informations", "Info", "", "",
                                  {}, 10, 20);
    EXPECT_EQ(calc->Kind, fkCalc);
    EXPECT_EQ(calc->Value, "0");
    EXPECT_EQ(calc->EditValue, "0");
    EXPECT_EQ(calc->InfoMin, 10);
    EXPECT_TRUE(calc->XMLName.isEmpty());

    // One click after one call also shows that adding the button does not run its action.
    int clicks = 0;
    TField *button = p.AddButtonField(p.MemoryPage, "RESET", true, "G", "Reset values", "", "", {},
                                      "Reset", [&](TDeviceStartupProperties &) { ++clicks; });
    EXPECT_EQ(button->Kind, fkButton);
    EXPECT_TRUE(button->Value.isEmpty());
    button->Action(p);
    EXPECT_EQ(clicks, 1);

    // Look-up ignores case and takes the first match.
    EXPECT_EQ(TDeviceStartupProperties::FindField(p.MainClockPage, "src"), combo);
    // The field found above is the very pointer the adder returned, although another field joined
    // the page since. Callers may therefore keep such pointers while a page grows, but must check
    // a look-up for null.
    EXPECT_EQ(TDeviceStartupProperties::FindField(p.MainClockPage, "missing"), nullptr);
}

TEST(DeviceStartupProperties, SysInitValueByIndex)
{
    TDeviceStartupProperties p;
    TField *f = p.AddComboStrField(p.MainClockPage, "F", true, "G", "F", "", "", {}, "_A,_B,_C",
                                   "a,b,c", "0", "G", "F", "Value");
    f->Value = "2";
    EXPECT_EQ(f->GetSysInitValue(), "_C");
    // Text that is no number, empty text included, gives an empty constant. A number is taken as
    // an index, and one outside 0 to 2 throws, so -1 is an error and not a way to say that nothing
    // is chosen.
    f->Value = "x";
    EXPECT_EQ(f->GetSysInitValue(), "");
    f->Value = "";
    EXPECT_EQ(f->GetSysInitValue(), "");
    f->Value = "3";
    EXPECT_THROW(f->GetSysInitValue(), core::EListError);
    f->Value = "-1";
    EXPECT_THROW(f->GetSysInitValue(), core::EListError);

    TDeviceFunctionProperties fp;
    // Three lists run in parallel here: captions, list values and constants. Index 1 therefore
    // gives 20 from the second and _TWO from the third. These fields take no XML names, so the
    // group and XML texts stay empty.
    TField *g = fp.AddComboStrField("G", true, "G", "", "", {}, "one,two", "10,20", "_ONE,_TWO", "1");
    EXPECT_EQ(g->GetListValue(), "20");
    EXPECT_EQ(g->GetSysInitValue(), "_TWO");
    EXPECT_TRUE(g->GroupCaption.isEmpty());
    EXPECT_TRUE(g->XMLName.isEmpty());
    EXPECT_EQ(fp.AddComboBoolField("B", true, "B", "", "", {}, "No,Yes", "0")->Kind, fkComboBool);
}

TEST(DeviceStartupProperties, SelectFamilyByDeviceName)
{
    struct Case {
        const char *device;
        // Empty when no family matches. The first digits do not settle the family: LPC1343 and
        // LPC1347 take different templates.
        const char *resource;
        // Separates devices that share a template: LPC1768 and LPC1769 both use STARTUP_LPC1760,
        // but only the latter has the define.
        bool has120MHz;
    } cases[] = {
        {"LPC1343", "STARTUP_LPC1300", false}, {"LPC1311", "STARTUP_LPC1300", false},
        {"LPC1347", "STARTUP_LPC13U00", false}, {"LPC1549", "STARTUP_LPC1500", false},
        {"LPC1751", "STARTUP_LPC1760", false},  {"LPC1768", "STARTUP_LPC1760", false},
        {"LPC1769", "STARTUP_LPC1760", true},   {"LPC1759", "STARTUP_LPC1760", true},
        {"LPC1774", "STARTUP_LPC1780", false},  {"LPC1788", "STARTUP_LPC1780", false},
        {"ATSAM3X8E", "STARTUP_ATSAM3XXE", false}, {"ATSAM3A8C", "STARTUP_ATSAM3AXC", false},
        {"ATSAM3S4B", "STARTUP_ATSAM3SXB", false}, {"lpc1768", "", false},
        {"STM32F103", "", false},
    };
    for (const Case &c : cases) {
        TDeviceStartupProperties p;
        p.SelectFamily(QString::fromLatin1(c.device));
        // The name is kept even when no family matches, so a filled DeviceName does not mean that
        // the handlers are set.
        EXPECT_EQ(p.DeviceName, c.device);
        EXPECT_EQ(s(p.StartupResource), c.resource) << c.device;
        EXPECT_EQ(p.HasDefine("120MHZ"), c.has120MHz) << c.device;
        EXPECT_FALSE(p.HasDefine("120mhz"));
    }
    TDeviceStartupProperties lpc;
    lpc.SelectFamily("LPC1768");
    EXPECT_TRUE(lpc.BuildPages && lpc.ComputeInfo && lpc.GetPeripheralClock &&
                lpc.GenerateStartupCode);
    TDeviceStartupProperties none;
    none.SelectFamily("lpc1768");
    EXPECT_FALSE(none.BuildPages || none.ComputeInfo || none.GenerateStartupCode);
}

namespace {

// A page with two fields of one group, one of another group and the first
// group again, plus fields that are never written.
void buildSamplePages(TDeviceStartupProperties &p)
{
    p.MainClockPage.Enabled = true;
    p.AddSpinField(p.MainClockPage, "MUL", true, "G", "Mul", "", "", {}, 1, 9, 1, "2", "PLL",
                   "Multiplier", "Value");
    p.AddSpinField(p.MainClockPage, "DIV", true, "G", "Div", "", "", {}, 1, 9, 1, "1", "PLL",
                   "Divider", "Value");
    p.AddComboStrField(p.MainClockPage, "SRC", true, "G", "Src", "", "", {}, "_A,_B", "a,b", "1",
                       "SETTINGS", "CLK_SOURCE", "Value");
    p.AddCalcField(p.MainClockPage, "INFO", true, "Informations", "Info", "", "", {}, 0, 10);
    // Has a group but no XML name, and the missing name is enough to keep it out of the file.
    p.AddSpinField(p.MainClockPage, "UNSAVED", true, "G", "U", "", "", {}, 0, 9, 1, "5", "X", "",
                   "");
    // Returns to the PLL group after SETTINGS. Saving joins only neighbouring fields of a group,
    // so this one opens a second PLL element instead of joining MUL and DIV.
    p.AddSpinField(p.MainClockPage, "AGAIN", true, "G", "Again", "", "", {}, 0, 9, 1, "3", "PLL",
                   "Extra", "Value");
    p.PeripheralClockPage.Enabled = true;
    // With an empty XML attribute, the XML name becomes an attribute of the group element itself,
    // giving PCLK_UART0 Divider="0" with no child element.
    p.AddComboStrField(p.PeripheralClockPage, "_PCLK_UART0", true, "P", "UART0", "", "", {},
                       ",_D1", "a,b", "0", "PCLK_UART0", "Divider", "");
    p.AddComboStrField(p.PeripheralClockPage, "_PCLK_UART1", true, "P", "UART1", "", "", {},
                       ",_D1", "a,b", "0", "PCLK_UART1", "Divider", "");
    p.MemoryPage.Enabled = true;
    // Both fields name the group IROM0, so they end up as two attributes of one element. They are
    // added as disabled and still saved: the page's flag counts, not the field's.
    p.AddValueField(p.MemoryPage, "IROM0_START", false, "M", "Start", "", "", {}, "$00000000",
                    "IROM0", "Start", "", efHexDigits);
    p.AddValueField(p.MemoryPage, "IROM0_SIZE", false, "M", "Size", "", "", {}, "$00080000",
                    "IROM0", "Size", "", efHexDigits);
    // The USB and flash pages stay disabled.
    p.AddSpinField(p.USBClockPage, "USB", true, "U", "Usb", "", "", {}, 0, 9, 1, "1", "USB", "Div",
                   "Value");
    p.AddSpinField(p.FlashPage, "FT", true, "F", "Ft", "", "", {}, 0, 9, 1, "1", "FLASH_ACCEL",
                   "Timing", "Value");
    p.Crystal.Value = "12000000";
}

} // namespace

TEST(DeviceStartupProperties, SaveToXMLGroupsFieldsAndSkipsDisabledPages)
{
    TDeviceStartupProperties p;
    buildSamplePages(p);
    TField *div = TDeviceStartupProperties::FindField(p.MainClockPage, "DIV");
    div->Value = ""; // an empty value writes the element without its attribute
    TField *uart1 = TDeviceStartupProperties::FindField(p.PeripheralClockPage, "_PCLK_UART1");
    uart1->Value = ""; // and an attribute of the group element not at all

    core::TXMLParser doc;
    doc.root()->SetName("CONFIGURATION_FILE");
    p.SaveToXML(doc.root());
    // The whole text is compared, so element order, two blanks per level and CRLF line ends all
    // matter. The two disabled pages differ: USB leaves no trace, while flash still leaves an
    // empty FLASH_OPTIONS. INFO and UNSAVED are missing because they have no XML name.
    const QString expected = QStringLiteral(
        "<CONFIGURATION_FILE>\r\n"
        "  <CLOCKS>\r\n"
        "    <MAIN_CLOCK>\r\n"
        "      <Oscillator Value=\"12000000\"/>\r\n"
        "      <PLL>\r\n"
        "        <Multiplier Value=\"2\"/>\r\n"
        "        <Divider/>\r\n"
        "      </PLL>\r\n"
        "      <SETTINGS>\r\n"
        "        <CLK_SOURCE Value=\"1\"/>\r\n"
        "      </SETTINGS>\r\n"
        "      <PLL>\r\n"
        "        <Extra Value=\"3\"/>\r\n"
        "      </PLL>\r\n"
        "    </MAIN_CLOCK>\r\n"
        "    <PERIPHERAL_CLOCKS>\r\n"
        "      <PCLK_UART0 Divider=\"0\"/>\r\n"
        "      <PCLK_UART1/>\r\n"
        "    </PERIPHERAL_CLOCKS>\r\n"
        "  </CLOCKS>\r\n"
        "  <FLASH_OPTIONS/>\r\n"
        "  <MEMORY_AREAS>\r\n"
        "    <IROM0 Start=\"$00000000\" Size=\"$00080000\"/>\r\n"
        "  </MEMORY_AREAS>\r\n"
        "</CONFIGURATION_FILE>\r\n");
    EXPECT_EQ(s(doc.root()->AsText(0)), s(expected));
}

TEST(DeviceStartupProperties, LoadFromXMLTakesDefaultsForWhatIsMissing)
{
    TDeviceStartupProperties p;
    buildSamplePages(p);
    // Differs from both the committed value and the default, so an edit value left untouched by
    // loading would show.
    p.Crystal.EditValue = "777";
    TField *mul = TDeviceStartupProperties::FindField(p.MainClockPage, "MUL");
    TField *div = TDeviceStartupProperties::FindField(p.MainClockPage, "DIV");
    TField *src = TDeviceStartupProperties::FindField(p.MainClockPage, "SRC");
    TField *again = TDeviceStartupProperties::FindField(p.MainClockPage, "AGAIN");
    TField *uart0 = TDeviceStartupProperties::FindField(p.PeripheralClockPage, "_PCLK_UART0");
    TField *uart1 = TDeviceStartupProperties::FindField(p.PeripheralClockPage, "_PCLK_UART1");
    TField *romSize = TDeviceStartupProperties::FindField(p.MemoryPage, "IROM0_SIZE");
    TField *usb = TDeviceStartupProperties::FindField(p.USBClockPage, "USB");
    // A marker that is neither a default nor in the document: a field that loading skips keeps it
    // and fails below.
    for (TField *f : {mul, div, src, again, uart0, uart1, romSize, usb})
        f->Value = f->EditValue = "stale";

    // Names are matched ignoring case; "Oscillator" is missing; Divider is
    // empty; the second PLL group is never looked at (the first one wins).
    core::TXMLParser doc;
    core::TXMLItem *root = doc.root();
    core::TXMLItem *clocks = core::AddXMLItem("clocks", root);
    core::TXMLItem *main = core::AddXMLItem("Main_Clock", clocks);
    core::TXMLItem *pll = core::AddXMLItem("pll", main);
    core::AddXMLValueItem("MULTIPLIER", "value", "7", pll);
    // An element without its Value attribute counts as missing, so DIV goes back to its default 1.
    core::AddXMLItem("Divider", pll);
    core::TXMLItem *pll2 = core::AddXMLItem("PLL", main);
    core::AddXMLValueItem("Extra", "Value", "9", pll2);
    core::TXMLItem *per = core::AddXMLItem("PERIPHERAL_CLOCKS", clocks);
    core::SetXMLParam("divider", "1", core::AddXMLItem("pclk_uart0", per));
    core::TXMLItem *usbClock = core::AddXMLItem("USB_CLOCK", clocks);
    core::AddXMLValueItem("Div", "Value", "4", core::AddXMLItem("USB", usbClock));
    core::TXMLItem *mem = core::AddXMLItem("MEMORY_AREAS", root);
    core::SetXMLParam("Start", "$10000000", core::AddXMLItem("IROM0", mem));

    // Loading replaces values and does not merge them: the sample pages set the crystal to
    // 12000000, but without an Oscillator element it becomes the default 10000000.
    p.LoadFromXML(root);
    // The crystal's edit value follows the file as every field's does.
    EXPECT_EQ(p.Crystal.Value, "10000000");
    EXPECT_EQ(p.Crystal.EditValue, "10000000");
    EXPECT_EQ(mul->Value, "7");
    EXPECT_EQ(div->Value, "1");
    EXPECT_EQ(src->Value, "1");
    EXPECT_EQ(again->Value, "3");
    EXPECT_EQ(uart0->Value, "1");
    EXPECT_EQ(uart1->Value, "0");
    // Defaults are taken per attribute: IROM0 is present with a Start, yet its missing Size still
    // gives $00080000.
    EXPECT_EQ(romSize->Value, "$00080000");
    EXPECT_EQ(usb->Value, "4"); // pages are read whether enabled or not
    for (TField *f : {mul, div, src, again, uart0, uart1, romSize, usb})
        EXPECT_EQ(f->EditValue, f->Value) << s(f->Name);
}

TEST(DeviceStartupProperties, SavedPagesReadBackUnchanged)
{
    TDeviceStartupProperties a;
    buildSamplePages(a);
    // Saving would otherwise leave the flash page out, and the 5 given to FT below would be lost.
    a.FlashPage.Enabled = true;
    // (A group that opens a second element of the same name is read from
    // the first one, so AGAIN keeps its default here.)
    const char *names[] = {"MUL", "DIV", "SRC"};
    // Gives MUL 3, DIV 4 and SRC 5, none of them a default. SRC has just two entries, so 5 is no
    // valid index, but saving and loading carry the text unchecked; GetSysInitValue is where such
    // an index throws.
    int n = 3;
    for (const char *name : names)
        TDeviceStartupProperties::FindField(a.MainClockPage, name)->Value = QString::number(n++);
    TDeviceStartupProperties::FindField(a.PeripheralClockPage, "_PCLK_UART1")->Value = "1";
    TDeviceStartupProperties::FindField(a.MemoryPage, "IROM0_START")->Value = "$1FFF0000";
    TDeviceStartupProperties::FindField(a.FlashPage, "FT")->Value = "5";
    a.Crystal.Value = "14745600";

    core::TXMLParser doc;
    doc.root()->SetName("CONFIGURATION_FILE");
    a.SaveToXML(doc.root());
    core::TXMLParser reread;
    // Going through bytes tests the written text and the parser too, not just the item tree.
    // QBuffer works on the array it is given without copying it, so bytes must outlive the buffer.
    QByteArray bytes = doc.saveToBytes();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    reread.LoadFromStream(buffer);

    TDeviceStartupProperties b;
    buildSamplePages(b);
    b.FlashPage.Enabled = true;
    b.LoadFromXML(reread.root());
    EXPECT_EQ(b.Crystal.Value, "14745600");
    EXPECT_EQ(b.Crystal.EditValue, "14745600");
    // Both sides were built by the same function, so page i and field j mean the same field in
    // each.
    QList<TFields *> pa = a.configurationPages(), pb = b.configurationPages();
    for (int i = 0; i < pa.size(); ++i) {
        // Disabled pages were never written, so there is nothing to read back for them; here that
        // is the USB page.
        if (!pa[i]->Enabled)
            continue;
        for (int j = 0; j < pa[i]->Fields.size(); ++j) {
            EXPECT_EQ(pb[i]->Fields[j]->Value, pa[i]->Fields[j]->Value) << s(pa[i]->Fields[j]->Name);
            EXPECT_EQ(pb[i]->Fields[j]->EditValue, pb[i]->Fields[j]->Value);
        }
    }
}
