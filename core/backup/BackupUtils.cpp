/*
 * Turns a project's saved file list into a zip archive. QuickBackup loads the list, checks its
 * files, hands a TBackupObject the counter and name callback, and after success writes the raised
 * counter back. Within BackupFiles, ResolveArchive settles ArchiveName and may ask questions, then
 * WriteArchive fills a memory buffer and stores it under that name, so ResolveArchive has to run
 * first. The two steps share ArchiveName and m_templateUsesIncrement. Outcomes travel as TResult
 * values, with failure details in LastError.
 */
#include "core/backup/BackupUtils.h"

#include "core/settings/ApplicationSettings.h"
#include "core/base/Prompter.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/xml/XMLParser.h"
#include "core/xml/XMLUtils.h"
#include "platform/CheckedRead.h"
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <algorithm>

namespace velmora::core {

namespace {

const QString kBackupCaption = QStringLiteral("Backup");

// A dot in a folder name is no extension: "out.d/demo" has its slash at 5 and its dot at 3, so
// ".zip" is appended to the whole text instead of cutting it to "out.zip".
QString changeExt(const QString &fileName, const QString &ext)
{
    const int slash = fileName.lastIndexOf(QLatin1Char('/'));
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot > slash + 0 && dot > 0 && dot > slash)
        return fileName.left(dot) + ext;
    return fileName + ext;
}

QString withoutSeparators(QString text)
{
    text.remove(QLatin1Char('/'));
    text.remove(QLatin1Char('\\'));
    return text;
}

} // namespace

QString BackupListFileName(const QString &projectFileName)
{
    return changeExt(projectFileName, QStringLiteral(".bkp"));
}

TBackupList TBackupList::defaultFor(const QString &projectFileName)
{
    TBackupList list;
    list.Files << projectFileName << changeExt(projectFileName, QStringLiteral(".cfg"))
               << changeExt(projectFileName, QStringLiteral(".tps"))
               << changeExt(projectFileName, QStringLiteral(".sysinit")) << BackupListFileName(projectFileName);
    return list;
}

QString TBackupList::load(const QString &fileName)
{
    Increment = 0;
    Files.clear();
    TXMLParser xml;
    QString error;
    try {
        xml.LoadFromFile(fileName, platform::ProjectFileRead);
    } catch (const EVelmoraException &e) {
        error = fileName + QStringLiteral(": ") + e.message();
    }
    // Whatever was read before a fault is kept.
    TXMLItem *root = xml.root();
    if (TXMLItem *options = root->FindItem(QStringLiteral("OPTIONS"))) {
        if (TXMLItem *inc = options->FindItem(QStringLiteral("Increment"))) {
            bool ok = false;
            // toInt fails for an empty value, other text or a number too large for int; these and
            // negative numbers all give counter 0.
            const int value = inc->paramValue(QStringLiteral("Value")).trimmed().toInt(&ok);
            Increment = ok && value >= 0 ? value : 0;
        }
    }
    if (TXMLItem *files = root->FindItem(QStringLiteral("BACKUP_FILES"))) {
        // File0 .. File<count - 1>, looked up in one pass over the children.
        const int count = files->Count();
        const TNumberedChildren entries(files, QStringLiteral("File"), 0, count);
        // The child count bounds the numbers looked up, which fits the gapless File0, File1, ...
        // that toBytes writes. A missing number or empty text is passed over.
        for (int i = 0; i < count; ++i) {
            const TXMLItem *entry = entries.value(i);
            if (entry && !entry->Text().isEmpty())
                Files.append(entry->Text());
        }
    }
    // The root name is checked only after a clean parse, so a parse message is not replaced by
    // this one. Files may be filled even when a message is returned.
    if (error.isEmpty() && root->Name().compare(QLatin1String("BACKUP_FILE"), Qt::CaseInsensitive) != 0)
        error = fileName + QStringLiteral(": not a backup list");
    return error;
}

QByteArray TBackupList::toBytes() const
{
    TXMLParser xml;
    TXMLItem *root = xml.root();
    root->SetName(QStringLiteral("BACKUP_FILE"));
    root->setParamValue(QStringLiteral("Version"), QStringLiteral("1"));
    TXMLItem *options = root->New();
    options->SetName(QStringLiteral("OPTIONS"));
    TXMLItem *inc = options->New();
    inc->SetName(QStringLiteral("Increment"));
    inc->setParamValue(QStringLiteral("Value"), QString::number(Increment));
    TXMLItem *files = root->New();
    files->SetName(QStringLiteral("BACKUP_FILES"));
    // One line an entry, as the other file lists of a project.
    for (int i = 0; i < Files.size(); ++i)
        AddXMLTextItem(QStringLiteral("File") + QString::number(i), Files.at(i), files);
    return xml.saveToBytes();
}

