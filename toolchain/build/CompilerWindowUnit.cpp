#include "toolchain/build/CompilerWindowUnit.h"

#include "pascal/PascalLanguageEngine.h"
#include "core/settings/ApplicationSettings.h"
#include "core/settings/CodeAssistSettings.h"
#include "core/data/DataFile.h"
#include "core/data/EmbeddedCompilerUtils.h"
#include "core/library/EmbeddedLibraryUtils.h"
#include "core/base/Exceptions.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "core/data/ResourceLibrary.h"
#include "core/data/TovalekUtils.h"
#include "core/base/AtomicSave.h"
#include "platform/AtomicFile.h"
#include "platform/CheckedRead.h"
#include "platform/ChildProcess.h"
#include "platform/InstallPaths.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/startup/ClockLimits.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/devices/DeviceDefinitionUnit.h"
#include "toolchain/devices/DeviceDefinitionUtils.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtEndian>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace velmora::toolchain {

namespace {

TBuildHooks g_hooks;

const QChar Q = QLatin1Char('"');

QString slashes(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The program's folder with a trailing '/'.
QString programFolder()
{
    return withSlash(QDir::cleanPath(platform::programDir()));
}

QString libsFile(const QString &name)
{
    return programFolder() + QStringLiteral("Libs/") + name;
}

// The threads of the builds' parallel steps (unpacking, removing unit files,
// collecting the uses), kept for the whole program: starting and ending
// threads for every step of every build cost more than some of the steps.
// Never destroyed: the last removals of the program run while statics go.
QThreadPool &workerThreads()
{
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        p->setExpiryTimeout(-1);
        p->setMaxThreadCount(8);
        return p;
    }();
    return *pool;
}

// Runs `work` on up to `workers` threads, this one among them, and returns
// once each of them has ended. `work` takes its items from a shared index:
// a helper that starts after this thread's share is done (the kept threads
// busy elsewhere, a step run from a kept thread) does nothing and waits for
// nothing, so a step started from a step cannot wait for itself.
void runWorkers(int workers, const std::function<void()> &work)
{
    struct TShare {
        std::mutex lock;
        std::condition_variable ended;
        int running = 0;
        bool closed = false;
    };
    const auto share = std::make_shared<TShare>();
    for (int w = 1; w < workers; ++w) {
        workerThreads().start([share, &work] {
            {
                const std::lock_guard<std::mutex> guard(share->lock);
                if (share->closed)
                    return;
                ++share->running;
            }
            work();
            const std::lock_guard<std::mutex> guard(share->lock);
            if (--share->running == 0)
                share->ended.notify_all();
        });
    }
    work();
    std::unique_lock<std::mutex> guard(share->lock);
    share->closed = true;
    share->ended.wait(guard, [&] { return share->running == 0; });
}

// The unit folders of the builds of this program that have not removed them.
std::mutex g_unitFoldersLock;
QStringList g_unitFolders;

void registerUnitFolder(const QString &folder, bool add)
{
    const std::lock_guard<std::mutex> guard(g_unitFoldersLock);
    if (add)
        g_unitFolders << folder;
    else
        g_unitFolders.removeAll(folder);
}

// The processors of the machine, asked once (the system reads a file for
// each answer).
qsizetype processorCount()
{
    static const qsizetype count = qsizetype(std::max(1u, std::thread::hardware_concurrency()));
    return count;
}

// Deletes the files of a unit folder (a few workers share several megabytes
// of units), then the folder itself.
void removeFolderFiles(const QString &folder)
{
    const QDir dir(folder);
    QStringList files;
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        files << dir.filePath(name);
    const int workers = int(qMax<qsizetype>(1, qMin<qsizetype>(qMin<qsizetype>(processorCount(), 4), files.size() / 8)));
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next++; i < files.size(); i = next++)
            QFile::remove(files.at(i));
    };
    runWorkers(workers, work);
    // Anything else in it (only the build writes there) goes too.
    QDir(folder).removeRecursively();
}

// The file in a unit folder that its build holds locked while it runs: the
// lock goes with the build's program, however that ends.
const char OwnerFileName[] = ".owner";
// A unit folder without that file (its build ended before it could make it)
// is left alone this long after its last change, in ms.
constexpr qint64 UnownedFolderGraceMs = 60000;

// Makes the owner file of a new unit folder and locks it; the descriptor
// (not inherited by the programs the build starts), -1 when it could not be
// made (the folder is then taken for an orphan only after the grace time).
int lockUnitFolder(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder + QLatin1String(OwnerFileName));
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the unit folders in `base` whose build's program has ended
// without removing them: their owner file is no longer locked (or there is
// none, long after the folder's last change).
void removeOrphanUnitFolders(const QString &base, const QString &prefix = QString::fromLatin1(UnitFolderPrefix))
{
    // The names compared by their start (a name filter is a pattern made
    // and compiled for every listing), ignoring case as a filter does.
    QDirIterator entries(base, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        if (!entries.fileName().startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QFileInfo info = entries.fileInfo();
        if (info.isSymLink() || !info.isDir())
            continue;
        const QString folder = withSlash(info.absoluteFilePath());
        {
            const std::lock_guard<std::mutex> guard(g_unitFoldersLock);
            if (g_unitFolders.contains(folder))
                continue; // a build of this program
        }
        const QByteArray owner = QFile::encodeName(folder + QLatin1String(OwnerFileName));
        const int fd = ::open(owner.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            if (errno != ENOENT
                || info.lastModified().msecsTo(QDateTime::currentDateTime()) < UnownedFolderGraceMs)
                continue;
            removeFolderFiles(folder);
            continue;
        }
        // Locked: its build still runs. Otherwise it is removed while this
        // holds the lock, so that no second cleaner works on it at once.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            removeFolderFiles(folder);
        ::close(fd);
    }
}

// Lines of a text split at CR LF, CR or LF; a final line end adds no line.
QStringList textLines(const QString &text)
{
    QStringList lines;
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < size && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < size)
        lines << text.mid(start);
    return lines;
}

QStringList loadLines(const QString &fileName)
{
    return textLines(QString::fromLatin1(core::LoadBytesFromFile(fileName, platform::SourceFileRead)));
}

// Every file the build writes goes through the one checked atomic write; they
// all live only while the build runs, so they are not synced to the disk.
void writeFile(const QString &fileName, const QByteArray &bytes)
{
    const QString error =
        platform::writeFileAtomically(fileName, bytes, platform::TDurability::Scratch);
    if (!error.isEmpty())
        throw core::EFileError(error);
}

void saveLines(const QString &fileName, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += line.toLatin1() + "\r\n";
    writeFile(fileName, bytes);
}

// The key of a record of a container.
QString recordKey(const QString &containerFile, const QString &section, const QString &name)
{
    return containerFile + QLatin1Char('\n') + section.toLower() + QLatin1Char('\n') + name.toLower();
}

// Records as read from the containers before, for the whole program: a build
// unpacks mostly what the one before it unpacked, and reading and decoding
// several megabytes again (into fresh pages) was most of what a build spent
// before the compiler started. A record comes from here only while its
// container is the very file it was read from (device, inode, size and
// change time to the nanosecond, the same before and after the read), and
// only records of a container that had not changed for two seconds are kept
// (file times tick coarsely). A record the container does not hold is kept
// as such too: looking for it again would scan the whole container.
class TRecordCache
{
public:
    static TRecordCache &instance()
    {
        static TRecordCache cache;
        return cache;
    }

    // Whether a read of the record would come from here.
    bool holds(const QString &file, const QString &section, const QString &name)
    {
        const QString key = section.toLower() + QLatin1Char('\n') + name.toLower();
        TIdentity now;
        if (!identify(file, now))
            return false;
        const std::lock_guard<std::mutex> guard(m_lock);
        const auto kept = m_containers.constFind(file);
        return kept != m_containers.cend() && kept->identity == now
               && (kept->records.contains(key) || kept->absent.contains(key));
    }

