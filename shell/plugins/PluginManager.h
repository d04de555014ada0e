#pragma once

// The plug-in manager: loads the plug-ins listed in User/Plugins/Plugins.xml,
// checks each one, hands it the IDE's services, installs new plug-ins, saves
// the list and unloads every plug-in at the end, last loaded first.
//
// Plugins.xml: root "PLUGINS" (Version "1"), children "Item0", "Item1", ...
// with "Name", "ID", "Path" (relative to the plug-in folder) and "Active"
// ("1"/"0"). A stored path that is absolute or climbs out of the folder is
// refused, so the list can only name libraries inside the folder. Entries
// that do not load (file missing, refused, not a library) stay in the list
// as they were read; plug-ins the checks unload leave it.
//
// The manager is the IDE side of the plug-in interface: it implements all
// ten service interfaces of core/plugin/VelmoraPlugin.h, each answering
// queryInterface for the others. Questions and messages go through the
// prompter; load failures become Messages rows (kept until the Messages
// list exists) and lines on standard error.

#include "core/plugin/VelmoraPlugin.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QLibrary;

namespace velmora::core {
class TRepositoryItemList;
}

namespace velmora::shell {

// The messages of the checks.
inline const QString PluginMismatchText = QStringLiteral("Plugin interface mismatch. Please verify you IDE version.");
inline const QString PluginDuplicateIdText = QStringLiteral("Plugin registration error. Duplicate ID.");
inline const QString PluginRegistrationErrorText = QStringLiteral("Plugin registration error.");

class TRegisteredPlugin
{
public:
    QString PluginName;
    QString PluginDescription;
    QString PluginID;
    bool Active = false;
    // The loaded file (full path), or "Path" as read for an entry that was
    // not loaded.
    QString FileName;
    plugin::TServiceTypes RegisteredServices = 0;
    bool Restart = false;
};

class TRegisteredPlugins
{
public:
    TRegisteredPlugin &Add();
    TRegisteredPlugin &GetItem(int index) { return m_items.at(size_t(index)); }
    const TRegisteredPlugin &GetItem(int index) const { return m_items.at(size_t(index)); }
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }
    // Keeps the first `count` entries.
    void Truncate(int count) { m_items.resize(size_t(count)); }

private:
    std::vector<TRegisteredPlugin> m_items;
};

// A library loaded by the loader, with its plug-in object.
struct TLoadedPlugin {
    std::unique_ptr<QLibrary> Library;
    plugin::IVelmoraPlugin *Object = nullptr;
    QString FileName;
    QString CanonicalFileName; // two entries may name one library
    // It has its services (not while it waits for the next start).
    bool Started = false;
};