QString TBackupList::save(const QString &fileName) const
{
    return platform::writeFileAtomically(fileName, toBytes());
}

// Scans the text once from left to right. Macro names match in exact case and an unknown one stays
// as written. Without a project the project macros give empty text, while the counter and date
// still work.
QString ExpandBackupMacros(const QString &text, const TIDEProject *project, int increment, const QDate &today)
{
    QString projectDir, projectName, version;
    if (project) {
        projectDir = project->GetProjectDir();
        // Trailing slashes go so that "%PROJECTDIR%/backup" yields a single separator; the size
        // test leaves the root folder "/" intact.
        while (projectDir.size() > 1 && projectDir.endsWith(QLatin1Char('/')))
            projectDir.chop(1);
        projectName = QFileInfo(project->FileName()).completeBaseName();
        // Versions 1, 2, 0 and 15 give "1_2_0_15". With dots, changeExt in ResolveArchive would
        // take ".15" for an extension and cut it off.
        version = QStringList{withoutSeparators(project->MajorVersion()), withoutSeparators(project->MinorVersion()),
                              withoutSeparators(project->ReleaseVersion()), withoutSeparators(project->BuildNumber())}
                      .join(QLatin1Char('_'));
    }
    const struct {
        QLatin1String macro;
        QString value;
    } macros[] = {
        {QLatin1String("%PROJECTDIR%"), projectDir},
        {QLatin1String("%PROJECTNAME%"), projectName},
        {QLatin1String("%INCREMENT%"), QString::number(increment)},
        {QLatin1String("%VERSION%"), version},
        {QLatin1String("%DAY%"), QString::number(today.day())},
        {QLatin1String("%MONTH%"), QString::number(today.month())},
        {QLatin1String("%YEAR%"), QString::number(today.year())},
    };
    QString out;
    out.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text.at(i) == QLatin1Char('%')) {
            for (const auto &m : macros) {
                // With "%PROJECTNAME%-%INCREMENT%", project demo and counter 7, the first match
                // adds "demo" and moves i by 13 to the hyphen, which is copied; the second adds
                // "7".
                if (QStringView(text).mid(i).startsWith(m.macro)) {
                    out += m.value;
                    i += m.macro.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text.at(i++);
    }
    return out;
}

// Returns one name for each file, in the same order. WriteArchive pairs names with files by index,
// so no file may be dropped here.
QStringList BackupEntryNames(const QStringList &files, const QString &projectDir, bool useDirectoryName)
{
    // Folder and files are compared in canonical form, so a project opened through a linked folder
    // still contains its files. A path that does not exist has no canonical form, hence the
    // cleaned fallback.
    QString root = QFileInfo(projectDir).canonicalFilePath();
    if (root.isEmpty())
        root = QDir::cleanPath(projectDir);
    QStringList names;
    QSet<QString> used;
    for (const QString &file : files) {
        const QFileInfo info(file);
        QString name = info.fileName();
        if (useDirectoryName && !root.isEmpty()) {
            QString path = info.canonicalFilePath();
            if (path.isEmpty())
                path = QDir::cleanPath(info.absoluteFilePath());
            const QString rel = QDir(root).relativeFilePath(path);
            // A path that climbs out through ".." or stays absolute, as between Windows drives,
            // lies outside the project and keeps its bare file name.
            if (!rel.isEmpty() && !QDir::isAbsolutePath(rel) && rel != QLatin1String("..")
                && !rel.startsWith(QLatin1String("../")))
                name = rel;
        }
        if (name.isEmpty())
            name = QStringLiteral("file");
        if (used.contains(name)) {
            const int slash = name.lastIndexOf(QLatin1Char('/'));
            const int dot = name.lastIndexOf(QLatin1Char('.'));
            // For "readme.txt" the dot at 6 splits off ".txt", giving "readme (2).txt". A leading
            // dot starts no extension: for ".cfg" the test is 0 > 0, so the result is ".cfg (2)".
            const bool hasExt = dot > slash + 1;
            const QString stem = hasExt ? name.left(dot) : name;
            const QString ext = hasExt ? name.mid(dot) : QString();
            for (int n = 2;; ++n) {
                const QString candidate = stem + QStringLiteral(" (%1)").arg(n) + ext;
                // A real file may already be stored as "readme (2).txt", so counting goes on until
                // a name is free.
                if (!used.contains(candidate)) {
                    name = candidate;
                    break;
                }
            }
        }
        used.insert(name);
        names.append(name);
    }
    return names;
}

TBackupObject::TBackupObject(QObject *parent)
    : QObject(parent)
{
}

TIDEProject *TBackupObject::project() const
{
    return Project ? Project : CurrentProject();
}

const TSettings &TBackupObject::settings() const
{
    if (Settings)
        return *Settings;
    if (const TSettings *s = IDESettings())
        return *s;
    static const TSettings defaults;
    return defaults;
}

bool TBackupObject::AnyFileToSave(const QStringList &files)
{
    return std::any_of(files.begin(), files.end(), [](const QString &f) { return QFileInfo(f).isFile(); });
}

TBackupObject::TResult TBackupObject::BackupFiles(const QStringList &files)
{
    if (!AnyFileToSave(files))
        return NothingToSave;
    const TResult r = ResolveArchive();
    if (r != Done) {
        // Only a cancelled choice is reported as progress; on refusal or failure ResolveArchive
        // has already shown a dialog.
        if (r == Cancelled)
            emit OnProgress(QStringLiteral("  Cancelled !"));
        return r;
    }
    return WriteArchive(files);
}

// FileNameType 0 asks through the callback, 1 expands the templates, and any other value ends as
// Cancelled. Results of an earlier run are cleared first, so a reused object does not carry over
// an old name or counter use.
TBackupObject::TResult TBackupObject::ResolveArchive()
{
    const TSettings &s = settings();
    UsesIncrement = false;
    m_templateUsesIncrement = false;
    ArchiveName.clear();
    if (s.FileNameType == 0) {
        ArchiveName = AskArchiveName ? AskArchiveName() : QString();
        if (ArchiveName.isEmpty())
            return Cancelled;
        return Done;
    }
    if (s.FileNameType != 1)
        return Cancelled;
    QString folder = s.BackupPath;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString name = s.BackupFileName;
    // Searched in the raw templates, since expansion removes the macro. The answer waits in the
    // private field until WriteArchive succeeds.
    m_templateUsesIncrement = (folder + name).contains(QLatin1String("%INCREMENT%"));
    TIDEProject *p = project();
    // This test comes before mkpath, so a refused template leaves no new folder behind.
    if ((!p || !p->UseVersion()) && (folder + name).contains(QLatin1String("%VERSION%"))) {
        ask(PromptKind::Error, kBackupCaption,
            QStringLiteral("You can't use the \"%VERSION%\" Backup Macro if you don't use the Version Control !"),
            PromptButtons::Ok);
        return Refused;
    }
    const QString dir = ExpandBackupMacros(folder, p, Increment);
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir)) {
        LastError = dir + QStringLiteral(": the folder cannot be created");
        showError(kBackupCaption, LastError);
        return Failed;
    }
    // The name stays inside the folder.
    QString file = QFileInfo(ExpandBackupMacros(name, p, Increment)).fileName();
    if (file.isEmpty() || file == QLatin1String("..") || file == QLatin1String("."))
        file = p ? QFileInfo(p->FileName()).completeBaseName() : QStringLiteral("Backup");
    ArchiveName = QDir(dir).filePath(changeExt(file, QStringLiteral(".zip")));
    if (QFileInfo::exists(ArchiveName)) {
        const PromptAnswer a = ask(PromptKind::Warning, kBackupCaption,
                                   QStringLiteral("Backup file \"") + QFileInfo(ArchiveName).fileName()
                                       + QStringLiteral("\" already exists...\nDo you want to replace it ?"),
                                   PromptButtons::YesNo);
        if (a != PromptAnswer::Yes)
            return Refused;
    }
    return Done;
}