    qint64 read(core::TDataFile &container, const QString &section, const QString &name, QByteArray &data)
    {
        const QString &file = container.fileName();
        const QString key = section.toLower() + QLatin1Char('\n') + name.toLower();
        TIdentity before;
        const bool known = identify(file, before);
        if (known) {
            const std::lock_guard<std::mutex> guard(m_lock);
            const auto kept = m_containers.constFind(file);
            if (kept != m_containers.cend() && kept->identity == before) {
                const auto it = kept->records.constFind(key);
                if (it != kept->records.cend()) {
                    data = *it;
                    return data.size();
                }
                if (kept->absent.contains(key)) {
                    data.clear();
                    return -1;
                }
            }
        }
        const qint64 size = container.ReadStream(section, name, data);
        TIdentity after;
        if (!known || !identify(file, after) || !(after == before)
            || QDateTime::currentSecsSinceEpoch() - before.mtimeSec <= 2)
            return size;
        const std::lock_guard<std::mutex> guard(m_lock);
        if (m_bytes + data.size() > Limit) {
            m_containers.clear();
            m_bytes = 0;
        }
        TContainer &kept = m_containers[file];
        if (!(kept.identity == before)) {
            // Another file now: its records go.
            for (const QByteArray &bytes : std::as_const(kept.records))
                m_bytes -= bytes.size();
            kept.records.clear();
            kept.absent.clear();
            kept.identity = before;
        }
        if (size < 0) {
            kept.absent.insert(key);
        } else if (!kept.records.contains(key)) {
            kept.records.insert(key, data);
            m_bytes += data.size();
        }
        return size;
    }

private:
    static constexpr qint64 Limit = 64 << 20;
    struct TIdentity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 mtimeSec = 0;
        qint64 mtimeNsec = 0;
        qint64 ctimeSec = 0;
        qint64 ctimeNsec = 0;
        bool operator==(const TIdentity &o) const
        {
            return device == o.device && inode == o.inode && size == o.size && mtimeSec == o.mtimeSec
                   && mtimeNsec == o.mtimeNsec && ctimeSec == o.ctimeSec && ctimeNsec == o.ctimeNsec;
        }
    };
    static bool identify(const QString &file, TIdentity &id)
    {
        struct stat st;
        if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        id = {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
              qint64(st.st_mtim.tv_nsec), qint64(st.st_ctim.tv_sec), qint64(st.st_ctim.tv_nsec)};
        return true;
    }

    struct TContainer {
        TIdentity identity;                // the file the records were read from
        QHash<QString, QByteArray> records; // section and name -> bytes
        QSet<QString> absent;               // section and name of records it does not hold
    };
    std::mutex m_lock;
    QHash<QString, TContainer> m_containers; // by file name
    qint64 m_bytes = 0;
};

qint64 readStream(core::TDataFile &container, const QString &section, const QString &name, QByteArray &data)
{
    return TRecordCache::instance().read(container, section, name, data);
}

// Unit files as unpacked before, for the whole program: a build's folder gets
// a hard link to the file an earlier build wrote for the same record, so that
// a build writes again only what changed (the run-time units are several
// megabytes, written and removed again by every build before). The files are
// kept in a folder of the program in the temporary folder, locked like a
// build's folder so that a later program removes it when this one was killed.
// A kept file is linked only while the record's bytes are the very bytes it
// was written from (a container that changed is read again, into new bytes)
// and the file is still the one written (a file someone removed, or the folder
// emptied, is written again). Where no link can be made (another file
// system), the unit is written into the build's folder as before.
class TUnitStore
{
public:
    static TUnitStore &instance()
    {
        static TUnitStore store;
        return store;
    }

    ~TUnitStore()
    {
        if (m_folder.isEmpty())
            return;
        registerUnitFolder(m_folder, false);
        removeFolderFiles(m_folder);
        if (m_ownerLock >= 0)
            ::close(m_ownerLock);
    }

    QString folder()
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        return m_folder;
    }

    // Puts the record `key` with `bytes` in place as `fileName`.
    void put(const QString &key, const QByteArray &bytes, const QString &fileName)
    {
        if (bytes.isEmpty()) {
            writeFile(fileName, bytes);
            return;
        }
        TKept kept;
        bool found = false;
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            const auto it = m_kept.constFind(key);
            if (it != m_kept.cend() && (it->bytes.constData() == bytes.constData() || it->bytes == bytes)) {
                kept = *it;
                found = true;
            }
        }
        if (!linkable(fileName)) {
            writeFile(fileName, bytes);
            return;
        }
        if (found && stillKept(kept) && link(kept.file, fileName))
            return;
        const QString file = keep(key, bytes);
        if (file.isEmpty() || !link(file, fileName))
            writeFile(fileName, bytes);
    }

private:
    static constexpr qint64 Limit = 64 << 20;
    struct TKept {
        QString file;
        QByteArray bytes;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 mtimeSec = 0;
        qint64 mtimeNsec = 0;
    };

    static bool identify(const QString &file, TKept &kept)
    {
        struct stat st;
        if (::lstat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode)
            || st.st_size != kept.bytes.size())
            return false;
        kept.device = quint64(st.st_dev);
        kept.inode = quint64(st.st_ino);
        kept.mtimeSec = qint64(st.st_mtim.tv_sec);
        kept.mtimeNsec = qint64(st.st_mtim.tv_nsec);
        return true;
    }

    static bool stillKept(const TKept &kept)
    {
        TKept now;
        now.bytes = kept.bytes;
        return identify(kept.file, now) && now.device == kept.device && now.inode == kept.inode
               && now.mtimeSec == kept.mtimeSec && now.mtimeNsec == kept.mtimeNsec;
    }

    static bool link(const QString &from, const QString &to)
    {
        return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    }

    // Whether the folder of `fileName` is on the file system of the store
    // (asked once per folder; a store not made yet is taken to be).
    bool linkable(const QString &fileName)
    {
        const QString folder = fileName.left(fileName.lastIndexOf(QLatin1Char('/')) + 1);
        const std::lock_guard<std::mutex> guard(m_lock);
        if (m_folder.isEmpty())
            return !m_failed;
        const auto known = m_linkable.constFind(folder);
        if (known != m_linkable.cend())
            return *known;
        struct stat st;
        const bool same = ::stat(QFile::encodeName(folder).constData(), &st) == 0 && quint64(st.st_dev) == m_device;
        if (m_linkable.size() > 64) // a folder per build
            m_linkable.clear();
        m_linkable.insert(folder, same);
        return same;
    }

    // Writes the record into the store; the file, or '' when it cannot.
    QString keep(const QString &key, const QByteArray &bytes)
    {
        QString file;
        {
            const std::lock_guard<std::mutex> guard(m_lock);
            if (m_failed)
                return QString();
            if (m_folder.isEmpty() || !QFileInfo(m_folder).isDir()) {
                if (!makeFolder())
                    return QString();
            }
            if (m_bytes + bytes.size() > Limit) {
                for (const TKept &k : std::as_const(m_kept))
                    QFile::remove(k.file);
                m_kept.clear();
                m_bytes = 0;
            }
            file = m_folder + QString::number(++m_next);
        }
        if (!platform::writeFileAtomically(file, bytes, platform::TDurability::Scratch).isEmpty())
            return QString();
        // Read-only: nothing writes through a link into the kept bytes.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        TKept kept;
        kept.file = file;
        kept.bytes = bytes;
        if (!identify(file, kept))
            return QString();
        const std::lock_guard<std::mutex> guard(m_lock);
        const auto old = m_kept.constFind(key);
        if (old != m_kept.cend())
            m_bytes -= old->bytes.size();
        m_kept.insert(key, kept);
        m_bytes += bytes.size();
        return file;
    }

    bool makeFolder()
    {
        if (!m_folder.isEmpty()) {
            registerUnitFolder(m_folder, false);
            if (m_ownerLock >= 0)
                ::close(m_ownerLock);
            m_ownerLock = -1;
            m_folder.clear();
        }
        m_kept.clear();
        m_bytes = 0;
        const QString base = withSlash(QDir::cleanPath(QDir::tempPath()));
        removeOrphanUnitFolders(base, QString::fromLatin1(UnitStorePrefix));
        QTemporaryDir folder(base + QString::fromLatin1(UnitStorePrefix) + QStringLiteral("XXXXXX"));
        if (!folder.isValid()) {
            m_failed = true;
            return false;
        }
        folder.setAutoRemove(false);
        m_folder = withSlash(QDir::cleanPath(folder.path()));
        m_ownerLock = lockUnitFolder(m_folder);
        registerUnitFolder(m_folder, true);
        struct stat st;
        m_device = ::stat(QFile::encodeName(m_folder).constData(), &st) == 0 ? quint64(st.st_dev) : 0;
        m_linkable.clear();
        return true;
    }

    std::mutex m_lock;
    QString m_folder;
    int m_ownerLock = -1;
    bool m_failed = false;
    quint64 m_next = 0;
    quint64 m_device = 0;              // the store's file system
    QHash<QString, bool> m_linkable;   // folder -> on that file system
    QHash<QString, TKept> m_kept; // by record key
    qint64 m_bytes = 0;
};

// Puts a record of a container in place as `fileName`.
void placeRecord(const QString &containerFile, const QString &section, const QString &name, const QByteArray &bytes,
                 const QString &fileName)
{
    TUnitStore::instance().put(recordKey(containerFile, section, name), bytes, fileName);
}

// Creates `fileName` and fills it with the record's data; the file stays
// empty when the record is missing or no record is named.
void unpackRecord(core::TDataFile &container, const QString &section, const QString &name,
                  const QString &fileName)
{
    QByteArray data;
    if (!name.isEmpty())
        readStream(container, section, name, data);
    placeRecord(container.fileName(), section, name, data, fileName);
}

// Writes the record to `fileName` only when the container holds it.
void unpackIfPresent(core::TDataFile &container, const QString &section, const QString &name,
                     const QString &fileName)
{
    QByteArray data;
    if (readStream(container, section, name, data) < 0)
        return;
    placeRecord(container.fileName(), section, name, data, fileName);
}

struct TUnpackItem {
    QString section;
    QString name;
    QString fileName;
    // The record's bytes when they were read already.
    std::optional<QByteArray> data;
};

