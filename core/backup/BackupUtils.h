#pragma once

// Project backups: a zip archive of the files a project lists in its backup
// list file (the project file with ".bkp"), named by the user or built from
// the BACKUP settings' folder and name templates.
//
// An archive is built completely in memory and then written over the target
// through the atomic-write path, so a stopped, refused or failed run leaves
// an older archive of the same name as it was.

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace velmora::core {

class TIDEProject;
class TSettings;

// The backup list file beside a project file.
QString BackupListFileName(const QString &projectFileName);

// The backup list file's contents.
struct TBackupList {
    int Increment = 0;
    QStringList Files;

    // The list a project starts with: the project file, its ".cfg", ".tps"
    // and ".sysinit" files and the list file itself.
    static TBackupList defaultFor(const QString &projectFileName);
    // Reads the file. Returns "" or a message; on a damaged file what could
    // be read is kept.
    QString load(const QString &fileName);
    // Writes the file atomically; returns "" or "<file>: <reason>".
    QString save(const QString &fileName) const;
    QByteArray toBytes() const;
};

// The macros of the backup folder and name templates, replaced in one pass
// (a replacement is never scanned again). Version texts lose any path
// separator.
QString ExpandBackupMacros(const QString &text, const TIDEProject *project, int increment,
                           const QDate &today = QDate::currentDate());

// The stored names of the files of an archive: with `useDirectoryName`, a
// file inside the project folder keeps its relative path; any other file is
// stored under its name alone. Duplicate names get " (2)", " (3)", ... before
// the extension. Never an absolute name or one holding "..".
QStringList BackupEntryNames(const QStringList &files, const QString &projectDir, bool useDirectoryName);

class TBackupObject : public QObject
{
    Q_OBJECT
public:
    enum TResult {
        Done,          // the archive was written
        Cancelled,     // no archive name was chosen
        Refused,       // the version macro without version numbers, or no replace
        NothingToSave, // every listed file is missing
        Stopped,       // stop() was called while archiving
        Failed         // reading a file or writing the archive failed (LastError)
    };

    explicit TBackupObject(QObject *parent = nullptr);

    int Increment = 0;
    // Set by BackupFiles when an archive was written from a name template
    // holding "%INCREMENT%": the caller then raises its counter.
    bool UsesIncrement = false;
    int FileCount = 0;
    QString LastError;
    // The archive written (or to be written).
    QString ArchiveName;

    // Asks the archive's name in the prompt mode ("" when cancelled); by
    // default there is none and the prompt mode archives nothing.
    std::function<QString()> AskArchiveName;

    // The project and settings in force (default: the current project and the
    // program's settings).
    TIDEProject *Project = nullptr;
    const TSettings *Settings = nullptr;

    // The whole backup on the calling thread.
    TResult BackupFiles(const QStringList &files);

    // The same in two steps, so a window can archive on a worker thread:
    // the archive's name (questions and dialogs, on the window's thread), then
    // the archive itself (any thread). ResolveArchive returns Done when an
    // archive is to be written.
    TResult ResolveArchive();
    TResult WriteArchive(const QStringList &files);
    // True when one of the files is there to be saved: without one there is
    // nothing to save, and no archive name to ask about.
    static bool AnyFileToSave(const QStringList &files);

    // Asks a running WriteArchive to stop before its next file.
    void stop() { m_stop = true; }

signals:
    void OnStart(int count);
    void OnProgress(const QString &text);

private:
    TIDEProject *project() const;
    const TSettings &settings() const;
    bool m_templateUsesIncrement = false;
    std::atomic_bool m_stop{false};
};

// What a backup that wrote nothing says in its window or message: the
// reason of a failure, or that no listed file was there to save.
inline const QString BackupNothingSavedText =
    QStringLiteral("None of the files of the backup list exists: nothing was saved.");
void TellBackupResult(TBackupObject::TResult result, const TBackupObject &backup);

// The project manager's quick backup of the current project: nothing without
// a backup list file; refuses missing files unless the settings force the
// backup; raises the list's counter after a written archive.
TBackupObject::TResult QuickBackup(TIDEProject *project, const std::function<QString()> &askArchiveName = {});

} // namespace velmora::core