// Packs the files one by one into a zip held in memory, then stores the finished bytes at
// ArchiveName. A failure while packing returns before the target is touched.
TBackupObject::TResult TBackupObject::WriteArchive(const QStringList &files)
{
    m_stop = false;
    LastError.clear();
    // The announced count includes missing files, but OnProgress names only those archived, so
    // fewer names may follow than OnStart promised.
    FileCount = int(files.size());
    emit OnStart(FileCount);
    QStringList present;
    for (const QString &f : files)
        if (QFileInfo(f).isFile())
            present.append(f);
    if (present.isEmpty())
        return NothingToSave;
    TIDEProject *p = project();
    const QStringList names =
        BackupEntryNames(present, p ? p->GetProjectDir() : QString(), settings().UseDirectoryName);

    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        QuaZip zip(&buffer);
        zip.setUtf8Enabled(true);
        if (!zip.open(QuaZip::mdCreate)) {
            LastError = ArchiveName + QStringLiteral(": the archive cannot be created");
            return Failed;
        }
        QByteArray chunk;
        for (int i = 0; i < present.size(); ++i) {
            if (m_stop) {
                zip.close();
                return Stopped;
            }
            QFile in;
            if (const QString error = platform::openRegularFile(in, present.at(i), platform::DataFileRead);
                !error.isEmpty()) {
                LastError = error;
                zip.close();
                return Failed;
            }
            QuaZipFile out(&zip);
            // The first name is the one stored in the archive; the second is the file on disk
            // whose timestamp QuaZipNewInfo takes.
            if (!out.open(QIODevice::WriteOnly, QuaZipNewInfo(names.at(i), present.at(i)))) {
                LastError = ArchiveName + QStringLiteral(": ") + names.at(i) + QStringLiteral(" cannot be added");
                zip.close();
                return Failed;
            }
            bool ok = true;
            while (ok && !in.atEnd()) {
                // Pieces of 1 << 20 bytes (1 MiB) keep a large file from being read whole: 2.5 MiB
                // takes three full or partial reads. The compressed data still gathers in the
                // buffer.
                chunk = in.read(1 << 20);
                if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
                    ok = false;
                else if (out.write(chunk) != chunk.size())
                    ok = false;
                if (m_stop)
                    break;
            }
            // Closing flushes the compressor's remaining data, so the zip error is read only
            // afterwards.
            out.close();
            if (!ok || out.getZipError() != 0) {
                LastError = present.at(i) + QStringLiteral(": the file cannot be archived");
                zip.close();
                return Failed;
            }
            emit OnProgress(names.at(i));
        }
        // close() writes the central directory, without which the archive is unreadable, so its
        // error is checked before anything is stored.
        zip.close();
        if (zip.getZipError() != 0) {
            LastError = ArchiveName + QStringLiteral(": the archive cannot be completed");
            return Failed;
        }
    }
    const QString error = platform::writeFileAtomically(ArchiveName, buffer.data());
    if (!error.isEmpty()) {
        LastError = error;
        return Failed;
    }
    // Set only after the archive is stored, so a failed write does not use up a number.
    UsesIncrement = m_templateUsesIncrement;
    emit OnProgress(QStringLiteral("  Done !"));
    return Done;
}