// Writes the records of a container that it holds to their files. The
// run-time units are several megabytes, so a few workers share them, each
// with its own reader of the container.
void unpackRecords(const QString &containerFile, const QList<TUnpackItem> &items)
{
    const int workers = int(qMax<qsizetype>(1, qMin<qsizetype>(qMin<qsizetype>(processorCount(), 8), items.size())));
    std::atomic<int> next{0};
    std::mutex lock;
    std::exception_ptr error;
    auto work = [&] {
        try {
            core::TDataFile container(containerFile);
            for (int i = next++; i < items.size(); i = next++) {
                if (items[i].data)
                    placeRecord(containerFile, items[i].section, items[i].name, *items[i].data, items[i].fileName);
                else
                    unpackIfPresent(container, items[i].section, items[i].name, items[i].fileName);
            }
        } catch (...) {
            const std::lock_guard<std::mutex> guard(lock);
            if (!error)
                error = std::current_exception();
        }
    };
    runWorkers(workers, work);
    if (error)
        std::rethrow_exception(error);
}

// The units a program uses, collected on a kept thread while the run-time
// units are unpacked; wait() and take() wait for it (or collect them on this
// thread when no kept thread has begun yet) and raise what the collection
// raised. The collection never outlives its collector.
class TUsesCollector
{
public:
    void start(const QString &programFile, const QStringList &searchPaths)
    {
        m_started = true;
        m_state->programFile = programFile;
        m_state->searchPaths = searchPaths;
        workerThreads().start([state = m_state] {
            if (state->claim())
                state->collect();
        });
    }
    // Waits for the collection; true with its units when it did not raise.
    bool wait(QStringList &used, QStringList &modes)
    {
        finish(true);
        if (m_state->error)
            return false;
        used = m_state->used;
        modes = m_state->modes;
        return true;
    }
    QStringList take()
    {
        finish(true);
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        return m_state->used;
    }
    // A collection that has not begun is not made any more.
    ~TUsesCollector() { finish(false); }

private:
    struct TState {
        QString programFile;
        QStringList searchPaths;
        QStringList used;
        QStringList modes;
        std::exception_ptr error;
        std::mutex lock;
        std::condition_variable ended;
        bool begun = false;
        bool done = false;

        // Whether the caller is the one to collect (nobody began yet).
        bool claim()
        {
            const std::lock_guard<std::mutex> guard(lock);
            if (begun)
                return false;
            begun = true;
            return true;
        }
        void collect()
        {
            try {
                codetools::TPascalUsesClauseEngine uses;
                uses.Recursive = true;
                uses.SearchPaths = searchPaths;
                uses.CollectUses(programFile, used);
                modes = uses.Modes;
            } catch (...) {
                error = std::current_exception();
            }
            const std::lock_guard<std::mutex> guard(lock);
            done = true;
            ended.notify_all();
        }
    };

    void finish(bool collectHere)
    {
        if (!m_started)
            return;
        if (m_state->claim()) {
            if (collectHere)
                m_state->collect();
            else
                m_started = false;
            return;
        }
        std::unique_lock<std::mutex> guard(m_state->lock);
        m_state->ended.wait(guard, [this] { return m_state->done; });
    }

    std::shared_ptr<TState> m_state = std::make_shared<TState>();
    bool m_started = false;
};

// The signal a compiler was ended by, as the user reads it.
QString compilerSignalText(int signalNumber)
{
    const char *name = ::strsignal(signalNumber);
    return name ? QStringLiteral("signal %1 (%2)").arg(signalNumber).arg(QString::fromLocal8Bit(name))
                : QStringLiteral("signal %1").arg(signalNumber);
}

// The last non-empty lines of an output, trimmed.
QStringList lastLines(const QStringList &lines, int count = 10)
{
    QStringList last;
    for (auto it = lines.crbegin(); it != lines.crend() && last.size() < count; ++it)
        if (!it->trimmed().isEmpty())
            last.prepend(it->trimmed());
    return last;
}

