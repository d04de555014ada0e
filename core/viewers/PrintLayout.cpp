/*
 * Converts print margins between units, reads and writes them as text in a locale, fills macros
 * into a text and picks the zoom after a preview click. The functions share no state. MarginValues
 * and SetMarginValues give the margins one fixed order, so ChangeUnitSystem can convert them in a
 * loop.
 */
#include "core/viewers/PrintLayout.h"

#include <algorithm>
#include <cmath>

namespace velmora::core {

double MillimetresPerUnit(TUnitSystem unit)
{
    switch (unit) {
    case usMM:
        return 1.0;
    case usCM:
        return 10.0;
    case usInch:
        return 25.4;
    case muThousandthsOfInches:
        return 0.0254;
    }
    return 1.0;
}

double ConvertMargin(double value, TUnitSystem from, TUnitSystem to)
{
    // Equal units skip the arithmetic and its rounding; otherwise 1 inch in centimetres is 1 *
    // 25.4 / 10 = 2.54.
    if (from == to)
        return value;
    return value * MillimetresPerUnit(from) / MillimetresPerUnit(to);
}

std::array<double, MarginCount> MarginValues(const TPrintSettings &p)
{
    // This order must match the indexes in SetMarginValues, or a unit change would swap margins.
    return {p.Left,   p.Right,  p.Top, p.Bottom, p.Gutter, p.Header, p.Footer, p.LeftHFTextIndent,
            p.RightHFTextIndent, p.HFInternalMargin};
}

void SetMarginValues(TPrintSettings &p, const std::array<double, MarginCount> &v)
{
    p.Left = v[0];
    p.Right = v[1];
    p.Top = v[2];
    p.Bottom = v[3];
    p.Gutter = v[4];
    p.Header = v[5];
    p.Footer = v[6];
    p.LeftHFTextIndent = v[7];
    p.RightHFTextIndent = v[8];
    p.HFInternalMargin = v[9];
}

void ChangeUnitSystem(TPrintSettings &print, TUnitSystem unit)
{
    std::array<double, MarginCount> values = MarginValues(print);
    for (double &v : values)
        v = ConvertMargin(v, print.UnitSystem, unit);
    SetMarginValues(print, values);
    // Set last, because the loop above reads it as the unit to convert from.
    print.UnitSystem = unit;
}

TMarginReading ReadMargins(const QStringList &texts, const QLocale &locale)
{
    TMarginReading reading;
    for (int i = 0; i < MarginCount; ++i) {
        bool ok = false;
        const QString text = i < texts.size() ? texts.at(i).trimmed() : QString();
        const double v = locale.toDouble(text, &ok);
        if (!ok || !std::isfinite(v)) {
            reading.Invalid = i;
            return reading;
        }
        reading.Values[size_t(i)] = v;
    }
    return reading;
}

QString MarginText(double value, const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 is written as 0.3.
    return l.toString(value, 'g', 15);
}

QString ExpandPrintMacros(const QString &text, int page, int pageCount, const QString &title,
                          const QDateTime &when, const QLocale &locale)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size();) {
        bool replaced = false;
        if (text.at(i) == QLatin1Char('$')) {
            const auto take = [&](const QString &macro, const QString &value) {
                if (!replaced && text.mid(i, macro.size()).compare(macro, Qt::CaseInsensitive) == 0) {
                    // Inserted values are not scanned again, so a title containing $DATE$ appears
                    // as it stands.
                    out += value;
                    i += int(macro.size());
                    replaced = true;
                }
            };
            take(QStringLiteral("$PAGENUM$"), QString::number(page));
            take(QStringLiteral("$PAGECOUNT$"), QString::number(pageCount));
            take(QStringLiteral("$TIME$"), locale.toString(when.time(), QLocale::ShortFormat));
            take(QStringLiteral("$DATE$"), locale.toString(when.date(), QLocale::ShortFormat));
            take(QStringLiteral("$TITLE$"), title);
        }
        if (!replaced)
            out += text.at(i++);
    }
    return out;
}

int PreviewZoomAfterClick(int percent, bool wholePage, bool leftButton)
{
    // Halving stops at 25, so 30 gives 25; doubling below stops at 400, so 300 gives 400.
    if (!leftButton)
        return std::max(25, percent / 2);
    if (wholePage)
        return 100;
    return std::min(400, percent * 2);
}

} // namespace velmora::core
