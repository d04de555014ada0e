#pragma once

// The start-up unit's header lines and the status texts of the start-up unit
// and linker script generators.

#include <QString>
#include <QStringList>

namespace velmora::core {

// The result of a generator: a library name (at most 50 characters) and a
// code; code 0 is success.
struct TGenerationStatus {
    QString libraryName; // codes 220 and 221: the library; code 10: the device
    quint8 code = 0;
};

// The five header lines and the trailer line of a start-up unit file.
QStringList SysInitHeaderLines();
QString SysInitTrailerLine();

// Inserts the header lines at the top and appends the trailer.
void AddSysInitHeader(QStringList &lines);
// True when the list has at least 7 lines, begins with the header lines
// (exactly) and ends with the trailer.
bool HasSysInitHeader(const QStringList &lines);
// Deletes the trailer and the header lines; the list must hold the header
// (EVelmoraException otherwise, the list unchanged).
void StripSysInitHeader(QStringList &lines);

QString SysInitStatusText(const TGenerationStatus &status);
QString LinkerScriptStatusText(const TGenerationStatus &status);

} // namespace velmora::core
