/*
 * Converts between typed values and the texts kept in XML attributes, and builds, reads and
 * searches the element tree with them. The typed readers get an attribute as text and pass it to
 * the matching converter, but an empty text gives the caller's default before any conversion is
 * tried. Integers and floating-point numbers each have one non-throwing parser, which the throwing
 * and defaulting functions wrap. Colours are looked up by name first and read as a number second.
 * A null parent is passed along as a missing element, so calls can be nested without checks.
 */
#include "core/xml/XMLUtils.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora::core {

namespace {

struct ColorName {
    TColor color;
    const char *name;
};

// Searched from the top both by name and by value. All values differ, so the order of the rows
// does not matter; if two rows shared a value, ColorToIdent would return the upper one.
const ColorName kColorNames[] = {
    {clBlack, "clBlack"}, {clMaroon, "clMaroon"}, {clGreen, "clGreen"}, {clOlive, "clOlive"},
    {clNavy, "clNavy"}, {clPurple, "clPurple"}, {clTeal, "clTeal"}, {clGray, "clGray"},
    {clSilver, "clSilver"}, {clRed, "clRed"}, {clLime, "clLime"}, {clYellow, "clYellow"},
    {clBlue, "clBlue"}, {clFuchsia, "clFuchsia"}, {clAqua, "clAqua"}, {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"}, {clSkyBlue, "clSkyBlue"}, {clCream, "clCream"},
    {clMedGray, "clMedGray"}, {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"}, {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"}, {clBtnFace, "clBtnFace"}, {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"}, {clBtnText, "clBtnText"}, {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"}, {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"}, {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"}, {clHighlightText, "clHighlightText"}, {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"}, {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"}, {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"}, {clMenu, "clMenu"}, {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"}, {clMenuText, "clMenuText"}, {clNone, "clNone"},
    {clScrollBar, "clScrollBar"}, {cl3DDkShadow, "cl3DDkShadow"}, {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"}, {clWindowFrame, "clWindowFrame"}, {clWindowText, "clWindowText"},
};

// Gives 0 to 15, or -1, which the caller has to test before shifting the digit into a number.
int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// A decimal number with an optional fraction and exponent, nothing else.
bool isFloatText(const QString &s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    // isDigit() also accepts the decimal digits of other scripts; the bound of 128 leaves only the
    // ASCII ones.
    while (i < n && s[i].isDigit() && s[i].unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
            ++i;
            ++digits;
        }
    }
    // Digits on either side of the point count, so "5." and ".5" pass while "." and "+" fail.
    if (digits == 0)
        return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    return i == n;
}

bool tryStrToFloat(const QString &text, double &value)
{
    QString s = text.trimmed();
    // A comma is taken as the decimal separator, not as a thousands mark: "1,234.5" becomes
    // "1.234.5", which isFloatText rejects at the second point.
    s.replace(u',', u'.');
    // Checked before the conversion because QLocale also accepts words such as "inf" and "nan".
    if (!isFloatText(s))
        return false;
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    // A well-formed text can still be out of range, such as "1e999".
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

} // namespace

// Writes value only on success. Blanks are skipped only in front, so " 5" is accepted and "5 " is
// not.
bool TryStrToInt(const QString &text, int &value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i >= n)
        return false;
    if (text[i] == u'$') {
        ++i;
        // Eight digits fill the 32 bits exactly; a ninth would shift the first one out unnoticed.
        if (i >= n || n - i > 8)
            return false;
        std::uint32_t v = 0;
        for (; i < n; ++i) {
            const int d = hexDigit(text[i]);
            if (d < 0)
                return false;
            v = (v << 4) | std::uint32_t(d);
        }
        // Negated as unsigned, where wrapping is defined: "-$1" becomes 0xFFFFFFFF, which is -1.
        value = negative ? int(0u - v) : int(v);
        return true;
    }
    std::int64_t v = 0;
    for (; i < n; ++i) {
        const ushort u = text[i].unicode();
        if (u < '0' || u > '9')
            return false;
        v = v * 10 + (u - '0');
        // Stops long digit strings before they can overflow 64 bits. 2147483648 itself gets past,
        // because it is valid after a minus sign; without one the range check below rejects it.
        if (v > std::int64_t(1) << 31)
            return false;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX || v < INT32_MIN)
        return false;
    value = int(v);
    return true;
}

int StrToInt(const QString &text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

int StrToIntDef(const QString &text, int def)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : def;
}

bool StrToBool(const QString &text)
{
    // Any number will do, so "2" and "0,5" are true and "0.0" is false, but a word such as "true"
    // raises the exception.
    double v = 0;
    if (tryStrToFloat(text, v))
        return v != 0;
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

QString BoolToStr(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

double StrToFloat(const QString &text)
{
    double v = 0;
    if (!tryStrToFloat(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

QString FloatToStr(double value)
{
    // With 15 significant digits 0.1 + 0.2 is written as "0.3". Large values switch to an
    // exponent, such as "1e+15", which isFloatText accepts.
    return QString::number(value, 'g', 15);
}

bool IdentToColor(const QString &ident, TColor &color)
{
    for (const ColorName &c : kColorNames)
        if (ident.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            color = c.color;
            return true;
        }
    return false;
}

bool ColorToIdent(TColor color, QString &ident)
{
    for (const ColorName &c : kColorNames)
        if (c.color == color) {
            ident = QLatin1String(c.name);
            return true;
        }
    return false;
}

// "clRed", "$FF" and "255" all give 0x0000FF.
TColor StringToColor(const QString &text)
{
    TColor color = 0;
    if (IdentToColor(text, color))
        return color;
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

QString ColorToString(TColor color)
{
    QString ident;
    if (ColorToIdent(color, ident))
        return ident;
    // Colours with the high byte set are negative as TColor; the cast keeps them to their 32-bit
    // pattern. 0xFF000019, which has no name, gives "$FF000019", and TryStrToInt reads that back
    // to the same value.
    return QStringLiteral("$%1").arg(std::uint32_t(color), 8, 16, QLatin1Char('0')).toUpper();
}

TXMLItem *AddXMLItem(const QString &name, TXMLItem *parent)
{
    if (!parent)
        return nullptr;
    TXMLItem *item = parent->New();
    item->SetName(name);
    return item;
}

TXMLItem *AddXMLValueItem(const QString &name, const QString &paramName, const QString &value,
                          TXMLItem *parent)
{
    TXMLItem *item = AddXMLItem(name, parent);
    // Leaving out an empty value loses nothing for ReadXMLString and the typed readers, which
    // return the default for a missing attribute and an empty one alike.
    if (item && !value.isEmpty())
        item->setParamValue(paramName, value);
    return item;
}

TXMLItem *AddXMLTextItem(const QString &name, const QString &text, TXMLItem *parent)
{
    TXMLItem *item = AddXMLItem(name, parent);
    if (item) {
        item->SetText(text);
        item->setOneLine(true);
    }
    return item;
}

void SetXMLParam(const QString &paramName, const QString &value, TXMLItem *item)
{
    if (item)
        item->setParamValue(paramName, value);
}

TXMLItem *FindXMLItem(TXMLItem *parent, const QString &name)
{
    return parent ? parent->FindItem(name) : nullptr;
}

namespace {

// The number after the prefix in its canonical spelling ("Item01" is not
// "Item1"); -1 when the rest is no such number or does not fit.
qint64 canonicalNumber(QStringView digits)
{
    const qsizetype n = digits.size();
    // INT_MAX has ten digits, so a longer text cannot fit, and ten digits cannot overflow qint64.
    // "0" alone is allowed.
    if (n == 0 || n > 10 || (n > 1 && digits[0] == u'0'))
        return -1;
    qint64 value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value <= std::numeric_limits<int>::max() ? value : -1;
}

} // namespace

qint64 NumberInName(const TXMLItem *item, const QString &prefix)
{
    const QString &name = item->Name();
    if (name.size() <= prefix.size() || !name.startsWith(prefix, Qt::CaseInsensitive))
        return -1;
    return canonicalNumber(QStringView(name).mid(prefix.size()));
}

// Holds plain pointers to the children and does not own them; children added to parent later are
// not seen. With no parent or no positive count both containers stay empty and every look-up gives
// nullptr.
TNumberedChildren::TNumberedChildren(TXMLItem *parent, const QString &prefix, int first, int count)
    : m_first(first)
{
    if (!parent || count <= 0)
        return;
    // In 64 bits, since first + count may exceed INT_MAX.
    const qint64 end = qint64(first) + count;
    // Numbers run densely from first in the files the program writes; a
    // table as long as the children covers them, the rest goes to a map.
    const int children = parent->SubItemCount();
    // A huge count costs no memory this way. With first 1, count 1000 and the children Item1,
    // Item2 and Item500, the table gets 3 slots: Item1 goes to slot 0, Item2 to slot 1, and
    // Item500, at slot 499, to the map.
    m_dense.assign(size_t(std::min<qint64>(count, children)), nullptr);
    for (int i = 0; i < children; ++i) {
        TXMLItem *child = parent->GetItem(i);
        const qint64 n = NumberInName(child, prefix);
        // With first at 0 or above, this also drops the -1 that NumberInName returns for other
        // names.
        if (n < first || n >= end)
            continue;
        const qint64 slot = n - first;
        if (slot < qint64(m_dense.size())) {
            // A filled slot is kept, so the first of several children with the same number wins;
            // the map is guarded the same way.
            if (!m_dense[size_t(slot)])
                m_dense[size_t(slot)] = child;
        } else if (!m_sparse.contains(int(n))) {
            m_sparse.insert(int(n), child);
        }
    }
}

TXMLItem *TNumberedChildren::value(int n) const
{
    const qint64 slot = qint64(n) - m_first;
    // A number inside the table is answered from it alone, even when its slot is null, because the
    // constructor puts no such number in the map.
    if (slot >= 0 && slot < qint64(m_dense.size()))
        return m_dense[size_t(slot)];
    return m_sparse.value(n, nullptr);
}

QList<TXMLItem *> TNumberedChildren::values() const
{
    QList<TXMLItem *> list;
    for (TXMLItem *child : m_dense)
        if (child)
            list.append(child);
    // The map's keys lie beyond the table's numbers and QMap lists its values by ascending key, so
    // appending them keeps the order.
    list.append(m_sparse.values());
    return list;
}

TNumberedChildren NumberedChildren(TXMLItem *parent, const QString &prefix, int first, int count)
{
    return TNumberedChildren(parent, prefix, first, count);
}

QString ReadXMLText(TXMLItem *parent, const QString &name, const QString &def)
{
    TXMLItem *item = FindXMLItem(parent, name);
    return item ? item->Text() : def;
}

QString ReadXMLString(TXMLItem *parent, const QString &name, const QString &paramName, const QString &def)
{
    TXMLItem *item = FindXMLItem(parent, name);
    if (!item)
        return def;
    const QString value = item->paramValue(paramName);
    return value.isEmpty() ? def : value;
}

int ReadXMLInteger(TXMLItem *parent, const QString &name, const QString &paramName, int def)
{
    TXMLItem *item = FindXMLItem(parent, name);
    // A missing child becomes an empty string, so the single test below covers it together with an
    // empty attribute. The next three readers work the same way.
    const QString value = item ? item->paramValue(paramName) : QString();
    return value.isEmpty() ? def : StrToInt(value);
}

bool ReadXMLBool(TXMLItem *parent, const QString &name, const QString &paramName, bool def)
{
    TXMLItem *item = FindXMLItem(parent, name);
    const QString value = item ? item->paramValue(paramName) : QString();
    return value.isEmpty() ? def : StrToBool(value);
}

double ReadXMLFloat(TXMLItem *parent, const QString &name, const QString &paramName, double def)
{
    TXMLItem *item = FindXMLItem(parent, name);
    const QString value = item ? item->paramValue(paramName) : QString();
    return value.isEmpty() ? def : StrToFloat(value);
}

TColor ReadXMLColor(TXMLItem *parent, const QString &name, const QString &paramName, TColor def)
{
    TXMLItem *item = FindXMLItem(parent, name);
    const QString value = item ? item->paramValue(paramName) : QString();
    return value.isEmpty() ? def : StringToColor(value);
}

int ReadXMLParamInteger(TXMLItem *item, const QString &paramName, int def)
{
    if (!item)
        return def;
    const QString value = item->paramValue(paramName);
    // Unlike ReadXMLInteger, a malformed text such as "12x" gives def here and raises nothing.
    return value.isEmpty() ? def : StrToIntDef(value, def);
}

} // namespace velmora::core
