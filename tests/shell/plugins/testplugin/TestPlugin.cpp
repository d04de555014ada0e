// One plug-in for the manager's tests, shaped by its defines:
//   TEST_PLUGIN_ID          its PluginID
//   TEST_PLUGIN_NO_IDE      it lacks IIdePlugin
//   TEST_PLUGIN_VERSION     what CheckVersion answers (0 unless told)
//   TEST_PLUGIN_NO_REGISTER it exports no RegisterPlugin
//   TEST_PLUGIN_MESSAGES    it takes the Messages service; its command adds
//                           "<ID> command" and its release "<ID> released"
//   TEST_PLUGIN_ALL         it takes every service
// Every call it receives is recorded; TestPluginCalls() lists them.

#include "VelmoraPlugin.h"

#include <string>

#ifndef TEST_PLUGIN_VERSION
#define TEST_PLUGIN_VERSION 0
#endif

using namespace velmora::plugin;

namespace {

// The function-local static is built on first use and outlives each plug-in object, so calls
// recorded just before a plug-in deletes itself can still be read afterwards.
std::string &calls()
{
    static std::string text;
    return text;
}

// Entries are joined by a bare comma, and only the first goes without one: RegisterPlugin followed
// by CheckVersion reads "RegisterPlugin,CheckVersion".
void record(const char *call)
{
    if (!calls().empty())
        calls() += ',';
    calls() += call;
}

// The class implements every interface in every build; the defines only change which of them
// queryInterface offers. Instances come from new and end in Release, so none may live on the
// stack.
class TTestPlugin final : public IVelmoraPlugin,
                          public IIdePlugin,
                          public IIdePluginDebugger,
                          public IIdePluginProject,
                          public IIdePluginMessages,
                          public IIdePluginTheme,
                          public IIdePluginDevice,
                          public IIdePluginDocument,
                          public IIdePluginRepository,
                          public IIdePluginFileManager
{
public:
    // The first matching define wins: TEST_PLUGIN_ALL beats TEST_PLUGIN_NO_IDE, which beats
    // TEST_PLUGIN_MESSAGES. A build without IIdePlugin still offers the messages interface.
    void *queryInterface(const char *guid) override
    {
#if defined(TEST_PLUGIN_ALL)
        return findInterface<IIdePlugin, IIdePluginDebugger, IIdePluginProject, IIdePluginMessages,
                             IIdePluginTheme, IIdePluginDevice, IIdePluginDocument, IIdePluginRepository,
                             IIdePluginFileManager>(this, guid);
#elif defined(TEST_PLUGIN_NO_IDE)
        return findInterface<IIdePluginMessages>(this, guid);
#elif defined(TEST_PLUGIN_MESSAGES)
        return findInterface<IIdePlugin, IIdePluginMessages>(this, guid);
#else
        return findInterface<IIdePlugin>(this, guid);
#endif
    }

    QString PluginName() override { return QStringLiteral("Test ") + QStringLiteral(TEST_PLUGIN_ID); }
    QString Description() override { return QStringLiteral("A plug-in of the tests"); }
    QString PluginID() override { return QStringLiteral(TEST_PLUGIN_ID); }
    void Configure() override { record("Configure"); }
    int CommandCount() override { return 1; }
    QString CommandCaption(int) override { return QStringLiteral(TEST_PLUGIN_ID " command"); }
    void ExecuteCommand(int) override
    {
        record("ExecuteCommand");
        // Stays null unless a message service was handed over, so other builds only record the
        // call.
        if (m_messages)
            m_messages->AddMessage(QString(), QString(), QStringLiteral(TEST_PLUGIN_ID " command"), 0);
    }
    void Release() override
    {
        record("Release");
        if (m_messages)
            m_messages->AddMessage(QString(), QString(), QStringLiteral(TEST_PLUGIN_ID " released"), 0);
        // Must stay last: the lines above still use m_messages, and the caller's pointer is dead
        // once this returns.
        delete this;
    }

    // A null service or one that answers with another address is recorded as "Path?".
    void SetServices(IIdePathServices *s) override { record(s && s->queryInterface(IIdePathServices::IID) == s ? "Path" : "Path?"); }
    int CheckVersion() override
    {
        record("CheckVersion");
        return TEST_PLUGIN_VERSION;
    }
    TServiceTypes GetServiceTypes() override { return serviceBit(stFileManager) | serviceBit(stDocument); }

    void SetServices(IIdeDebuggerServices *s) override { check(s, IIdeDebuggerServices::IID, "Debugger"); }
    void SetServices(IIdeProjectServices *s) override { check(s, IIdeProjectServices::IID, "Project"); }
    // The pointer is kept even when the check records "Messages?", and a later call replaces it;
    // passing null turns the messages off again.
    void SetServices(IIdeMessageServices *s) override
    {
        check(s, IIdeMessageServices::IID, "Messages");
        m_messages = s;
    }
    void SetServices(IIdeThemeServices *s) override { check(s, IIdeThemeServices::IID, "Theme"); }
    void SetServices(IIdeDeviceServices *s) override { check(s, IIdeDeviceServices::IID, "Device"); }
    void SetServices(IIdeDocumentServices *s) override { check(s, IIdeDocumentServices::IID, "Document"); }
    void SetServices(IIdeRepositoryServices *s) override { check(s, IIdeRepositoryServices::IID, "Repository"); }
    void SetServices(IIdeFileServices *s) override { check(s, IIdeFileServices::IID, "File"); }

    // The recorded text carries a prefix naming the interface, so it differs from the method's
    // name; expected call lists must use the recorded form.
    void Reserved() override { record("DocumentReserved"); }
    void Activate() override { record("Activate"); }
    void Close() override { record("Close"); }
    void Reserved1() override { record("FileReserved1"); }
    void Reserved2() override { record("FileReserved2"); }
    void SaveToFile(const QString &) override { record("SaveToFile"); }

private:
    // The service pointer must be the one its own GUID gives back.
    template <class T> static void check(T *s, const char *iid, const char *name)
    {
        // An object with several interfaces has a different address for each, so comparing
        // addresses catches a service that answers with the wrong one. For the debugger service
        // the record is "Debugger" on a match, "Debugger?" on a mismatch or null.
        if (s && static_cast<IInterface *>(s)->queryInterface(iid) == s)
            record(name);
        else
            record((std::string(name) + "?").c_str());
    }

    // Borrowed: Release uses it a last time but does not free it, so the service must still exist
    // then.
    IIdeMessageServices *m_messages = nullptr;
};

} // namespace

#ifndef TEST_PLUGIN_NO_REGISTER
VELMORA_PLUGIN_EXPORT IVelmoraPlugin *RegisterPlugin()
{
    record("RegisterPlugin");
    return new TTestPlugin;
}
#else
// Creates the same object under another export name and records nothing, so the call list starts
// empty here.
VELMORA_PLUGIN_EXPORT IVelmoraPlugin *CreatePlugin()
{
    return new TTestPlugin;
}
#endif

// The pointer goes into the live string: the next recorded call or a clear may invalidate it, so
// callers copy the text first.
VELMORA_PLUGIN_EXPORT const char *TestPluginCalls()
{
    return calls().c_str();
}

VELMORA_PLUGIN_EXPORT void TestPluginClearCalls()
{
    calls().clear();
}
