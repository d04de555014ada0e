#pragma once

// The one way the program replaces a file on disk.
//
// A write goes to a temporary file beside the target; the bytes are written,
// flushed, checked for a device error and synced before the temporary file is
// renamed over the target. On any failure the temporary file is removed, the
// old file stays as it was, and the caller gets the file's name and the
// system's reason. A symbolic link in the target's place is replaced by the
// new file; what it names is never written. (A plain QSaveFile::commit() of Qt 6.4 reports success when
// its last flush fails on a full disk, leaving an empty file behind.)
//
// Files that live only while one operation runs (a build's unpacked units)
// are written with TDurability::Scratch: every check stays, the syncs that
// only matter after a power cut are left out.
//
// Each temporary file is locked (flock) by its writer while it exists; one
// that nobody holds was left by a writer that was killed, and the next write
// into that folder removes it (names of the writer's own pattern only,
// "<name>.tmpXXXXXX" and "<name>.oldXXXXXX", files of the same user).
//
// A file-size limit (ulimit -f) would end the process with SIGXFSZ at its
// first write beyond the limit: the first write sets that signal to be
// ignored, so the write fails with "File too large" and is told like a full
// disk (children started afterwards inherit the setting).
//
// TAtomicWriteSet replaces several files together: every new file is prepared
// first, then all are renamed into place; when a rename fails, the ones already
// renamed get their old contents back, so either all files change or none.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace velmora::platform {

enum class TDurability { Synced, Scratch };

class TAtomicWriteSet
{
public:
    explicit TAtomicWriteSet(TDurability durability = TDurability::Synced)
        : m_durability(durability)
    {
    }
    TAtomicWriteSet(const TAtomicWriteSet &) = delete;
    TAtomicWriteSet &operator=(const TAtomicWriteSet &) = delete;
    ~TAtomicWriteSet();

    // Queues `bytes` as the new contents of `fileName` (a later add of the same
    // name replaces the earlier one).
    void add(const QString &fileName, const QByteArray &bytes);

    // Writes every queued file. Returns an empty text on success, otherwise
    // "<file>: <reason>" for the first failure; nothing was changed then.
    // The set is empty afterwards either way.
    QString commit();

    bool isEmpty() const { return m_files.empty(); }

private:
    struct Entry {
        QString target;
        QByteArray bytes;
        QString temp;    // prepared new contents
        QString backup;  // hard link to the old contents while renaming
        bool replaced = false;
        int tempLock = -1;   // holds the temporary file's lock
        int backupLock = -1; // holds the second name's lock
    };
    void discard();
    TDurability m_durability;
    std::vector<Entry> m_files;
};

// Replaces one file; returns an empty text on success, else "<file>: <reason>".
QString writeFileAtomically(const QString &fileName, const QByteArray &bytes,
                            TDurability durability = TDurability::Synced);

} // namespace velmora::platform
