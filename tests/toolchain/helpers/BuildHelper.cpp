// A program that builds one project, for the build tests that end a program
// in the middle of its build: its only argument is the project file, and
// VELMORA_HOME names the installation tree.
#include "core/project/ProjectDefinitionUnit.h"
#include "core/settings/ApplicationSettings.h"
#include "toolchain/build/CompilerWindowUnit.h"
#include "toolchain/startup/ARMPlatformManagement.h"

#include <QCoreApplication>

using namespace velmora;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    core::setProjectPlatformFactory(toolchain::CreateARMPlatform);
    core::TSettings settings;
    core::setIDESettings(&settings);
    core::TIDEProject project;
    project.LoadFromFile(QString::fromLocal8Bit(argv[1]));
    toolchain::TBuildJob job(&project);
    return job.BuildProject(toolchain::bmRelease) ? 0 : 1;
}
