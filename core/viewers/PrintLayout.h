#pragma once

// What printing computes without a printer: margins between the four units,
// the ten margins read from their texts, the header and footer macros, and
// the preview's zoom on a mouse click.

#include "core/settings/ApplicationSettings.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>

namespace velmora::core {

// Millimetres in one unit of the system.
double MillimetresPerUnit(TUnitSystem unit);
double ConvertMargin(double value, TUnitSystem from, TUnitSystem to);

// The ten margins in the order the setup window reads them: left, right,
// top, bottom, gutter, header, footer, left text indent, right text indent,
// internal margin.
inline constexpr int MarginCount = 10;
std::array<double, MarginCount> MarginValues(const TPrintSettings &print);
void SetMarginValues(TPrintSettings &print, const std::array<double, MarginCount> &values);
// Every margin converted into the new unit, which becomes the settings' unit.
void ChangeUnitSystem(TPrintSettings &print, TUnitSystem unit);

// The margin texts as real numbers of the locale. All ten are checked
// before any is used: on a text that is not a number, Invalid is its index
// and Values is left unset.
struct TMarginReading {
    int Invalid = -1;
    std::array<double, MarginCount> Values{};
    bool Ok() const { return Invalid < 0; }
};
TMarginReading ReadMargins(const QStringList &texts, const QLocale &locale = QLocale());
// The text a margin is shown with in that locale.
QString MarginText(double value, const QLocale &locale = QLocale());
inline const QString InvalidNumberText = QStringLiteral("Invalid number !");

// The header and footer macros replaced for one page: $PAGENUM$,
// $PAGECOUNT$, $TIME$, $DATE$ (the locale's short forms) and $TITLE$.
QString ExpandPrintMacros(const QString &text, int page, int pageCount, const QString &title,
                          const QDateTime &when, const QLocale &locale = QLocale());
inline const QStringList PrintMacros = {QStringLiteral("$PAGENUM$"), QStringLiteral("$PAGECOUNT$"),
                                        QStringLiteral("$TIME$"), QStringLiteral("$DATE$"),
                                        QStringLiteral("$TITLE$")};

// The preview's scale after a click on the page: another button than the
// left one halves it (not below 25 percent); the left one gives 100 percent
// from the whole-page scale, else doubles it (not above 400 percent).
int PreviewZoomAfterClick(int percent, bool wholePage, bool leftButton);

} // namespace velmora::core
