#pragma once

// Typed access to the element tree of TXMLParser: one child element per key
// with its value in a named attribute (as a rule "Value"), text elements for
// lists. Element and attribute names are matched ignoring case; a null
// parent counts as missing everywhere.

#include "core/base/Exceptions.h"
#include "core/xml/XMLParser.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <vector>

namespace velmora::core {

// A colour as the files store it: 0x00BBGGRR for an RGB colour, system
// colours with the high byte 0xFF, and two special values.
using TColor = std::int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clOlive = 0x008080;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clPurple = 0x800080;
inline constexpr TColor clTeal = 0x808000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;
inline constexpr TColor clSkyBlue = 0xF0CAA6;
inline constexpr TColor clCream = 0xF0FBFF;
inline constexpr TColor clMedGray = 0xA4A0A0;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;

// System colours: 0xFF000000 plus the index of the system colour.
inline constexpr TColor systemColor(int index) { return TColor(0xFF000000u | std::uint32_t(index)); }
inline constexpr TColor clScrollBar = systemColor(0);
inline constexpr TColor clBackground = systemColor(1);
inline constexpr TColor clActiveCaption = systemColor(2);
inline constexpr TColor clInactiveCaption = systemColor(3);
inline constexpr TColor clMenu = systemColor(4);
inline constexpr TColor clWindow = systemColor(5);
inline constexpr TColor clWindowFrame = systemColor(6);
inline constexpr TColor clMenuText = systemColor(7);
inline constexpr TColor clWindowText = systemColor(8);
inline constexpr TColor clCaptionText = systemColor(9);
inline constexpr TColor clActiveBorder = systemColor(10);
inline constexpr TColor clInactiveBorder = systemColor(11);
inline constexpr TColor clAppWorkSpace = systemColor(12);
inline constexpr TColor clHighlight = systemColor(13);
inline constexpr TColor clHighlightText = systemColor(14);
inline constexpr TColor clBtnFace = systemColor(15);
inline constexpr TColor clBtnShadow = systemColor(16);
inline constexpr TColor clGrayText = systemColor(17);
inline constexpr TColor clBtnText = systemColor(18);
inline constexpr TColor clInactiveCaptionText = systemColor(19);
inline constexpr TColor clBtnHighlight = systemColor(20);
inline constexpr TColor cl3DDkShadow = systemColor(21);
inline constexpr TColor cl3DLight = systemColor(22);
inline constexpr TColor clInfoText = systemColor(23);
inline constexpr TColor clInfoBk = systemColor(24);
inline constexpr TColor clHotLight = systemColor(26);
inline constexpr TColor clGradientActiveCaption = systemColor(27);
inline constexpr TColor clGradientInactiveCaption = systemColor(28);
inline constexpr TColor clMenuHighlight = systemColor(29);
inline constexpr TColor clMenuBar = systemColor(30);

// --- Conversions between values and the texts stored in the files. ---------
// Each raises EConvertError for a malformed text.

// Decimal with an optional sign, or "$" and up to eight hexadecimal digits
// (taken as a 32-bit pattern, so "$FFFFFFFF" is -1). Leading blanks are
// allowed.
int StrToInt(const QString &text);
int StrToIntDef(const QString &text, int def);
bool TryStrToInt(const QString &text, int &value);
// "1"/"0" (the program's boolean texts); any number is true when not zero.
bool StrToBool(const QString &text);
QString BoolToStr(bool value);
// Written with "."; read with "." or "," as the decimal separator.
double StrToFloat(const QString &text);
QString FloatToStr(double value);
// A colour identifier ("clNone", "clBlack", ... ignoring case) or an integer
// text; the other way round the identifier when there is one, else "$" and
// eight upper-case hexadecimal digits.
TColor StringToColor(const QString &text);
QString ColorToString(TColor color);
bool IdentToColor(const QString &ident, TColor &color);
bool ColorToIdent(TColor color, QString &ident);

// --- Building a tree. -------------------------------------------------------

// Appends a child with that name.
TXMLItem *AddXMLItem(const QString &name, TXMLItem *parent);
// Appends a child and sets one attribute; an empty value sets none, so the
// child is written as a bare empty-element tag.
TXMLItem *AddXMLValueItem(const QString &name, const QString &paramName, const QString &value,
                          TXMLItem *parent);
// Appends a child with that text, written on one line.
TXMLItem *AddXMLTextItem(const QString &name, const QString &text, TXMLItem *parent);
// Sets an attribute of the element itself; an empty value removes it.
void SetXMLParam(const QString &paramName, const QString &value, TXMLItem *item);

// --- Reading a tree. --------------------------------------------------------

TXMLItem *FindXMLItem(TXMLItem *parent, const QString &name);
// The n of an element named prefix + n (prefix compared ignoring case, n in
// decimal as the writers spell it, no leading zero, at most INT_MAX); -1 for
// any other name.
qint64 NumberInName(const TXMLItem *item, const QString &prefix);
// The children of parent named prefix + n (n in decimal, names compared
// ignoring case) for n in [first, first + count), the first child of each
// name, by n. One pass over the children, however large count is; each look-up
// afterwards takes constant time.
class TNumberedChildren
{
public:
    TNumberedChildren(TXMLItem *parent, const QString &prefix, int first, int count);
    // The child numbered n; nullptr when there is none.
    TXMLItem *value(int n) const;
    // The children found, in the order of their numbers.
    QList<TXMLItem *> values() const;

private:
    int m_first = 0;
    std::vector<TXMLItem *> m_dense;     // numbers first .. first + dense size - 1
    QMap<int, TXMLItem *> m_sparse;      // numbers beyond (fewer than the children)
};
TNumberedChildren NumberedChildren(TXMLItem *parent, const QString &prefix, int first, int count);

// The child's text; the default only when the child is missing.
QString ReadXMLText(TXMLItem *parent, const QString &name, const QString &def);
// The child's attribute; the default when the child or the attribute is
// missing or the value is empty.
QString ReadXMLString(TXMLItem *parent, const QString &name, const QString &paramName,
                      const QString &def);
// As ReadXMLString, then converted; a malformed text raises EConvertError.
int ReadXMLInteger(TXMLItem *parent, const QString &name, const QString &paramName, int def);
bool ReadXMLBool(TXMLItem *parent, const QString &name, const QString &paramName, bool def);
double ReadXMLFloat(TXMLItem *parent, const QString &name, const QString &paramName, double def);
TColor ReadXMLColor(TXMLItem *parent, const QString &name, const QString &paramName, TColor def);
// The attribute of the element itself as an integer; the default when the
// element or the value is missing or the text does not convert.
int ReadXMLParamInteger(TXMLItem *item, const QString &paramName, int def);

} // namespace velmora::core
