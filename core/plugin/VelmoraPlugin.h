#pragma once

// The plug-in interface of the IDE. A plug-in is a shared library in
// User/Plugins/ of the program's folder that exports
//
//     VELMORA_PLUGIN_EXPORT velmora::plugin::IVelmoraPlugin *RegisterPlugin();
//
// and returns its plug-in object. This header is all a plug-in compiles
// against (plus Qt Core, which it links as the program does: strings cross
// the boundary as QString).
//
// The IDE copies every string it keeps, so a plug-in may hand over
// QStringLiteral texts; a string the IDE hands over is the plug-in's to copy
// when it keeps it.
//
// Both sides talk through abstract interfaces, each named by a GUID text
// (its IID). Any interface answers queryInterface(guid) for the others its
// object implements, with a pointer to that interface, or nullptr:
//
//     if (auto *project = velmora::plugin::queryInterface<IIdePluginProject>(object))
//         project->SetServices(...);
//
// IIdePluginProject (plug-in side) and IIdeProjectServices (IDE side) share
// one GUID: a look-up is always made on one side's object, so the GUID and
// the side together name the interface. The methods of each interface are
// declared in the order of their slots; methods marked "never called" are
// kept so the order holds.
//
// Life of a plug-in: the IDE loads the library, calls RegisterPlugin, asks
// the object for IIdePlugin (without it the plug-in is unloaded), calls
// CheckVersion (-2: interface mismatch, unloaded), Configure, then every
// SetServices the object takes. At the end it calls Release and unloads the
// library; the object must not use any service after Release.

#include <QString>

#include <cstdint>

#define VELMORA_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace velmora::plugin {

// What a plug-in provides, as a set of bits: bit n for member n.
enum TServiceType : std::uint8_t {
    stDebugger = 0,
    stDebuggerOptionForm = 1,
    stDocument = 2,
    stRepository = 3,
    stProject = 4,
    stFileManager = 5,
    stTool = 6,
    stProjectManager = 7,
};
using TServiceTypes = std::uint8_t;

constexpr TServiceTypes serviceBit(TServiceType type) { return TServiceTypes(1u << unsigned(type)); }
constexpr bool hasService(TServiceTypes set, TServiceType type) { return (set & serviceBit(type)) != 0; }