void TellBackupResult(TBackupObject::TResult result, const TBackupObject &backup)
{
    if (result == TBackupObject::Failed && !backup.LastError.isEmpty())
        showError(kBackupCaption, backup.LastError);
    else if (result == TBackupObject::NothingToSave)
        showError(kBackupCaption, BackupNothingSavedText);
}

TBackupObject::TResult QuickBackup(TIDEProject *project, const std::function<QString()> &askArchiveName)
{
    if (!project)
        return TBackupObject::Cancelled;
    const QString listFile = BackupListFileName(project->FileName());
    if (!QFileInfo::exists(listFile))
        return TBackupObject::Cancelled;
    TBackupList list;
    const QString readError = list.load(listFile);
    // load may return a partial list along with a message; going on would leave files out of the
    // archive unnoticed.
    if (!readError.isEmpty()) {
        showError(kBackupCaption, readError);
        return TBackupObject::Failed;
    }
    // With ForceBackup set, missing files are left for WriteArchive to skip. Otherwise one missing
    // file refuses the whole backup before an archive is named.
    if (!(IDESettings() && IDESettings()->ForceBackup)) {
        for (const QString &f : list.Files) {
            if (!QFileInfo(f).isFile()) {
                ask(PromptKind::Error, kBackupCaption,
                    QStringLiteral("File no longer exists or has been moved. Unable to create Backup.\n"
                                   "Please check the Backup file list."),
                    PromptButtons::Ok);
                return TBackupObject::Refused;
            }
        }
    }
    TBackupObject backup;
    backup.Project = project;
    backup.Increment = list.Increment;
    backup.AskArchiveName = askArchiveName;
    const TBackupObject::TResult r = backup.BackupFiles(list.Files);
    TellBackupResult(r, backup);
    // Counter 4 names this archive and 5 is saved for the next. If the list names its own file, as
    // defaultFor does, the archived copy still holds 4.
    if (r == TBackupObject::Done && backup.UsesIncrement) {
        TBackupList again;
        // Reading the list afresh keeps entries changed on disk while the backup ran; only the
        // counter is replaced.
        again.load(listFile);
        again.Increment = list.Increment + 1;
        if (again.Files.isEmpty())
            again.Files = list.Files;
        // A failed save is shown but the result stays Done, because the archive exists.
        const QString error = again.save(listFile);
        if (!error.isEmpty())
            showError(kBackupCaption, error);
    }
    return r;
}

} // namespace velmora::core
