#pragma once

// The project folder cleaner's rules: which files a build recreates (checked
// at once), which belong to the project (a question before checking them),
// the listing of the folder and the deletion of the checked files.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>

namespace velmora::core {

class TIDEProject;

struct TCleanEntry {
    QString RelativePath; // to the project folder, '/' separated
    qint64 Size = 0;
    bool Checked = false;  // pre-selected for deletion
    bool Warned = false;   // checking it asks first: a project file, or an
                           // assembler or log file no build of the project made
    bool Listed = false;   // named in one of the project's sections: never
                           // pre-selected, and checking it asks first
    bool SymLink = false;  // listed as itself, never followed
};

// Extension in the build-file list, editor backup copy (".~..."), or one of
// the other pre-selected names (any letter case).
bool IsCleanPreselected(const QString &fileName);
// Build-file extension (drawn apart in the list).
bool IsBuildFileExtension(const QString &fileName);
// Extension of a file that belongs to a project (asked before checking).
bool IsProjectFileExtension(const QString &fileName);

// The canonical paths of the files named in the project's sections.
QSet<QString> ProjectSectionFiles(const TIDEProject *project);

// The folder the compiler writes the project's units to: its units output
// folder (relative to the project folder when relative), else the project
// folder.
QString CleanUnitOutputFolder(const TIDEProject *project);

// Every file below `folder` (to any depth), symbolic links as entries of
// their own and never followed, sorted by path. An assembler or log file is
// pre-selected only when the compiler wrote it for a unit of the project: a
// Pascal source of that base name is listed (or named in `listedFiles`) and
// the file lies in `unitOutputFolder` or beside the unit's object file.
// Stops early, returning what was listed, when `stop` becomes set.
QList<TCleanEntry> ListProjectFolder(const QString &folder, const QSet<QString> &listedFiles,
                                     const QString &unitOutputFolder = QString(),
                                     const std::atomic_bool *stop = nullptr);

// Deletes the files (relative to `folder`); an entry whose folder is not
// inside the folder's canonical path, or one of `listedFiles` (the files
// to keep whatever the list says), is left alone.
// Returns the relative paths not deleted.
QStringList DeleteProjectFiles(const QString &folder, const QStringList &relativePaths,
                               const QSet<QString> &listedFiles = {});

// "<n> Files : <size> Octets", numbers grouped in threes.
QString CleanCountText(int count, qint64 totalSize);

} // namespace velmora::core
