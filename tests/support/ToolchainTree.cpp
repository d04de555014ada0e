/*
 * Builds a temporary program folder mostly from symbolic links to the installation tree, and
 * installs the global settings, message list and platform factory for a test. Both classes set
 * process-wide state when constructed and clear it when destroyed.
 */
#include "tests/support/ToolchainTree.h"

#include "platform/InstallPaths.h"

#include <QDir>
#include <QFile>

#include <utility>

namespace velmora::test {

namespace {

QString installTree()
{
    return QStringLiteral(VELMORA_INSTALL_TREE) + QLatin1Char('/');
}

} // namespace

ToolchainTree::ToolchainTree() : m_root(QDir::cleanPath(m_dir.path()) + QLatin1Char('/'))
{
    const QString tree = installTree();
    for (const char *sub : {"Bin", "Libs", "McuDefs"}) {
        const QString folder = m_root + QLatin1String(sub) + QLatin1Char('/');
        QDir().mkpath(folder);
        const QDir from(tree + QLatin1String(sub));
        // Compiled units are not linked, since writing to a link of that name would change the
        // installation tree's file.
        for (const QString &name : from.entryList(QDir::Files))
            if (!name.endsWith(QLatin1String(".ppu")) && !name.endsWith(QLatin1String(".o")))
                QFile::link(from.filePath(name), folder + name);
    }
    QDir().mkpath(m_root + QStringLiteral("User"));
    QFile::link(tree + QStringLiteral("libvexa.rcc"), m_root + QStringLiteral("libvexa.rcc"));
    platform::setProgramDirOverride(m_root);
}

ToolchainTree::~ToolchainTree()
{
    platform::setProgramDirOverride(QString());
}

// QFile::copy does not overwrite, so a name already in the folder keeps its contents.
void ToolchainTree::copyFromTree(std::initializer_list<const char *> names) const
{
    for (const char *name : names)
        QFile::copy(installTree() + QLatin1String(name), m_root + QLatin1String(name));
}

ToolchainModels::ToolchainModels(core::TProjectPlatformFactory factory)
{
    core::setIDESettings(&settings);
    toolchain::setCompilerMessages(&messages);
    core::setProjectPlatformFactory(std::move(factory));
}

// The globals point at this object's members, so they are cleared before those are destroyed.
ToolchainModels::~ToolchainModels()
{
    core::setProjectPlatformFactory({});
    toolchain::setCompilerMessages(nullptr);
    core::setIDESettings(nullptr);
}

} // namespace velmora::test