// GUID texts compare ignoring the case of their hexadecimal digits.
inline bool sameGuid(const char *a, const char *b)
{
    if (!a || !b)
        return false;
    for (; *a && *b; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'a' && x <= 'z')
            x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = char(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return *a == *b;
}

// The base of every interface.
class IInterface
{
public:
    virtual void *queryInterface(const char *guid) = 0;

protected:
    ~IInterface() = default;
};

// The interface T of an object, or nullptr.
template <class T> T *queryInterface(IInterface *object)
{
    return object ? static_cast<T *>(object->queryInterface(T::IID)) : nullptr;
}

// For implementers: the answer of queryInterface for the interfaces Ts an
// object `self` derives from.
//     void *queryInterface(const char *guid) override
//     { return velmora::plugin::findInterface<IIdePlugin, IIdePluginMessages>(this, guid); }
template <class... Ts, class Self> void *findInterface(Self *self, const char *guid)
{
    void *found = nullptr;
    ((found = found ? found : (sameGuid(guid, Ts::IID) ? static_cast<void *>(static_cast<Ts *>(self)) : nullptr)),
     ...);
    return found;
}

// ---------------------------------------------------------------------------
// IDE side: the IDE implements all of them on one object.

class IIdeDocumentServices : public IInterface
{
public:
    static constexpr const char IID[] = "{2B6F39AE-06D1-4CFF-9E9A-A782C05D57C7}";

protected:
    ~IIdeDocumentServices() = default;
};

// The memory map of the current project's device, as its definition writes
// it; empty without a project or definition.
class IIdeDeviceServices : public IInterface
{
public:
    static constexpr const char IID[] = "{6D01D51B-3990-4C49-8878-E79A2A8A9469}";
    virtual QString GetROMStart() = 0;
    virtual QString GetROMSize() = 0;
    virtual QString GetRAMStart() = 0;
    virtual QString GetRAMSize() = 0;

protected:
    ~IIdeDeviceServices() = default;
};

// Adds an item of the "New Task" gallery (its page and category are made
// when missing); the picture is PNG file bytes (left empty when they do not
// decode). The arguments marked reserved are ignored.
class IIdeRepositoryServices : public IInterface
{
public:
    static constexpr const char IID[] = "{4B096773-8D98-4F40-871E-1098E07F18F4}";
    virtual void AddRepositoryItem(const QString &Name, const QString &Page, const QString &Category,
                                   const QString &Text, const QString &Reserved1, const void *PictureData,
                                   int PictureSize, int Reserved2, int Reserved3) = 0;

protected:
    ~IIdeRepositoryServices() = default;
};

// Fixed colours, 0x00BBGGRR.
class IIdeThemeServices : public IInterface
{
public:
    static constexpr const char IID[] = "{B9311E5F-7768-43D8-91EB-9C87E04A1727}";
    virtual int GetFocusedBorderColor() = 0;
    virtual int GetGradientTopStartColor() = 0;
    virtual int GetGradientTopEndColor() = 0;
    virtual int GetGradientBottomStartColor() = 0;
    virtual int GetGradientBottomEndColor() = 0;
    virtual int GetCheckColor() = 0;
    virtual int GetButtonFromColor() = 0;
    virtual int GetButtonToColor() = 0;
    virtual int GetButtonHotFromColor() = 0;
    virtual int GetButtonHotToColor() = 0;
    virtual int GetActiveBorderColor() = 0;
    virtual int GetSelectedItemColor() = 0;
    virtual int GetSelectedTextColor() = 0;

protected:
    ~IIdeThemeServices() = default;
};

// Handed to no plug-in.
class IIdeReservedServices : public IInterface
{
public:
    static constexpr const char IID[] = "{72F178BD-709B-4E29-977B-BF9B72FAE3B5}";
    virtual void Reserved() = 0; // does nothing

protected:
    ~IIdeReservedServices() = default;
};

class IIdeFileServices : public IInterface
{
public:
    static constexpr const char IID[] = "{CE2A10B1-0D68-41EE-9593-3F1D20DDFDF5}";
    virtual void Reserved1() = 0; // do nothing
    virtual void Reserved2() = 0;
    virtual void Reserved3() = 0;

protected:
    ~IIdeFileServices() = default;
};

// A row of the Messages list (location, unit, text, kind: 0 plain, 1 note,
// 2 warning, 10 success, 20 failure), when the list exists.
class IIdeMessageServices : public IInterface
{
public:
    static constexpr const char IID[] = "{35684765-18F3-479A-AD11-88611945B3EE}";
    virtual void AddMessage(const QString &LineCol, const QString &UnitName, const QString &Message, int Kind) = 0;

protected:
    ~IIdeMessageServices() = default;
};

class IIdeDebuggerServices : public IInterface
{
public:
    static constexpr const char IID[] = "{0C25E4AD-DB74-472C-8812-B0E88002A3BD}";
    // The quoted path of the ELF image of the current or last session.
    virtual QString GetTargetFile() = 0;
    // Sends Command + " " + Argument to gdb.
    virtual void SendCommand(const QString &Command, const QString &Argument) = 0;

protected:
    ~IIdeDebuggerServices() = default;
};

// The current project; empty texts, false and nothing without one.
class IIdeProjectServices : public IInterface
{
public:
    static constexpr const char IID[] = "{AC70ED1B-B814-44B2-9F31-562BF7AAC80B}";
    virtual QString GetProjectFile() = 0;
    virtual QString GetProgramFile() = 0;
    virtual QString GetDeviceName() = 0;
    virtual QString GetCrystalFrequency() = 0;
    virtual bool IsProjectOpen() = 0;
    virtual bool GetModified() = 0;
    virtual void SetModified(bool Value) = 0;

protected:
    ~IIdeProjectServices() = default;
};

// Folders end with "/".
class IIdePathServices : public IInterface
{
public:
    static constexpr const char IID[] = "{64764038-D1F5-4D44-8424-03CAA53D4539}";
    virtual QString GetPluginFolder() = 0;
    virtual QString GetTemplateFolder() = 0;
    // The target devices, joined with ",".
    virtual QString GetTargetUnits() = 0;

protected:
    ~IIdePathServices() = default;
};

// ---------------------------------------------------------------------------
// Plug-in side: the plug-in object implements IIdePlugin and any others.

class IIdePlugin : public IInterface
{
public:
    static constexpr const char IID[] = "{723FF916-EFA5-47AF-88C5-224EAFD6C5A3}";
    virtual void SetServices(IIdePathServices *Services) = 0;
    // -2: the plug-in does not speak this interface.
    virtual int CheckVersion() = 0;
    virtual TServiceTypes GetServiceTypes() = 0;

protected:
    ~IIdePlugin() = default;
};

class IIdePluginDebugger : public IInterface
{
public:
    static constexpr const char IID[] = "{1B0B5CC1-DEF3-46DD-98CC-1916C7C6936C}";
    virtual void SetServices(IIdeDebuggerServices *Services) = 0;

protected:
    ~IIdePluginDebugger() = default;
};

class IIdePluginProject : public IInterface
{
public:
    static constexpr const char IID[] = "{AC70ED1B-B814-44B2-9F31-562BF7AAC80B}";
    virtual void SetServices(IIdeProjectServices *Services) = 0;

protected:
    ~IIdePluginProject() = default;
};

class IIdePluginMessages : public IInterface
{
public:
    static constexpr const char IID[] = "{249B9150-8A3A-474D-B583-8017E17DDB54}";
    virtual void SetServices(IIdeMessageServices *Services) = 0;

protected:
    ~IIdePluginMessages() = default;
};

class IIdePluginTheme : public IInterface
{
public:
    static constexpr const char IID[] = "{066F2052-0714-483A-866E-46D8F665E290}";
    virtual void SetServices(IIdeThemeServices *Services) = 0;

protected:
    ~IIdePluginTheme() = default;
};

class IIdePluginDevice : public IInterface
{
public:
    static constexpr const char IID[] = "{ED1F1C48-F4DE-44DD-AA7A-75121F00CE95}";
    virtual void SetServices(IIdeDeviceServices *Services) = 0;

protected:
    ~IIdePluginDevice() = default;
};

// A document a plug-in shows in the editor tabs.
class IIdePluginDocument : public IInterface
{
public:
    static constexpr const char IID[] = "{FBC27FD4-F470-4411-BFA2-2C8158C421AB}";
    virtual void SetServices(IIdeDocumentServices *Services) = 0;
    virtual void Reserved() = 0; // never called
    virtual void Activate() = 0; // its tab was selected
    virtual void Close() = 0;    // its tab is closing

protected:
    ~IIdePluginDocument() = default;
};

class IIdePluginRepository : public IInterface
{
public:
    static constexpr const char IID[] = "{E9CEA9E8-14C4-4244-AE86-64C84974AE53}";
    virtual void SetServices(IIdeRepositoryServices *Services) = 0;

protected:
    ~IIdePluginRepository() = default;
};

class IIdePluginFileManager : public IInterface
{
public:
    static constexpr const char IID[] = "{EC3848DB-86D0-4EEF-BBEC-F053CCA06159}";
    virtual void SetServices(IIdeFileServices *Services) = 0;
    virtual void Reserved1() = 0; // never called
    virtual void Reserved2() = 0; // never called
    // Writes the plug-in's document that is closing to FileName.
    virtual void SaveToFile(const QString &FileName) = 0;

protected:
    ~IIdePluginFileManager() = default;
};

// ---------------------------------------------------------------------------
// The object RegisterPlugin returns.

class IVelmoraPlugin : public IInterface
{
public:
    virtual QString PluginName() = 0;
    virtual QString Description() = 0;
    virtual QString PluginID() = 0;
    // Called once the plug-in is registered, before its services arrive.
    virtual void Configure() = 0;
    // The plug-in's commands: the main window shows one button each.
    virtual int CommandCount() = 0;
    virtual QString CommandCaption(int Index) = 0;
    virtual void ExecuteCommand(int Index) = 0;
    // Frees the object; the library is unloaded right after.
    virtual void Release() = 0;

protected:
    ~IVelmoraPlugin() = default;
};

using TRegisterPluginFunction = IVelmoraPlugin *(*)();
inline constexpr const char RegisterPluginSymbol[] = "RegisterPlugin";

} // namespace velmora::plugin
