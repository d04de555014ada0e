#pragma once
// The program folder, the current project and the message list that a debug
// session reads, set for one test and put back when the test ends (also when
// an assertion ends it early).

#include "core/project/ProjectDefinitionUnit.h"
#include "platform/InstallPaths.h"
#include "toolchain/messages/CompilerMsgUnit.h"

#include <QString>

namespace velmora::test {

class TSessionScope
{
public:
    TSessionScope(const QString &programDir, const QString &projectFile, const QString &device)
    {
        platform::setProgramDirOverride(programDir);
        project.SetFileName(projectFile);
        project.SetDevice(device);
        core::setCurrentProject(&project);
        toolchain::setCompilerMessages(&messages);
    }
    ~TSessionScope()
    {
        toolchain::setCompilerMessages(nullptr);
        core::setCurrentProject(nullptr);
        platform::setProgramDirOverride(QString());
    }
    TSessionScope(const TSessionScope &) = delete;
    TSessionScope &operator=(const TSessionScope &) = delete;

    core::TIDEProject project;
    toolchain::TCompilerMessages messages;
};

} // namespace velmora::test
