#pragma once

// The files of "Save project as": the project file and the files of its base
// name (.cfg, .tps, .sysinit, .bkp, .user) copied to the new base name, the
// program's heading renamed to it. All of them replace their targets
// together or none does; a source file that is not there is skipped.
//
// Qt Core only.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace velmora::shell {

// The six files saving as `newProjectFile` writes, the project file first.
QStringList SaveProjectAsTargets(const QString &newProjectFile);

// Renames the identifier of the program heading ("program Name;", after
// leading blanks and comments) from `oldName` to `newName` when it is that
// identifier (compared ignoring case, as Pascal does). Nothing else of the
// text changes. False when the heading does not name `oldName`.
bool RenameProgramHeading(QByteArray &text, const QString &oldName, const QString &newName);

// Copies the project's files from the base name of `oldProjectFile` to that
// of `newProjectFile`; the program heading of the copied ".tps" names the
// new base name instead of `oldProgramName`. Returns "" or
// "<file>: <reason>"; on failure no target was changed.
QString CopyProjectFiles(const QString &oldProjectFile, const QString &newProjectFile, const QString &oldProgramName);

} // namespace velmora::shell
