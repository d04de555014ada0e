#pragma once

// A project platform whose linker-script mode is on, with nothing to load or
// save: enough for the project tree to show a linker-script node.

#include "core/project/ProjectDefinitionUnit.h"

namespace velmora::test {

class LinkingPlatform : public core::TProjectPlatformBase
{
public:
    void SelectDevice(const QString &) override {}
    void LoadConfigFile(const QString &) override {}
    void SaveConfigFile(const QString &) override {}
    QByteArray ConfigFileBytes() const override { return {}; }
    int GetLinkMode() const override { return 1; }
};

} // namespace velmora::test