QString exceptionMessage(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const core::EVelmoraException &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// The system's short date and long time, without the time zone.
QString dateTimeText(const QDateTime &when)
{
    const QLocale locale = QLocale::system();
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    timeFormat.remove(zone);
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + locale.toString(when.time(), timeFormat.trimmed());
}

int toBuildNumber(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        throw core::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

} // namespace

void setBuildHooks(const TBuildHooks &hooks)
{
    g_hooks = hooks;
}

const TBuildHooks &buildHooks()
{
    return g_hooks;
}

// ---------------------------------------------------------------- command

QString TCommandArgument::displayText() const
{
    return quoted ? option + Q + value + Q : option + value;
}

void TCompilerCommand::add(const QString &text, bool quoted)
{
    m_items.append({QString(), text, quoted});
}

void TCompilerCommand::addQuoted(const QString &option, const QString &value)
{
    m_items.append({option, value, true});
}

void TCompilerCommand::addOptions(const QString &options)
{
    for (const QString &option : options.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        m_items.append({option, QString(), false});
}

QString TCompilerCommand::program() const
{
    return m_items.isEmpty() ? QString() : m_items.first().text();
}

QStringList TCompilerCommand::arguments() const
{
    QStringList list;
    for (qsizetype i = 1; i < m_items.size(); ++i)
        list << m_items.at(i).text();
    return list;
}

QString TCompilerCommand::commandLine() const
{
    QStringList shown;
    for (const TCommandArgument &item : m_items)
        shown << item.displayText();
    return shown.join(QLatin1Char(' '));
}

TCommandLine TCompilerCommand::toCommandLine() const
{
    return {program(), arguments(), commandLine()};
}

QString CompilerPath(const QString &path)
{
    const QString p = slashes(path);
    if (p.isEmpty())
        return QString();
    const QFileInfo info(p);
    if (!info.exists())
        return QString();
    QString result = QDir::cleanPath(info.absoluteFilePath());
    if (p.endsWith(QLatin1Char('/')))
        result = withSlash(result);
    return result;
}

QString ProjectFolderPath(const core::TIDEProject &project, const QString &folder)
{
    const QString path = slashes(folder);
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return slashes(project.GetProjectDir()) + path;
}

QString ProjectOutputFolder(const core::TIDEProject &project)
{
    const QString app = ProjectFolderPath(project, project.AppOutputDir());
    return app.isEmpty() ? slashes(project.GetProjectDir()) : withSlash(app);
}

QString ProjectOutputFile(const core::TIDEProject &project, const QString &extension)
{
    return ProjectOutputFolder(project) + ChangeFileExt(project.GetProjectFileName(), extension);
}

QStringList PpuUsedUnits(const QByteArray &ppu, bool *ok)
{
    // A 40-byte header ("PPU", version, ...), then entries of a 6-byte head
    // (size, id, number) and `size` bytes; a main entry (id 1) numbered 3
    // lists used units: a short string and three checksums each.
    QStringList units;
    auto fail = [&] {
        if (ok)
            *ok = false;
        return QStringList();
    };
    const qsizetype headerSize = 40;
    if (ppu.size() < headerSize || !ppu.startsWith("PPU"))
        return fail();
    auto le32 = [&](qsizetype at) {
        const auto *b = reinterpret_cast<const uchar *>(ppu.constData() + at);
        return qint64(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24);
    };
    qsizetype at = headerSize;
    while (at + 6 <= ppu.size()) {
        const qint64 size = le32(at);
        const uchar id = uchar(ppu.at(at + 4));
        const uchar nr = uchar(ppu.at(at + 5));
        at += 6;
        if ((id != 1 && id != 2) || size < 0 || at + size > ppu.size())
            return fail();
        if (id == 1 && nr == 3) {
            qsizetype p = at;
            while (p < at + size) {
                const int length = uchar(ppu.at(p));
                if (p + 1 + length + 12 > at + size)
                    return fail();
                units << QString::fromLatin1(ppu.constData() + p + 1, length);
                p += 1 + length + 12;
            }
        }
        at += size;
        if (id == 1 && nr == 255)
            break;
    }
    if (ok)
        *ok = true;
    return units;
}

QString BuildUnitStoreFolder()
{
    return TUnitStore::instance().folder();
}

void RemoveBuildUnitFolders()
{
    QStringList folders;
    {
        const std::lock_guard<std::mutex> guard(g_unitFoldersLock);
        folders.swap(g_unitFolders);
    }
    for (const QString &folder : std::as_const(folders))
        removeFolderFiles(folder);
}

qint64 HexDataSize(const QString &fileName)
{
    QByteArray bytes;
    if (!platform::readRegularFile(slashes(fileName), platform::DataFileRead, bytes).isEmpty())
        return 0;
    // The bytes the device receives: data records only (the address, start
    // and end records carry none).
    qint64 size = 0;
    for (const QString &raw : textLines(QString::fromLatin1(bytes))) {
        const QString line = raw.trimmed();
        bool countOk = false, typeOk = false;
        const int count = line.mid(1, 2).toInt(&countOk, 16);
        const int type = line.mid(7, 2).toInt(&typeOk, 16);
        if (countOk && typeOk && line.size() >= 9 && type == 0)
            size += count;
    }
    return size;
}

// ---------------------------------------------------------------- job

TBuildJob::TBuildJob(core::TIDEProject *project, QObject *parent) : QObject(parent), m_project(project)
{
}

TBuildJob::~TBuildJob()
{
    // A compiler that still runs is ended before its units go.
    dropCompiler();
    if (m_running || !m_unitDir.isEmpty()) {
        try {
            CleanBuildUnits();
        } catch (...) {
        }
    }
}

void TBuildJob::dropCompiler()
{
    if (!m_compiler)
        return;
    m_compiler->disconnect(this);
    delete m_compiler;
    m_compiler = nullptr;
}

void TBuildJob::rethrowError() const
{
    if (m_error)
        std::rethrow_exception(m_error);
}

bool TBuildJob::BuildProject(int mode)
{
    QEventLoop loop;
    const QMetaObject::Connection c = connect(this, &TBuildJob::finished, &loop, &QEventLoop::quit);
    start(mode);
    if (m_running)
        loop.exec();
    disconnect(c);
    rethrowError();
    return m_result;
}

void TBuildJob::setAction(const QString &text)
{
    m_action = text;
    emit actionChanged(text);
}

void TBuildJob::setTask(const QString &text)
{
    m_task = text;
    emit taskChanged(text);
}

void TBuildJob::setPicture(int picture)
{
    m_picture = picture;
    emit pictureChanged(picture);
}

void TBuildJob::enableTimer(int intervalMs)
{
    m_timerInterval = intervalMs;
    m_timerEnabled = true;
    emit closeRequested(intervalMs);
}

void TBuildJob::StepProgress(int n)
{
    m_progress = qMin(100, m_progress + n);
    emit progressChanged(m_progress);
}

void TBuildJob::fail(const QString &task, const QString &row, int intervalMs)
{
    setPicture(picFailure);
    setTask(task);
    AddMessage(QString(), QString(), row, MsgFailure);
    enableTimer(intervalMs);
}

void TBuildJob::start(int mode)
{
    if (m_running)
        return;
    m_running = true;
    m_result = false;
    m_error = nullptr;
    m_errorMessage.clear();
    m_mode = mode;
    m_progress = 0;
    m_picture = picWorking;
    m_timerEnabled = false;
    m_timerInterval = 1000;
    m_command = TCompilerCommand();
    m_outputLines.clear();
    m_errorLines.clear();
    m_compilerDone = false;
    m_usedUnits.clear();
    m_usedModes.clear();
    m_usedKnown = false;
    m_rtlAll.clear();
    m_rtlUnpacked.clear();
    m_rtlRetried = false;
    m_rtlPpus.clear();
    m_readAhead.clear();
    m_writtenAhead.clear();
    m_deviceDirectives.reset();
    m_rtlUnitList.reset();
    m_libraryEntries.reset();
    m_libraryFolders.clear();
    m_registerUnit = false;
    m_unitsCleaned = false;
    m_elapsedMs = 0;
    m_clock.start();
    m_buildProject = nullptr;
    m_buildProject = activeProject();
    m_projectDir.clear();
    try {
        if (!m_buildProject || !prepare()) {
            finish(false);
            return;
        }
        runCompiler();
    } catch (...) {
        failRaised(std::current_exception());
    }
}

core::TIDEProject *TBuildJob::activeProject() const
{
    if (m_buildProject)
        return m_buildProject;
    return m_project ? m_project : core::CurrentProject();
}

QString TBuildJob::unitVariant(int mode, const QString &kind) const
{
    QString prefix;
    if (mode == bmRelease)
        prefix = QStringLiteral("RELEASE");
    else if (mode == bmSimulatorDebug || mode == bmHardwareDebug)
        prefix = QStringLiteral("DEBUG");
    else
        return QString();
    const core::TSettings *settings = core::IDESettings();
    const bool ansi = settings && settings->UseAnsiString;
    return prefix + (ansi ? QStringLiteral("_ANSI_") : QStringLiteral("_SHORT_")) + kind;
}

bool TBuildJob::rtlUnitList(QStringList &units, QString &controller)
{
    if (m_running && m_rtlUnitList) {
        units = m_rtlUnitList->first;
        controller = m_rtlUnitList->second;
        return true;
    }
    const std::optional<QString> systemUnits = core::ReadKeptResourceText(QStringLiteral("SYSTEMUNITS"));
    if (!systemUnits)
        return false;
    units = textLines(*systemUnits);
    const std::optional<QString> targetUnits = core::ReadKeptResourceText(QStringLiteral("TARGETUNITS"));
    const QStringList targets = targetUnits ? textLines(*targetUnits) : QStringList();
    const core::TIDEProject *project = activeProject();
    const QString device = project ? project->Device() : QString();
    // The line after the device's section names its controller unit; a
    // device without a section takes the first line, which names no unit.
    const int at = int(targets.indexOf(QLatin1Char('[') + device + QLatin1Char(']'))) + 1;
    if (at >= targets.size())
        throw core::EVelmoraException(QStringLiteral("List index out of bounds (%1)").arg(at));
    controller = targets.at(at);
    units << controller;
    if (m_running)
        m_rtlUnitList.emplace(units, controller);
    return true;
}

QStringList TBuildJob::deviceLibraryEntries(const QString &device)
{
    if (m_running && m_libraryEntries)
        return *m_libraryEntries;
    const QStringList entries = core::CommaTextToList(core::GetDeviceLibraries(device));
    if (m_running)
        m_libraryEntries = entries;
    return entries;
}

QString TBuildJob::libraryFolder(const QString &name)
{
    const auto known = m_libraryFolders.constFind(name);
    if (m_running && known != m_libraryFolders.cend())
        return *known;
    const QString folder = core::GetLibraryFolder(name);
    if (m_running)
        m_libraryFolders.insert(name, folder);
    return folder;
}

qint64 TBuildJob::readRecord(core::TDataFile &container, const QString &section, const QString &name,
                             QByteArray &data)
{
    const auto ahead = m_readAhead.constFind(recordKey(container.fileName(), section, name));
    if (ahead != m_readAhead.cend()) {
        data = *ahead;
        return data.size();
    }
    const qint64 size = readStream(container, section, name, data);
    if (size < 0)
        data.clear();
    return size;
}

void TBuildJob::readAhead()
{
    // The system unit and the controller's unit go with every build (the
    // compiler loads them itself), whatever the used units turn out to be;
    // the start-up configuration unit of the device is read for step 11.
    // Each record on its own worker, each with its own reader. A failure here
    // is left to the step that does the same work, which reports it.
    m_readAhead.clear();
    m_writtenAhead.clear();
    m_rtlPpus.clear();
    struct TAhead {
        QString containerFile;
        QString section;
        QString name;
        QString fileName; // empty: kept for a later step only
        QByteArray data;
        bool done = false;
    };
    std::vector<TAhead> items;
    try {
        QStringList units;
        QString controller;
        const QString systemFile = libsFile(QStringLiteral("System.ecl"));
        if (rtlUnitList(units, controller) && QFileInfo(systemFile).isFile()) {
            for (const QString &unit : std::as_const(units)) {
                if (unit.compare(QLatin1String("system"), Qt::CaseInsensitive) != 0 && unit != controller)
                    continue;
                items.push_back({systemFile, unit, QStringLiteral("ppuFile"), unitFile(unit + QStringLiteral(".ppu")), {}});
                items.push_back({systemFile, unit, QStringLiteral("oFile"), unitFile(unit + QStringLiteral(".o")), {}});
            }
        }
        const QString sysCfgFile = libsFile(QStringLiteral("SysCfg.ecl"));
        const core::TIDEProject *project = activeProject();
        if (project && QFileInfo(sysCfgFile).isFile()) {
            for (const char *kind : {"ppuFile", "oFile"}) {
                const QString name = unitVariant(m_mode, QString::fromLatin1(kind));
                if (!name.isEmpty())
                    items.push_back({sysCfgFile, project->Device(), name, QString(), {}});
            }
        }
    } catch (...) {
        return;
    }
    if (items.empty())
        return;
    m_unitsCleaned = false;
    auto one = [&items](size_t i) {
        TAhead &item = items[i];
        try {
            core::TDataFile container(item.containerFile);
            if (readStream(container, item.section, item.name, item.data) < 0)
                return;
            if (!item.fileName.isEmpty())
                placeRecord(item.containerFile, item.section, item.name, item.data, item.fileName);
            item.done = true;
        } catch (...) {
        }
    };
    // A record still to be read from its container is decoded on a worker
    // of its own. Records read before are only written out, here: a
    // worker's start can wait for a processor for milliseconds on a busy
    // machine, longer than writing them all takes.
    size_t fresh = 0;
    for (const TAhead &item : items)
        fresh += TRecordCache::instance().holds(item.containerFile, item.section, item.name) ? 0 : 1;
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < items.size(); i = next++)
            one(i);
    };
    runWorkers(fresh == 0 ? 1 : int(std::min(items.size(), std::max<size_t>(2, fresh))), work);
    // And the compiler directives of the device's definition, for step 12
    // (kept by the definitions' own cache while the file stays the same).
    const core::TIDEProject *project = activeProject();
    const QString device = project ? project->Device() : QString();
    if (!device.isEmpty()) {
        try {
            m_deviceDirectives = core::CommaTextToList(GetDeviceCompilerDirectives(device));
        } catch (...) {
        }
    }
    for (const TAhead &item : items) {
        if (!item.done)
            continue;
        if (item.fileName.isEmpty()) {
            m_readAhead.insert(recordKey(item.containerFile, item.section, item.name), item.data);
        } else {
            m_writtenAhead << item.fileName;
            if (item.name == QLatin1String("ppuFile"))
                m_rtlPpus.insert(item.section.toLower(), item.data);
        }
    }
}

