#pragma once

// The program folder of the tests that run the real tool chain: a temporary
// folder whose Bin/, Libs/ and McuDefs/ link to the files of the installation
// tree the build made and whose libvexa.rcc links to the tree's, so those
// tests build with the shipped compiler, containers, device definitions and
// resource library while the units a build unpacks (and anything else they
// write) land in their own folder.

#include "core/ApplicationSettings.h"
#include "core/ProjectDefinitionUnit.h"
#include "toolchain/ARMPlatformManagement.h"
#include "toolchain/CompilerMsgUnit.h"

#include <QString>
#include <QTemporaryDir>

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

} // namespace velmora::test
