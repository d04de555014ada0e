// A sample plug-in: one command, "Memory Sizes", that adds a row to the
// Messages list with the ROM and RAM sizes of the current project's device.
// It is built against the plug-in interface alone:
//
//     add_library(MyPlugin MODULE MyPlugin.cpp)
//     target_link_libraries(MyPlugin PRIVATE velmora_plugin_api)

#include "VelmoraPlugin.h"

using namespace velmora::plugin;

namespace {

// One object serves as the plug-in and as the receiver of the services it needs. The SetServices
// overloads, told apart by their parameter type, store the pointers, and ExecuteCommand uses them
// later, so it has to cope with any that were not set.
class TSamplePlugin final : public IVelmoraPlugin,
                            public IIdePlugin,
                            public IIdePluginProject,
                            public IIdePluginMessages,
                            public IIdePluginDevice
{
public:
    void *queryInterface(const char *guid) override
    {
        return findInterface<IIdePlugin, IIdePluginProject, IIdePluginMessages, IIdePluginDevice>(this, guid);
    }

    // The plug-in object.
    QString PluginName() override { return QStringLiteral("Memory Sizes"); }
    QString Description() override
    {
        return QStringLiteral("Shows the ROM and RAM sizes of the project's device in the Messages list.");
    }
    QString PluginID() override { return QStringLiteral("velmora.sample.memorysizes"); }
    void Configure() override {}
    int CommandCount() override { return 1; }
    // The index is ignored here and in ExecuteCommand because CommandCount reports a single
    // command.
    QString CommandCaption(int) override { return QStringLiteral("Memory Sizes"); }
    void ExecuteCommand(int) override
    {
        // Tested first because the failures below are themselves reported through m_messages.
        if (!m_messages)
            return;
        // The null tests have to precede IsProjectOpen(), which is called through m_project.
        if (!m_project || !m_device || !m_project->IsProjectOpen()) {
            m_messages->AddMessage(QString(), QString(), QStringLiteral("Memory Sizes: no project is open."), 2);
            return;
        }
        const QString rom = m_device->GetROMSize();
        const QString ram = m_device->GetRAMSize();
        // Only when both sizes are empty is the device reported as having no memory map; one of
        // them is enough for the normal row.
        if (rom.isEmpty() && ram.isEmpty()) {
            m_messages->AddMessage(QString(), QString(),
                                   QStringLiteral("Memory Sizes: the device %1 has no memory map.")
                                       .arg(m_project->GetDeviceName()),
                                   2);
            return;
        }
        // Passing all three texts to one arg() call fills the places in a single pass, so a "%2"
        // inside a device name is not replaced.
        m_messages->AddMessage(QString(), QString(),
                               QStringLiteral("%1: ROM size $%2, RAM size $%3")
                                   .arg(m_project->GetDeviceName(), rom, ram),
                               1);
    }
    // Requires an object created with new, as RegisterPlugin does; nothing may use it after this
    // call.
    void Release() override { delete this; }

    // IIdePlugin.
    void SetServices(IIdePathServices *) override {}
    int CheckVersion() override { return 0; }
    TServiceTypes GetServiceTypes() override { return serviceBit(stProject) | serviceBit(stTool); }

    // The services it uses.
    void SetServices(IIdeProjectServices *services) override { m_project = services; }
    void SetServices(IIdeMessageServices *services) override { m_messages = services; }
    void SetServices(IIdeDeviceServices *services) override { m_device = services; }

private:
    // The services are borrowed: the class never deletes them. Each pointer is null until its
    // SetServices overload is called.
    IIdeProjectServices *m_project = nullptr;
    IIdeMessageServices *m_messages = nullptr;
    IIdeDeviceServices *m_device = nullptr;
};

} // namespace

VELMORA_PLUGIN_EXPORT IVelmoraPlugin *RegisterPlugin()
{
    // The caller receives the object and ends its life through Release().
    return new TSamplePlugin;
}