bool TBuildJob::ExtractRtlUnits()
{
    try {
        const QString containerFile = libsFile(QStringLiteral("System.ecl"));
        QStringList units;
        QString controller;
        if (!rtlUnitList(units, controller))
            return true;
        m_rtlAll = units;

        // Only what the compiler will load, when that is known.
        const QStringList needed = neededRtlUnits(units, controller);
        QList<TUnpackItem> items;
        m_rtlUnpacked.clear();
        m_unitsCleaned = false;
        for (const QString &unit : units) {
            if (!needed.isEmpty() && !needed.contains(unit.toLower()))
                continue;
            m_rtlUnpacked << unit;
            const QString ppuFile = unitFile(unit + QStringLiteral(".ppu"));
            const QString oFile = unitFile(unit + QStringLiteral(".o"));
            const auto read = m_rtlPpus.constFind(unit.toLower());
            if (!m_writtenAhead.contains(ppuFile))
                items.append({unit, QStringLiteral("ppuFile"), ppuFile,
                              read == m_rtlPpus.cend() ? std::nullopt : std::optional<QByteArray>(*read)});
            if (!m_writtenAhead.contains(oFile))
                items.append({unit, QStringLiteral("oFile"), oFile, std::nullopt});
        }
        m_rtlPpus.clear();
        unpackRecords(containerFile, items);
        for (int i = 0; i < units.size(); ++i)
            StepProgress(1);
        return true;
    } catch (...) {
        AddMessage(QString(), QString(), exceptionMessage(std::current_exception()), MsgFailure);
        return false;
    }
}

QStringList TBuildJob::neededRtlUnits(const QStringList &allUnits, const QString &controller)
{
    // Without the program's units every run-time unit goes.
    const core::TIDEProject *project = activeProject();
    if (!m_usedKnown || !project)
        return {};
    QHash<QString, QString> known; // lower case -> as listed
    for (const QString &u : allUnits)
        known.insert(u.toLower(), u);

    // The compiler loads the system and controller units itself, and the
    // unit of a language mode a source may switch to.
    QStringList seeds = {QStringLiteral("system"), controller.toLower()};
    for (const QString &mode : m_usedModes) {
        if (mode == QLatin1String("objfpc") || mode == QLatin1String("delphi") || mode == QLatin1String("delphiunicode"))
            seeds << QStringLiteral("objpas");
        if (mode == QLatin1String("delphiunicode") || mode == QLatin1String("switch:unicodestrings"))
            seeds << QStringLiteral("uuchar");
        if (mode == QLatin1String("macpas"))
            seeds << QStringLiteral("macpas");
        if (mode == QLatin1String("iso") || mode == QLatin1String("extendedpascal"))
            seeds << QStringLiteral("iso7185");
        if (mode == QLatin1String("extendedpascal"))
            seeds << QStringLiteral("extpas");
    }
    for (const QString &u : m_usedUnits)
        seeds << u.toLower();
    // What the start-up configuration unit and the chosen libraries use.
    const QString device = project->Device();
    auto addDependencies = [&](const QString &containerFile) {
        if (!QFileInfo(containerFile).isFile())
            return true;
        core::TDataFile container(containerFile);
        QByteArray ppu;
        if (readRecord(container, device, unitVariant(m_mode, QStringLiteral("ppuFile")), ppu) < 0)
            return true;
        bool ok = false;
        const QStringList used = PpuUsedUnits(ppu, &ok);
        for (const QString &u : used)
            seeds << u.toLower();
        return ok;
    };
    if (!addDependencies(libsFile(QStringLiteral("SysCfg.ecl"))))
        return {};
    QStringList used = m_usedUnits;
    core::SortUnique(used);
    const QString usedText = used.join(QStringLiteral("\r\n")).toUpper();
    for (const QString &entry : deviceLibraryEntries(device)) {
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        if (name.isEmpty() || !usedText.contains(name.toUpper()) || !core::IsValidLibraryName(name))
            continue;
        const QString folder = libraryFolder(name);
        if (!folder.isEmpty() && !addDependencies(folder + name + QStringLiteral(".ecl")))
            return {};
    }

    // Follow the run-time units' own uses through their compiled units.
    core::TDataFile container(libsFile(QStringLiteral("System.ecl")));
    QStringList needed;
    while (!seeds.isEmpty()) {
        const QString unit = seeds.takeFirst();
        if (needed.contains(unit) || !known.contains(unit))
            continue;
        needed << unit;
        QByteArray ppu;
        const auto read = m_rtlPpus.constFind(unit);
        if (read != m_rtlPpus.cend())
            ppu = *read;
        else if (readStream(container, known.value(unit), QStringLiteral("ppuFile"), ppu) < 0)
            continue;
        bool ok = false;
        const QStringList deps = PpuUsedUnits(ppu, &ok);
        if (!ok)
            return {};
        m_rtlPpus.insert(unit, ppu);
        for (const QString &d : deps)
            seeds << d.toLower();
    }
    return needed;
}

bool TBuildJob::unpackMissingRtlUnits()
{
    // The compiler asked for a run-time unit that was left out (a unit the
    // used-unit scan could not see, such as one a compiled unit of the
    // project uses): the rest goes too, once.
    if (m_rtlRetried || m_rtlUnpacked.size() >= m_rtlAll.size())
        return false;
    QStringList missing;
    for (const QString &u : m_rtlAll)
        if (!m_rtlUnpacked.contains(u))
            missing << u;
    bool asked = false;
    for (const QString &line : m_outputLines) {
        const int at = int(line.indexOf(QLatin1String("Can't find unit ")));
        if (at < 0)
            continue;
        const QString name = line.mid(at + 16).section(QLatin1Char(' '), 0, 0);
        for (const QString &u : missing)
            asked |= u.compare(name, Qt::CaseInsensitive) == 0;
    }
    if (!asked)
        return false;
    m_rtlRetried = true;
    m_unitsCleaned = false;
    QList<TUnpackItem> items;
    for (const QString &unit : missing) {
        items.append({unit, QStringLiteral("ppuFile"), unitFile(unit + QStringLiteral(".ppu")), std::nullopt});
        items.append({unit, QStringLiteral("oFile"), unitFile(unit + QStringLiteral(".o")), std::nullopt});
    }
    unpackRecords(libsFile(QStringLiteral("System.ecl")), items);
    m_rtlUnpacked = m_rtlAll;
    return true;
}

bool TBuildJob::ExtractSysCfgUnit(int mode)
{
    const QString containerFile = libsFile(QStringLiteral("SysCfg.ecl"));
    if (!QFileInfo(containerFile).isFile())
        return false;
    try {
        core::TDataFile container(containerFile);
        const core::TIDEProject *project = activeProject();
        const QString device = project ? project->Device() : QString();
        m_unitsCleaned = false;
        // As unpackRecord does, with the records read ahead.
        auto unpack = [&](const QString &kind, const QString &fileName) {
            QByteArray data;
            const QString name = unitVariant(mode, kind);
            if (!name.isEmpty())
                readRecord(container, device, name, data);
            placeRecord(containerFile, device, name, data, fileName);
        };
        unpack(QStringLiteral("ppuFile"), unitFile(QStringLiteral("SysCfg.ppu")));
        StepProgress(1);
        unpack(QStringLiteral("oFile"), unitFile(QStringLiteral("SysCfg.o")));
        StepProgress(1);
        m_readAhead.clear();
        return true;
    } catch (...) {
        AddMessage(QString(), QString(), exceptionMessage(std::current_exception()), MsgFailure);
        return false;
    }
}

bool TBuildJob::ExtractRegisterUnit(int mode)
{
    m_registerUnit = false;
    const QString containerFile = libsFile(QStringLiteral("Registers.ecl"));
    const core::TIDEProject *project = activeProject();
    if (!project || mode < bmRelease || mode > bmHardwareDebug || !QFileInfo(containerFile).isFile())
        return false;
    core::TDataFile container(containerFile);
    const QString variant = mode == bmRelease ? QStringLiteral("RELEASE_") : QStringLiteral("DEBUG_");
    const QString unit = QString::fromLatin1(DeviceRegistersUnitName);
    QByteArray data;
    if (readStream(container, project->Device(), variant + QStringLiteral("ppuFile"), data) < 0)
        return false;
    m_unitsCleaned = false;
    placeRecord(containerFile, project->Device(), variant + QStringLiteral("ppuFile"), data,
                unitFile(unit + QStringLiteral(".ppu")));
    if (readStream(container, project->Device(), variant + QStringLiteral("oFile"), data) >= 0)
        placeRecord(containerFile, project->Device(), variant + QStringLiteral("oFile"), data,
                    unitFile(unit + QStringLiteral(".o")));
    m_registerUnit = true;
    return true;
}

