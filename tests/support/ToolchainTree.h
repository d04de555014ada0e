#pragma once

// The program folder of the tests that run the real tool chain: a temporary
// folder whose Bin/, Libs/ and McuDefs/ link to the files of the installation
// tree the build made and whose libvexa.rcc links to the tree's, so those
// tests build with the shipped compiler, containers, device definitions and
// resource library while the units a build unpacks (and anything else they
// write) land in their own folder.

#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/messages/CompilerMsgUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <initializer_list>

namespace velmora::test {

class ToolchainTree
{
public:
    // Links the tree and makes the folder the program's.
    ToolchainTree();
    ~ToolchainTree();
    ToolchainTree(const ToolchainTree &) = delete;
    ToolchainTree &operator=(const ToolchainTree &) = delete;

    // The folder, ending in '/'.
    QString root() const { return m_root; }
    // Copies files of the installation tree's top folder into the folder
    // (for the ones the program may write back).
    void copyFromTree(std::initializer_list<const char *> names) const;

private:
    QTemporaryDir m_dir;
    QString m_root;
};

// Settings, the Messages list and the platform factory (the ARM platform's
// unless another is given) installed for the lifetime of the object.
class ToolchainModels
{
public:
    explicit ToolchainModels(core::TProjectPlatformFactory factory = toolchain::CreateARMPlatform);
    ~ToolchainModels();
    ToolchainModels(const ToolchainModels &) = delete;
    ToolchainModels &operator=(const ToolchainModels &) = delete;

    core::TSettings settings;
    toolchain::TCompilerMessages messages;
};

// Pumps events until done() holds or ms have passed; done()'s last answer.
inline bool waitFor(const std::function<bool()> &done, int ms = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The living descendants of this test process (not zombies).
inline QList<qint64> descendants()
{
    QHash<qint64, qint64> parent;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        const QByteArray stat = file.readAll();
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> f = stat.mid(close + 2).split(' ');
        if (f.size() > 1 && f[0] != "Z")
            parent.insert(pid, f[1].toLongLong());
    }
    QList<qint64> found;
    QList<qint64> todo{QCoreApplication::applicationPid()};
    while (!todo.isEmpty()) {
        const qint64 p = todo.takeFirst();
        for (auto it = parent.cbegin(); it != parent.cend(); ++it)
            if (it.value() == p) {
                found << it.key();
                todo << it.key();
            }
    }
    return found;
}

} // namespace velmora::test