class TPluginManager : public QObject,
                       public plugin::IIdeDocumentServices,
                       public plugin::IIdeDeviceServices,
                       public plugin::IIdeRepositoryServices,
                       public plugin::IIdeThemeServices,
                       public plugin::IIdeReservedServices,
                       public plugin::IIdeFileServices,
                       public plugin::IIdeMessageServices,
                       public plugin::IIdeDebuggerServices,
                       public plugin::IIdeProjectServices,
                       public plugin::IIdePathServices
{
    Q_OBJECT
public:
    explicit TPluginManager(QObject *parent = nullptr);
    // Unloads what is still loaded.
    ~TPluginManager() override;

    TRegisteredPlugins &RegisteredPlugins() { return m_registered; }
    const TRegisteredPlugins &RegisteredPlugins() const { return m_registered; }
    // The loaded plug-ins in load order.
    const std::vector<TLoadedPlugin> &LoadedPlugins() const { return m_loaded; }
    bool InstallMode() const { return m_installMode; }

    // The program's folder followed by "User/Plugins/" (and the list in it).
    static QString PluginFolder();
    static QString PluginListFileName();

    // Reads Plugins.xml and loads the active plug-ins; one that fails is
    // reported and the next one loads. Returns the reports (empty when all
    // went well); the main window ignores them.
    QStringList LoadPlugins();
    // Asks for confirmation naming the file, copies a file from elsewhere
    // into the plug-in folder (asking before replacing one of that name)
    // and loads it without handing it any service; a plug-in already listed
    // keeps its one entry. Installing the file of a running plug-in again
    // (replacing it) is no duplicate: the running one goes on, the new file
    // starts next time. False when the user declined or it did not load
    // (silently); true with the plug-in's name in `pluginName`.
    bool InstallPlugin(const QString &fileName, QString *pluginName = nullptr);
    // Writes Plugins.xml; "" or "<file>: <reason>".
    QString SavePluginList();
    // Every loaded plug-in, last loaded first.
    void UnloadPlugins();

    // The path stored for a file: relative to the plug-in folder when it
    // lies inside it, else unchanged.
    static QString StoredPath(const QString &fileName);
    // The full path a stored "Path" names inside the folder; "" when it is
    // empty, absolute or leaves the folder.
    static QString ResolveStoredPath(const QString &path);

    // The IDE side of the interface.
    void *queryInterface(const char *guid) override;
    // Device.
    QString GetROMStart() override;
    QString GetROMSize() override;
    QString GetRAMStart() override;
    QString GetRAMSize() override;
    // Repository.
    void AddRepositoryItem(const QString &Name, const QString &Page, const QString &Category, const QString &Text,
                           const QString &Reserved1, const void *PictureData, int PictureSize, int Reserved2,
                           int Reserved3) override;
    // Theme.
    int GetFocusedBorderColor() override { return 0x60EF58; }
    int GetGradientTopStartColor() override { return 0xEFFDEE; }
    int GetGradientTopEndColor() override { return 0xB4FAAF; }
    int GetGradientBottomStartColor() override { return 0x77EE44; }
    int GetGradientBottomEndColor() override { return 0xCAFBC8; }
    int GetCheckColor() override { return 0x4DEA44; }
    int GetButtonFromColor() override { return 0xEBF3F7; }
    int GetButtonToColor() override { return 0xA3F1A3; }
    int GetButtonHotFromColor() override { return 0xBCF5BC; }
    int GetButtonHotToColor() override { return 0x67EE60; }
    int GetActiveBorderColor() override { return 0x60EF58; }
    int GetSelectedItemColor() override { return 0xA3F59E; }
    int GetSelectedTextColor() override { return 0x008000; }
    // Reserved and file services: nothing.
    void Reserved() override {}
    void Reserved1() override {}
    void Reserved2() override {}
    void Reserved3() override {}
    // Messages.
    void AddMessage(const QString &LineCol, const QString &UnitName, const QString &Message, int Kind) override;
    // Debugger.
    QString GetTargetFile() override;
    void SendCommand(const QString &Command, const QString &Argument) override;
    // Project.
    QString GetProjectFile() override;
    QString GetProgramFile() override;
    QString GetDeviceName() override;
    QString GetCrystalFrequency() override;
    bool IsProjectOpen() override;
    bool GetModified() override;
    void SetModified(bool Value) override;
    // Paths.
    QString GetPluginFolder() override;
    QString GetTemplateFolder() override;
    QString GetTargetUnits() override;

signals:
    // The loaded plug-ins changed (their commands come or go).
    void pluginsChanged();

private:
    // Loads the library, calls RegisterPlugin and runs the checks; raises
    // core::EVelmoraException with the reason when it does not load.
    void loadPlugin(const QString &fileName);
    void PluginLoaded();
    void unloadLast();
    void unload(size_t index);
    // Unloads the library unless a loaded plug-in shares it.
    void releaseLibrary(QLibrary &library, const QString &canonicalFileName);
    void report(const QString &text);
    void flushReports();
    QString memoryMapText(int which);

    TRegisteredPlugins m_registered;
    std::vector<TLoadedPlugin> m_loaded;
    bool m_installMode = false;
    // The name of the plug-in the running install registered.
    std::optional<QString> m_installed;
    QStringList m_pendingReports;
    bool m_flushQueued = false;
    // A catalogue of our own when plug-ins add items before the program made one.
    std::unique_ptr<core::TRepositoryItemList> m_catalogue;
};

// A copy of a string from a plug-in with storage of its own, so it stays
// valid after the plug-in's library is unloaded.
QString OwnCopy(const QString &text);

// The program's plug-in manager (nullptr while there is none).
TPluginManager *PluginManager();
void setPluginManager(TPluginManager *manager);

} // namespace velmora::shell