void TBuildJob::CleanBuildUnits()
{
    removeUnitFolder();
    if (!m_projectDir.isEmpty())
        QFile::remove(m_projectDir + QStringLiteral("SysInit.tps"));
    m_unitsCleaned = true;
}

void TBuildJob::makeUnitFolder()
{
    if (!m_unitDir.isEmpty() && QFileInfo(m_unitDir).isDir())
        return;
    const core::TIDEProject *project = activeProject();
    if (!project)
        throw core::EVelmoraException(QStringLiteral("No project to build."));
    // Where the compiler writes the project's own units: it must be writable.
    QString base = ProjectFolderPath(*project, project->UnitsOutputDir());
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = slashes(project->GetProjectDir());
    base = withSlash(QDir::cleanPath(QFileInfo(base).absoluteFilePath()));
    // The folders of builds whose program ended in the middle go first.
    removeOrphanUnitFolders(base);
    const QString projectDir = withSlash(QDir::cleanPath(QFileInfo(slashes(project->GetProjectDir())).absoluteFilePath()));
    if (projectDir != base)
        removeOrphanUnitFolders(projectDir);
    QTemporaryDir folder(base + QString::fromLatin1(UnitFolderPrefix) + QStringLiteral("XXXXXX"));
    if (!folder.isValid())
        throw core::EFileError(QStringLiteral("Cannot create a folder for the units of the build in \"%1\". %2")
                                   .arg(base, folder.errorString()));
    folder.setAutoRemove(false);
    m_unitDir = withSlash(QDir::cleanPath(folder.path()));
    m_ownerLock = lockUnitFolder(m_unitDir);
    registerUnitFolder(m_unitDir, true);
}

void TBuildJob::removeUnitFolder()
{
    if (m_unitDir.isEmpty())
        return;
    const QString folder = m_unitDir;
    m_unitDir.clear();
    registerUnitFolder(folder, false);
    removeFolderFiles(folder);
    if (m_ownerLock >= 0)
        ::close(m_ownerLock);
    m_ownerLock = -1;
}

QString TBuildJob::unitFile(const QString &name)
{
    makeUnitFolder();
    return m_unitDir + name;
}

void TBuildJob::unpackLibraries(QStringList used, QStringList &defines)
{
    core::TIDEProject &project = *m_buildProject;
    const QString device = project.Device();
    core::SortUnique(used);
    const QString usedText = used.join(QStringLiteral("\r\n")).toUpper();
    m_unitsCleaned = false;

    const QStringList entries = deviceLibraryEntries(device);
    for (const QString &entry : entries) {
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        if (name.isEmpty() || !usedText.contains(name.toUpper()) || !core::IsValidLibraryName(name))
            continue;
        const QString folder = libraryFolder(name);
        if (folder.isEmpty())
            continue;
        const QString containerFile = folder + name + QStringLiteral(".ecl");
        if (QFileInfo(containerFile).isFile()) {
            core::TDataFile container(containerFile);
            unpackRecord(container, device, unitVariant(m_mode, QStringLiteral("ppuFile")),
                         unitFile(name + QStringLiteral(".ppu")));
            StepProgress(1);
            unpackRecord(container, device, unitVariant(m_mode, QStringLiteral("oFile")),
                         unitFile(name + QStringLiteral(".o")));
            StepProgress(1);
            // As ReadInteger reads it.
            QByteArray versionBytes;
            const qint32 version = readStream(container, QStringLiteral("HEADER"), QStringLiteral("Version"), versionBytes) < 4
                                       ? 0
                                       : qFromLittleEndian<qint32>(versionBytes.constData());
            defines << QStringLiteral("-d") + name + QStringLiteral("Version:=") + QString::number(version);
            StepProgress(1);
        }
        if (m_mode == bmSimulatorDebug) {
            const QString simFile = folder + name + QStringLiteral(".sim");
            if (QFileInfo(simFile).isFile() && g_hooks.loadSimFile)
                g_hooks.loadSimFile(device, simFile);
        }
    }
}

QString AcceptUnreadConfiguration(core::TIDEProject &project)
{
    TARMPlatform *platform = TARMPlatform::of(&project);
    if (!platform || platform->ConfigFileFault().isEmpty())
        return QString();
    const QString reason = platform->ConfigFileFault();
    const QString name = QFileInfo(ChangeFileExt(project.FileName(), QStringLiteral("cfg"))).fileName();
    const QString question =
        QStringLiteral("The start-up configuration \"%1\" could not be read:\n%2\n\nBuild with the default "
                       "configuration ? The damaged file is kept as \"%1.damaged\".")
            .arg(name, reason);
    if (core::ask(core::PromptKind::Confirmation, QStringLiteral("Confirmation"), question,
                  core::PromptButtons::YesNo) != core::PromptAnswer::Yes)
        return QStringLiteral("Error: The start-up configuration \"%1\" could not be read (%2). Compilation aborted.")
            .arg(name, reason);
    try {
        platform->UseDefaultConfiguration();
    } catch (const core::EVelmoraException &e) {
        return QStringLiteral("Error: ") + e.message() + QStringLiteral(" Compilation aborted.");
    }
    return QString();
}

namespace {

// What a folder handed to the compiler may not hold, named for the user; empty
// when it holds none of it. ';' parts the compiler's lists of folders, '"'
// ends its quoted options, and a line break ends the lines of the assembler
// source it writes.
QString characterTheCompilerCannotTake(const QString &path)
{
    for (const QChar c : path) {
        switch (c.unicode()) {
        case ';': return QStringLiteral("\";\"");
        case '"': return QStringLiteral("'\"'");
        case '\n': return QStringLiteral("a line break");
        case '\r': return QStringLiteral("a carriage return");
        default: break;
        }
    }
    return QString();
}

} // namespace

bool TBuildJob::prepare()
{
    core::TIDEProject &project = *m_buildProject;

    // 1. to 3.: the tool chain.
    if (TCompilerMessages *messages = CompilerMessages())
        messages->Clear();
    setAction(QStringLiteral("Initialization ..."));
    if (!QFileInfo(programFolder() + QStringLiteral("Bin/fpcvexa")).isFile()) {
        fail(QStringLiteral("Error."), QStringLiteral("Error: Freepascal compiler was not found. Compilation aborted."), 1000);
        return false;
    }
    StepProgress(1);
    for (const char *tool : {"as", "ar", "ld", "objcopy", "objdump", "strip"}) {
        if (!QFileInfo(programFolder() + QStringLiteral("Bin/") + QString::fromLatin1(tool)).isFile()) {
            fail(QStringLiteral("Error."),
                 QStringLiteral("Error: One or many GNU Bin Utils were not found. Compilation aborted."), 1000);
            return false;
        }
    }
    StepProgress(1);
    if (const QString refused = AcceptUnreadConfiguration(project); !refused.isEmpty()) {
        fail(QStringLiteral("Error."), refused, 2000);
        return false;
    }

    // 4. Output folder and HEX file.
    m_projectDir = slashes(project.GetProjectDir());
    m_outputDir = ProjectOutputFolder(project);
    m_hexFile = ProjectOutputFile(project, QStringLiteral("hex"));
    m_binFile = ProjectOutputFile(project, QStringLiteral("bin"));
    m_binBefore = platform::fileStamp(m_binFile);
    {
        QStringList folders{programFolder(), m_projectDir, ProjectFolderPath(project, project.AppOutputDir()),
                            ProjectFolderPath(project, project.UnitsOutputDir())};
        for (const QString &path : project.SearchPaths())
            folders << ProjectFolderPath(project, path);
        for (const QString &path : std::as_const(folders)) {
            const QString character = characterTheCompilerCannotTake(path);
            if (character.isEmpty())
                continue;
            QString shown = QDir::toNativeSeparators(QDir::cleanPath(path));
            shown.replace(QLatin1Char('\n'), QChar(0x21B5)).replace(QLatin1Char('\r'), QChar(0x21B5));
            fail(QStringLiteral("Error."),
                 QStringLiteral("Error: The folder \"%1\" holds %2, which the compiler cannot take. "
                                "Compilation aborted.")
                     .arg(shown, character),
                 1000);
            return false;
        }
    }
    setAction(QStringLiteral("Compiling ..."));
    AddMessage(QString(), QString(), QStringLiteral("Compilation Started at ") + dateTimeText(QDateTime::currentDateTime()),
               MsgPlain);
    StepProgress(1);
    // The application output folder is made when it does not exist (the
    // compiler would write into the project folder otherwise).
    const QString appOutput = ProjectFolderPath(project, project.AppOutputDir());
    if (!appOutput.isEmpty() && !QFileInfo(appOutput).isDir() && !QDir().mkpath(appOutput)) {
        fail(QStringLiteral("Error."),
             QStringLiteral("Error: Unable to create the output folder \"%1\". Compilation aborted.").arg(appOutput), 1000);
        return false;
    }

    // 5. The old HEX file.
    if (QFileInfo::exists(m_hexFile)) {
        QString reason;
        if (core::IsFileInUse(m_hexFile, &reason)) {
            if (!reason.isEmpty()) {
                // The system refuses it (a read-only file system): say so.
                const QString text =
                    QStringLiteral("Error: The file \"%1\" cannot be written: %2. Compilation aborted.")
                        .arg(QDir::toNativeSeparators(m_hexFile), reason);
                core::showError(QStringLiteral("Error"), text);
                fail(QStringLiteral("Error."), text, 1000);
                return false;
            }
            core::showError(QStringLiteral("Error"), QStringLiteral("File ") + QFileInfo(m_hexFile).fileName()
                                                         + QStringLiteral(" is already in use. Compilation aborted."));
            setPicture(picFailure);
            enableTimer(1000);
            return false;
        }
        QFile::remove(m_hexFile);
    }

    // The used units are collected while the run-time units are unpacked.
    TUsesCollector uses;
    {
        QStringList searchPaths{m_projectDir};
        for (const QString &path : project.SearchPaths())
            searchPaths << slashes(path);
        uses.start(project.GetProgramFile(), searchPaths);
    }

    // 6. Run-time units: those the program's units need, once their scan is
    // in (a scan that failed raises at step 7 as before, and all go).
    setAction(QStringLiteral("Compiling RTL..."));
    AddMessage(QString(), QString(), QStringLiteral("Recompiling the RTL..."), MsgPlain);
    StepProgress(1);
    readAhead();
    m_usedKnown = uses.wait(m_usedUnits, m_usedModes);
    if (!ExtractRtlUnits()) {
        fail(QStringLiteral("Unable to build the RTL."), QStringLiteral("Error: Unable to build the RTL. Compilation aborted."),
             2000);
        return false;
    }

    // 7. Libraries: their defines are kept until the command line is made.
    AddMessage(QString(), QString(), QStringLiteral("Compiling Libraries..."), MsgPlain);
    setAction(QStringLiteral("Compiling Libraries..."));
    StepProgress(1);
    if (m_mode == bmSimulatorDebug && g_hooks.clearSimScripts)
        g_hooks.clearSimScripts();
    m_libraryDefines.clear();
    unpackLibraries(uses.take(), m_libraryDefines);

    // 8. to 10.: the start-up unit.
    const QString projectFileName = project.GetProjectFileName();
    AddMessage(QString(), QString(), QStringLiteral("Compiling Project...") + projectFileName, MsgPlain);
    setAction(QStringLiteral("Compiling Project..."));
    StepProgress(10);
    setTask(QStringLiteral("Generate \"SysInit\" unit..."));
    TARMPlatform *platform = TARMPlatform::of(&project);
    if (platform && !checkStartupConfiguration(*platform))
        return false;
    if (!project.ManualSysInit()) {
        if (g_hooks.closeSourceDocument) {
            g_hooks.closeSourceDocument(4);
            emit focusRequested();
        }
        if (platform) {
            const core::TGenerationStatus status = platform->GenerateSysInit(project.FileName());
            if (status.code != 0) {
                const QString text = core::SysInitStatusText(status);
                fail(text, QStringLiteral("SysInit generation error: ") + text + QStringLiteral(". Compilation aborted."),
                     2000);
                return false;
            }
        }
        StepProgress(5);
    }
    try {
        QStringList lines = loadLines(ChangeFileExt(project.FileName(), core::GetSysInitExt()));
        if (!core::HasSysInitHeader(lines)) {
            fail(QStringLiteral("SysInit failure."),
                 QStringLiteral("SysInit generation error: \"SysInit.tps\" markup error. Compilation aborted."), 2000);
            return false;
        }
        core::StripSysInitHeader(lines);
        saveLines(m_projectDir + QStringLiteral("SysInit.tps"), lines);
    } catch (const std::exception &) {
        fail(QStringLiteral("SysInit failure."),
             QStringLiteral("SysInit generation error: \"SysInit.tps\" creation failure. Compilation aborted."), 2000);
        return false;
    }
    StepProgress(5);
    StepProgress(1);

    // 11. The start-up configuration unit.
    if (!ExtractSysCfgUnit(m_mode)) {
        fail(QStringLiteral("Unable to configure \"Startup\" sequence."),
             QStringLiteral("Error: Unable to configure the \"Startup\" sequence. Compilation aborted."), 2000);
        return false;
    }

    // The unit of the device's registers, which every module gets (-Fa).
    ExtractRegisterUnit(m_mode);

    // 12. The command line and the linker script.
    return prepareCommand();
}

bool TBuildJob::checkStartupConfiguration(TARMPlatform &platform)
{
    // The clocks matter where the IDE writes the start-up unit, the memory
    // areas where it writes the linker script (the check looks at those only
    // in that link mode).
    QList<TConfigurationProblem> problems = CheckCommittedConfiguration(platform.Properties());
    if (m_buildProject->ManualSysInit())
        problems.removeIf([](const TConfigurationProblem &p) {
            return !p.Field.startsWith(QLatin1String("IROM0_")) && !p.Field.startsWith(QLatin1String("IRAM0_"));
        });
    if (problems.isEmpty())
        return true;
    for (int i = 0; i + 1 < problems.size(); ++i)
        AddMessage(QString(), QString(), ConfigurationProblemRow(problems[i]), MsgFailure);
    fail(QStringLiteral("Start-up configuration error."), ConfigurationProblemRow(problems.last()), 2000);
    return false;
}

bool TBuildJob::prepareCommand()
{
    core::TIDEProject &project = *m_buildProject;
    const QString program = programFolder();
    const QString device = project.Device().toUpper();
    TCompilerCommand &c = m_command;

    c.add(CompilerPath(program) + QStringLiteral("Bin/fpcvexa"), true);
    auto quoted = [&c](const QString &option, const QString &path) { c.addQuoted(option, path); };
    // One argument, even with a blank inside ("-dHAS BLANK").
    auto option = [&c](const QString &text) { c.add(text, false); };
    quoted(QStringLiteral("-FD"), CompilerPath(program) + QStringLiteral("Bin"));
    makeUnitFolder();
    quoted(QStringLiteral("-Fu"), CompilerPath(QDir::cleanPath(m_unitDir)));
    quoted(QStringLiteral("-Fu"), CompilerPath(m_projectDir));
    for (const QString &path : project.SearchPaths())
        if (QFileInfo(slashes(path)).isDir())
            quoted(QStringLiteral("-Fu"), CompilerPath(path));
    const QString appOutput = ProjectFolderPath(project, project.AppOutputDir());
    m_linkFolder = m_projectDir;
    if (!appOutput.isEmpty() && QFileInfo(appOutput).isDir()) {
        quoted(QStringLiteral("-FE"), CompilerPath(appOutput));
        quoted(QStringLiteral("-FU"), CompilerPath(m_projectDir));
        m_linkFolder = appOutput;
    }
    const QString unitsOutput = ProjectFolderPath(project, project.UnitsOutputDir());
    if (!unitsOutput.isEmpty() && QFileInfo(unitsOutput).isDir())
        quoted(QStringLiteral("-FU"), CompilerPath(unitsOutput));
    if (m_registerUnit)
        option(QStringLiteral("-Fa") + QLatin1String(DeviceRegistersUnitName));
    option(QStringLiteral("-d") + device);
    switch (m_mode) {
    case bmRelease:
        c.addOptions(QStringLiteral("-dRELEASE "));
        break;
    case bmSimulatorDebug:
        c.addOptions(QStringLiteral("-gs -gw2 -O- "));
        break;
    case bmHardwareDebug:
        c.addOptions(QStringLiteral("-gs -gw2 -O- "));
        c.addOptions(QStringLiteral("-dDEBUG "));
        break;
    default:
        break;
    }
    c.addOptions(QStringLiteral("-dFPC_VERSION_271 "));
    c.addOptions(QStringLiteral("-dCM3 -dCORTEXM3 -Cparmv7m "));
    if (!m_deviceDirectives && !FindDeviceDefinitionFile(project.Device()).isEmpty())
        m_deviceDirectives = core::CommaTextToList(LoadDeviceDefinition(project.Device()).CompilerDirectives);
    for (const QString &item : m_deviceDirectives.value_or(QStringList()))
        option(QStringLiteral("-d") + item);
    option(QStringLiteral("-Sm"));
    for (const QString &define : m_libraryDefines)
        c.add(define, true);

    StepProgress(10);
    setTask(QStringLiteral("Linking ") + project.GetProjectFileName() + QStringLiteral("..."));
    const int linkMode = project.Platform() ? project.Platform()->GetLinkMode() : lmNone;
    if (linkMode == lmAutomatic) {
        if (g_hooks.closeSourceDocument) {
            g_hooks.closeSourceDocument(6);
            emit focusRequested();
        }
        if (TARMPlatform *platform = TARMPlatform::of(&project)) {
            const core::TGenerationStatus status = platform->GenerateLinkerScript(project.FileName());
            if (status.code != 0) {
                const QString text = core::LinkerScriptStatusText(status);
                fail(text, QStringLiteral("Linker script error: ") + text + QStringLiteral(". Compilation aborted."),
                     2000);
                return false;
            }
        }
        StepProgress(5);
    }
    if (linkMode != lmNone)
        quoted(QStringLiteral("-k"), CompilerPath(ChangeFileExt(project.FileName(), QStringLiteral("ld"))));
    c.addOptions(QStringLiteral("-vi -vh "));
    c.addOptions(QStringLiteral("-vw "));
    c.addOptions(QStringLiteral("-Parm -Tembedded "));
    option(QStringLiteral("-Wp") + device);
    c.add(CompilerPath(project.GetProgramFile()), true);
    return true;
}

void TBuildJob::runCompiler()
{
    dropCompiler();
    m_compiler = new platform::TChildProcess(this);
    m_compiler->setProgram(m_command.program());
    m_compiler->setArguments(m_command.arguments());
    m_compiler->setWorkingDirectory(CompilerPath(m_projectDir));
    m_compiler->setTimeLimit(m_timeoutMs);
    // The compiler does not outlive the program that started it.
    m_compiler->setEndsWithParent(true);
    connect(m_compiler, &platform::TChildProcess::standardOutputLine, this,
            [this](const QByteArray &line) { m_outputLines << QString::fromLatin1(line); });
    // Standard error (the linker's reasons) is kept for the parse, and goes
    // where the program's own goes.
    connect(m_compiler, &platform::TChildProcess::standardErrorLine, this, [this](const QByteArray &line) {
        if (m_errorLines.size() < MaxErrorLines)
            m_errorLines << QString::fromLocal8Bit(line);
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        std::fputc('\n', stderr);
    });
    // One that could not be started or ran out of time is a failure of the
    // runner; one that ended by a signal or with another code than 0 failed.
    connect(m_compiler, &platform::TChildProcess::done, this,
            [this](const platform::TChildResult &result) { compilerEnded(result); });
    m_compiler->start();
    m_compiler->closeInput();
    if (const qint64 pid = m_compiler->processId(); pid > 0 && !m_linkFolder.isEmpty())
        m_linkResponse = QDir(m_linkFolder).filePath(QStringLiteral("link%1.res").arg(pid));
}

void TBuildJob::compilerEnded(const platform::TChildResult &result)
{
    const bool runnerOk =
        result.outcome == platform::TChildResult::Exited || result.outcome == platform::TChildResult::Crashed;
    if (m_compilerDone)
        return;
    m_compilerDone = true;
    m_elapsedMs = m_clock.elapsed();
    if (!m_linkResponse.isEmpty() && QFileInfo(m_linkResponse).isFile())
        QFile::remove(m_linkResponse);
    m_linkResponse.clear();
    if (m_compiler) {
        m_compiler->disconnect(this);
        m_compiler->deleteLater();
        m_compiler = nullptr;
    }
    try {
        if (result.outcome == platform::TChildResult::Exited && unpackMissingRtlUnits()) {
            // The same command again, now with every run-time unit.
            m_outputLines.clear();
            m_errorLines.clear();
            m_compilerDone = false;
            runCompiler();
            return;
        }
        core::TIDEProject &project = *m_buildProject;
        if (!runnerOk) {
            CleanBuildUnits();
            AddMessage(QString(), QString(), QStringLiteral("Fatal error: compiler execution failure."), MsgFailure);
            AddMessage(QString(), QString(), QStringLiteral("Compilation Aborted."), MsgFailure);
        }
        StepProgress(10);

        // 14. The compiler's messages.
        const TCompilerOutputResult parsed =
            ParseCompilerOutput(m_outputLines, TParseProject{project.FileName(), project.SearchPaths()}, m_errorLines);
        // Only an exit code of 0 is success. A compiler that failed without
        // saying so in errors (a crash, another code) is shown with its code
        // or signal and its last output; what it wrote is no build result.
        const bool crashed = result.outcome == platform::TChildResult::Crashed;
        const bool exitFailed = crashed || (result.outcome == platform::TChildResult::Exited && result.exitCode != 0);
        if (exitFailed && (parsed.ok || crashed)) {
            const QString how = crashed ? compilerSignalText(result.exitCode)
                                        : QStringLiteral("exit code %1").arg(result.exitCode);
            AddMessage(QString(), QString(), QStringLiteral("Fatal error: the compiler ended with %1.").arg(how),
                       MsgFailure);
            for (const QString &line : lastLines(m_outputLines) + lastLines(m_errorLines))
                AddMessage(QString(), QString(), line, MsgPlain);
            if (parsed.ok)
                AddMessage(QString(), QString(), QStringLiteral("Compilation aborted."), MsgFailure);
            QFile::remove(m_hexFile);
            setPicture(picFailure);
            setAction(QStringLiteral("Compilation aborted."));
            setTask(QStringLiteral("The compiler ended with %1.").arg(how));
            CleanBuildUnits();
            enableTimer(1000);
            finish(false);
            return;
        }
        if (!parsed.ok) {
            setPicture(picFailure);
            setAction(QStringLiteral("Compilation aborted."));
            setTask(QStringLiteral("There are %1 error(s) !").arg(parsed.errorCount));
            CleanBuildUnits();
            enableTimer(1000);
            finish(false);
            return;
        }

        // 15. The HEX file.
        StepProgress(10);
        CleanBuildUnits();
        StepProgress(5);
        if (!runnerOk || !QFileInfo(m_hexFile).isFile()) {
            // Nothing was produced: said so (a runner failure has said why),
            // and the window still closes.
            if (runnerOk) {
                AddMessage(QString(), QString(),
                           QStringLiteral("Error: The compiler produced no HEX file \"%1\". Compilation aborted.")
                               .arg(QDir::toNativeSeparators(m_hexFile)),
                           MsgFailure);
                setTask(QStringLiteral("No HEX file."));
            } else {
                QFile::remove(m_hexFile);
            }
            setPicture(picFailure);
            setAction(QStringLiteral("Compilation aborted."));
            enableTimer(1000);
            finish(false);
            return;
        }
        // The compiler writes a binary image beside the HEX file: it stays
        // only when the compiler options ask for it.
        const core::TSettings *settings = core::IDESettings();
        if (!(settings && settings->CreateBinFile) && platform::fileStamp(m_binFile) != m_binBefore)
            QFile::remove(m_binFile);
        setAction(QStringLiteral("Compilation completed."));
        StepProgress(5);
        setPicture(picSuccess);
        const QString projectFileName = project.GetProjectFileName();
        if (project.UseVersion()) {
            if (project.AutoIncrementBuild()) {
                project.SetBuildNumber(QString::number(toBuildNumber(project.BuildNumber()) + 1));
                if (g_hooks.refreshProjectVersion)
                    g_hooks.refreshProjectVersion(&project);
            }
            AddMessage(QString(), QString(),
                       QStringLiteral("The project ") + projectFileName
                           + QStringLiteral(" was compiled successfully  - version ") + project.MajorVersion()
                           + QLatin1Char('.') + project.MinorVersion() + QLatin1Char('.') + project.ReleaseVersion()
                           + QStringLiteral(" Build ") + project.BuildNumber(),
                       MsgSuccess);
        } else {
            AddMessage(QString(), QString(), projectFileName + QStringLiteral(" was compiled successfully !"),
                       MsgSuccess);
        }
        m_progress = 100;
        emit progressChanged(m_progress);
        setTask(QStringLiteral("Hex file size: ") + QString::number(HexDataSize(m_hexFile)) + QStringLiteral(" bytes."));
        enableTimer(m_timerInterval);
        finish(true);
    } catch (...) {
        failRaised(std::current_exception());
    }
}

void TBuildJob::failRaised(std::exception_ptr error)
{
    m_error = error;
    m_errorMessage = exceptionMessage(error);
    // The build ends as a failure that says why, and the window does not
    // stay open over it.
    QString row = QStringLiteral("Error: ") + m_errorMessage;
    if (!row.endsWith(QLatin1Char('.')))
        row += QLatin1Char('.');
    row += QStringLiteral(" Compilation aborted.");
    setAction(QStringLiteral("Compilation aborted."));
    fail(m_errorMessage, row, 1000);
    finish(false);
}

void TBuildJob::finish(bool ok)
{
    // 16. In every case the unpacked units go (unless they went already,
    // with nothing unpacked since).
    try {
        if (!m_unitsCleaned)
            CleanBuildUnits();
    } catch (...) {
    }
    m_readAhead.clear();
    m_rtlPpus.clear();
    m_deviceDirectives.reset();
    m_rtlUnitList.reset();
    m_libraryEntries.reset();
    m_libraryFolders.clear();
    m_result = ok;
    m_running = false;
    emit finished(ok);
}

} // namespace velmora::toolchain
