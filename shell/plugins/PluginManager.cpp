/*
 * Loads plug-in libraries, keeps the list of registered ones in an XML file and hands the IDE's
 * services to those it starts. LoadPlugins reads the list and sends active entries through
 * loadPlugin, which calls the library's register function, appends the object to m_loaded and lets
 * PluginLoaded check and start it. InstallPlugin takes the same path with m_installMode set, which
 * stops once the entry is recorded. m_loaded holds what is in memory and m_registered what gets
 * saved, so the two can differ. The service methods at the end answer from the current project,
 * its device and the debugger.
 */
#include "shell/plugins/PluginManager.h"

#include "core/base/Exceptions.h"
#include "core/base/Log.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "core/repository/RepositoryUtils.h"
#include "core/data/ResourceLibrary.h"
#include "core/xml/XMLParser.h"
#include "core/xml/XMLUtils.h"
#include "platform/AtomicFile.h"
#include "platform/CheckedRead.h"
#include "platform/InstallPaths.h"
#include "shell/main/Velmorix.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/devices/DeviceDefinitionUtils.h"
#include "toolchain/debug/IDEDebuggerUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace velmora::shell {

using namespace plugin;

namespace {

QPointer<TPluginManager> g_manager;

class EPluginLoadError : public core::EVelmoraException
{
public:
    using EVelmoraException::EVelmoraException;
};

// The check's message and the plug-in's file on the line below.
void showPluginError(const QString &text, const QString &fileName)
{
    core::ask(core::PromptKind::Error, ApplicationTitle,
              text + QLatin1Char('\n') + QDir::toNativeSeparators(fileName), core::PromptButtons::Ok);
}

// Runs a call into a plug-in; anything it throws becomes an EPluginLoadError.
template <class F> auto guarded(const QString &fileName, F &&call) -> decltype(call())
{
    try {
        return call();
    } catch (const core::EVelmoraException &) {
        // The program's own exceptions pass unchanged and keep their message; the rest are
        // converted because LoadPlugins and InstallPlugin catch EVelmoraException.
        throw;
    } catch (const std::exception &e) {
        throw EPluginLoadError(QStringLiteral("%1: %2").arg(fileName, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        throw EPluginLoadError(QStringLiteral("%1: the plug-in raised an error").arg(fileName));
    }
}

// Why a file did not load, in plain words where its header tells: the
// loader's own text for a library of another machine is "No such file".
QString loadFailure(const QString &fileName, const QString &loaderError)
{
    const auto header = [](const QString &name) {
        QFile f(name);
        // Twenty bytes reach just past the machine field at offsets 18 and 19. A file that cannot
        // be opened gives an empty array, which fails the ELF test below.
        return f.open(QIODevice::ReadOnly) ? f.read(20) : QByteArray();
    };
    const QByteArray file = header(fileName);
    QString reason;
    // The literal is split because E is a hex digit and would otherwise be read as part of the
    // escape before it.
    if (!file.startsWith("\x7f" "ELF")) {
        reason = QStringLiteral("it is not a shared library");
    } else {
        // The running program's own header is the reference: a class byte of 1 (32-bit) against 2
        // (64-bit), for example, means another machine. If either header is short, the loader's
        // text stands alone.
        const QByteArray own = header(QStringLiteral("/proc/self/exe"));
        // Class (byte 4), data order (5) and machine (18, 19).
        if (own.size() == 20 && file.size() == 20
            && (file[4] != own[4] || file[5] != own[5] || file.mid(18, 2) != own.mid(18, 2)))
            reason = QStringLiteral("it is built for another machine");
    }
    return reason.isEmpty() ? loaderError : QStringLiteral("%1 (%2)").arg(reason, loaderError);
}

} // namespace

// Builds the copy from pointer and length, which allocates new storage where a plain QString copy
// would share it. A null string stays null.
QString OwnCopy(const QString &text)
{
    // A string a plug-in made may point into the plug-in's own image (a
    // QStringLiteral): what outlives the call gets bytes of its own.
    return text.isNull() ? QString() : QString(text.constData(), text.size());
}

TPluginManager *PluginManager()
{
    return g_manager.data();
}

void setPluginManager(TPluginManager *manager)
{
    g_manager = manager;
}

TRegisteredPlugin &TRegisteredPlugins::Add()
{
    m_items.emplace_back();
    return m_items.back();
}

TPluginManager::TPluginManager(QObject *parent) : QObject(parent) {}

TPluginManager::~TPluginManager()
{
    // Plug-ins go first, while the manager's services still exist for calls made from their
    // Release.
    UnloadPlugins();
    // The global pointer does not own the catalogue. It is cleared if it still points at this one,
    // which is destroyed along with the manager.
    if (m_catalogue && core::RepositoryItemList() == m_catalogue.get())
        core::setRepositoryItemList(nullptr);
}

QString TPluginManager::PluginFolder()
{
    return platform::programPath(QStringLiteral("User/Plugins")) + QLatin1Char('/');
}

QString TPluginManager::PluginListFileName()
{
    return PluginFolder() + QStringLiteral("Plugins.xml");
}

// Turns a path into the form the list saves. With the folder /app/User/Plugins/, the file
// /app/User/Plugins/sub/a.so becomes sub/a.so, while an absolute path elsewhere comes back
// unchanged. InstallPlugin relies on this and takes an absolute result to mean outside the folder.
QString TPluginManager::StoredPath(const QString &fileName)
{
    if (!QDir::isAbsolutePath(fileName))
        return fileName;
    // The trailing slash keeps a sibling folder such as Plugins2 from matching.
    const QString folder = QDir::cleanPath(PluginFolder()) + QLatin1Char('/');
    const QString file = QDir::cleanPath(fileName);
    if (file.startsWith(folder) && file.size() > folder.size())
        return file.mid(folder.size());
    return fileName;
}

namespace {

// True unless the file's real path (links resolved, the file's and its
// folders') lies outside the real plug-in folder. A missing file is told as
// missing afterwards.
bool insidePluginFolder(const QString &fileName)
{
    const QFileInfo info(fileName);
    // A dangling link counts as not existing, yet isSymLink is true for it, so it goes on, gets an
    // empty canonical path and is refused.
    if (!info.exists() && !info.isSymLink())
        return true;
    const QString real = info.canonicalFilePath();
    const QString folder = QFileInfo(TPluginManager::PluginFolder()).canonicalFilePath();
    return !real.isEmpty() && !folder.isEmpty() && real.startsWith(folder + QLatin1Char('/'));
}

} // namespace

// The counterpart of StoredPath for paths read from the list: gives a full path under the plug-in
// folder, or a null string for a path that is empty, absolute, starts with a drive letter or
// climbs out. It judges the text alone; insidePluginFolder then checks where links on disk lead.
QString TPluginManager::ResolveStoredPath(const QString &path)
{
    QString p = path;
    // Backslashes are turned first so that the checks below see one kind of separator.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (p.isEmpty() || p.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(p) || drive.match(p).hasMatch())
        return QString();
    // Cleaning comes before the test for leading dots: sub/../a.so becomes a.so and passes, while
    // sub/../../a.so becomes ../a.so and is refused.
    const QString clean = QDir::cleanPath(p);
    if (clean == QLatin1String(".") || clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")))
        return QString();
    return PluginFolder() + clean;
}

void TPluginManager::report(const QString &text)
{
    core::logWarning(text);
    m_pendingReports.append(text);
    flushReports();
}

void TPluginManager::flushReports()
{
    if (m_pendingReports.isEmpty())
        return;
    if (toolchain::CompilerMessages()) {
        // The queue is emptied before the rows are added, so a report made meanwhile does not show
        // these texts a second time.
        const QStringList reports = m_pendingReports;
        m_pendingReports.clear();
        for (const QString &text : reports)
            toolchain::AddMessage(QString(), QString(), text, toolchain::MsgFailure);
        return;
    }
    // While the program's window is made the Messages list does not exist
    // yet: the rows come once the event loop runs.
    if (!m_flushQueued) {
        // One timer serves however many reports arrive before it fires, and having the manager as
        // its context cancels it when the manager is destroyed.
        m_flushQueued = true;
        QTimer::singleShot(0, this, [this] {
            // The flag is reset before the flush. Calling flushReports without a list would queue
            // the next zero timer at once, over and over, hence the check.
            m_flushQueued = false;
            // Still no list: the rows wait for the next report.
            if (toolchain::CompilerMessages())
                flushReports();
        });
    }
}

// Returns the texts of what went wrong, each of them also sent through report; a missing list file
// gives an empty result. A failing item does not stop the ones after it, and its entry is kept so
// that a later save does not lose it.
QStringList TPluginManager::LoadPlugins()
{
    QStringList reports;
    const auto fail = [this, &reports](const QString &text) {
        reports.append(text);
        report(text);
    };
    const QString listFile = PluginListFileName();
    if (!QFileInfo::exists(listFile))
        return reports;
    core::TXMLParser document;
    try {
        document.LoadFromFile(listFile, platform::SettingsFileRead);
    } catch (const core::EVelmoraException &e) {
        fail(QStringLiteral("%1: %2").arg(listFile, e.message()));
        return reports;
    }
    core::TXMLItem *root = document.GetRoot();
    const int count = root->Count();
    const core::TNumberedChildren items(root, QStringLiteral("Item"), 0, count);
    // Items are found by number, not by position, and a number with no item is skipped.
    for (int n = 0; n < count; ++n) {
        core::TXMLItem *item = items.value(n);
        if (!item)
            continue;
        const QString name = item->paramValue(QStringLiteral("Name"));
        const QString id = item->paramValue(QStringLiteral("ID"));
        const QString path = item->paramValue(QStringLiteral("Path"));
        const QString activeText = item->paramValue(QStringLiteral("Active"));
        bool active = false;
        if (!activeText.isEmpty()) {
            try {
                active = core::StrToBool(activeText);
            } catch (const core::EVelmoraException &e) {
                // After this report active is still false, so an entry with an unreadable value is
                // kept as an inactive one.
                fail(QStringLiteral("%1: Item%2: %3").arg(listFile).arg(n).arg(e.message()));
            }
        }
        if (!active) {
            TRegisteredPlugin &entry = m_registered.Add();
            const QString zero = QStringLiteral("0");
            entry.PluginName = name.isEmpty() ? zero : name;
            entry.PluginID = id.isEmpty() ? zero : id;
            entry.FileName = path.isEmpty() ? zero : path;
            entry.Active = false;
            continue;
        }
        // An active plug-in that does not load keeps its entry as it was read.
        const auto keepAsRead = [&] {
            TRegisteredPlugin &entry = m_registered.Add();
            entry.PluginName = name;
            entry.PluginID = id;
            entry.FileName = path;
            entry.Active = true;
        };
        const QString fileName = ResolveStoredPath(path);
        if (fileName.isEmpty() || !insidePluginFolder(fileName)) {
            fail(QStringLiteral("%1: the plug-in path \"%2\" is refused: it must name a file inside %3")
                     .arg(listFile, path, QDir::toNativeSeparators(PluginFolder())));
            keepAsRead();
            continue;
        }
        if (!QFileInfo(fileName).isFile()) {
            fail(QStringLiteral("Plug-in file not found: %1").arg(fileName));
            keepAsRead();
            continue;
        }
        try {
            // On success the entry is added by PluginLoaded, with the details the plug-in itself
            // gives; keepAsRead is for the case that an exception comes back.
            loadPlugin(fileName);
        } catch (const core::EVelmoraException &e) {
            fail(e.message());
            keepAsRead();
        }
    }
    return reports;
}

// Loads one library and runs it through PluginLoaded. The QLibrary moves into m_loaded once the
// register function has returned an object; until then each failure releases it here. Failures
// leave as EVelmoraException, but a refusal that PluginLoaded has already shown to the user
// returns normally.
void TPluginManager::loadPlugin(const QString &fileName)
{
    auto library = std::make_unique<QLibrary>(fileName);
    if (!library->load())
        throw EPluginLoadError(
            QStringLiteral("Cannot load the plug-in %1: %2").arg(fileName, loadFailure(fileName, library->errorString())));
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    const auto fail = [&](const QString &text) {
        // QLibrary's destructor does not unload, so a failure has to release the library
        // explicitly. This lambda always throws, which is why the code after its calls can rely on
        // the pointer just tested.
        releaseLibrary(*library, canonical);
        throw EPluginLoadError(QStringLiteral("Cannot load the plug-in %1: %2").arg(fileName, text));
    };
    const auto registerPlugin = reinterpret_cast<TRegisterPluginFunction>(library->resolve(RegisterPluginSymbol));
    if (!registerPlugin)
        fail(QStringLiteral("it exports no %1").arg(QLatin1String(RegisterPluginSymbol)));
    IVelmoraPlugin *object = nullptr;
    try {
        object = guarded(fileName, registerPlugin);
    } catch (...) {
        releaseLibrary(*library, canonical);
        throw;
    }
    if (!object)
        fail(QStringLiteral("%1 returned no plug-in").arg(QLatin1String(RegisterPluginSymbol)));
    TLoadedPlugin loaded;
    loaded.Library = std::move(library);
    loaded.Object = object;
    loaded.FileName = fileName;
    loaded.CanonicalFileName = canonical;
    m_loaded.push_back(std::move(loaded));
    // Marks the length to which the entries are cut back if setup fails after adding one.
    const int registered = m_registered.Count();
    try {
        PluginLoaded();
    } catch (const core::EVelmoraException &) {
        // A plug-in that fails while it is set up goes again, entry and all.
        if (!m_loaded.empty() && m_loaded.back().Object == object) {
            m_registered.Truncate(registered);
            unloadLast();
        }
        throw;
    }
    emit pluginsChanged();
}

// Works on the last element of m_loaded in five steps: interface, version, duplicate ID, entry for
// an install, start. The references last and fileName point into that element, so they must not be
// used after unloadLast.
void TPluginManager::PluginLoaded()
{
    TLoadedPlugin &last = m_loaded.back();
    IVelmoraPlugin *object = last.Object;
    const QString &fileName = last.FileName;
    // 1. Without the plug-in interface it goes; its entry stays as read.
    IIdePlugin *idePlugin = guarded(fileName, [&] { return plugin::queryInterface<IIdePlugin>(object); });
    if (!idePlugin) {
        const QString file = fileName;
        unloadLast();
        throw EPluginLoadError(QStringLiteral("Cannot load the plug-in %1: it exports no plug-in interface").arg(file));
    }
    // 2.
    if (guarded(fileName, [&] { return idePlugin->CheckVersion(); }) == -2) {
        showPluginError(PluginMismatchText, fileName);
        unloadLast();
        return;
    }
    // 3. Installing the file of a loaded plug-in again (its file replaced)
    // is no duplicate: that plug-in goes on running, the file starts next time.
    const QString id = OwnCopy(guarded(fileName, [&] { return object->PluginID(); }));
    bool reinstalled = false;
    // The new plug-in is the last element and is left out: with three loaded, indexes 0 and 1 are
    // compared.
    for (size_t i = 0; i + 1 < m_loaded.size(); ++i) {
        if (guarded(m_loaded[i].FileName, [&] { return m_loaded[i].Object->PluginID(); }) == id) {
            if (m_installMode && m_loaded[i].CanonicalFileName == last.CanonicalFileName) {
                reinstalled = true;
                break;
            }
            showPluginError(PluginDuplicateIdText, fileName);
            unloadLast();
            return;
        }
    }
    // Fills the whole entry before touching m_registered, so a plug-in call that throws leaves the
    // list as it was. The texts are copied because the entry may outlive the library.
    const auto addEntry = [&](bool restart) -> TRegisteredPlugin & {
        TRegisteredPlugin entry;
        entry.PluginName = OwnCopy(object->PluginName());
        entry.PluginDescription = OwnCopy(object->Description());
        entry.PluginID = id;
        entry.FileName = fileName;
        entry.RegisteredServices = idePlugin->GetServiceTypes();
        entry.Active = true;
        entry.Restart = restart;
        // An installed plug-in already listed (inactive, or running from the
        // file replaced) takes its entry's place.
        for (int i = 0; restart && i < m_registered.Count(); ++i)
            if (m_registered.GetItem(i).PluginID == id)
                return m_registered.GetItem(i) = entry;
        return m_registered.Add() = entry;
    };
    // 4. A plug-in being installed gets its services at the next start.
    if (m_installMode) {
        try {
            // InstallPlugin reads a filled m_installed as success; if addEntry throws, it stays
            // empty.
            m_installed = addEntry(true).PluginName;
        } catch (...) {
            showPluginError(PluginRegistrationErrorText, fileName);
        }
        m_installMode = false;
        if (reinstalled)
            unloadLast(); // the copy loaded for the check; the library stays for the running one
        return;
    }
    // 5.
    guarded(fileName, [&] {
        addEntry(false);
        object->Configure();
        idePlugin->SetServices(static_cast<IIdePathServices *>(this));
        if (auto *p = plugin::queryInterface<IIdePluginDebugger>(object))
            p->SetServices(static_cast<IIdeDebuggerServices *>(this));
        if (auto *p = plugin::queryInterface<IIdePluginProject>(object))
            p->SetServices(static_cast<IIdeProjectServices *>(this));
        if (auto *p = plugin::queryInterface<IIdePluginMessages>(object))
            p->SetServices(static_cast<IIdeMessageServices *>(this));
        if (auto *p = plugin::queryInterface<IIdePluginTheme>(object))
            p->SetServices(static_cast<IIdeThemeServices *>(this));
        if (auto *p = plugin::queryInterface<IIdePluginDevice>(object))
            p->SetServices(static_cast<IIdeDeviceServices *>(this));
        if (auto *p = plugin::queryInterface<IIdePluginDocument>(object))
            p->SetServices(static_cast<IIdeDocumentServices *>(this));
        if (auto *p = plugin::queryInterface<IIdePluginRepository>(object))
            p->SetServices(static_cast<IIdeRepositoryServices *>(this));
        if (auto *p = plugin::queryInterface<IIdePluginFileManager>(object))
            p->SetServices(static_cast<IIdeFileServices *>(this));
    });
    // Set last, after the whole setup has passed, because the command buttons are made for started
    // plug-ins alone.
    last.Started = true;
}

// Returns true once PluginLoaded has recorded the entry, and writes pluginName, which may be null,
// in that case alone. False covers a declined question, a failed copy and a plug-in that is
// refused or does not load. The list file is not written here; the caller saves it.
bool TPluginManager::InstallPlugin(const QString &fileName, QString *pluginName)
{
    const QFileInfo source(fileName);
    if (core::ask(core::PromptKind::Confirmation, ApplicationTitle,
                  QStringLiteral("Install the plug-in \"%1\" ? Its code will run inside the IDE.")
                      .arg(QDir::toNativeSeparators(source.absoluteFilePath())),
                  core::PromptButtons::YesNo)
        != core::PromptAnswer::Yes)
        return false;
    QString target = source.absoluteFilePath();
    // A file already in the folder or below it is used where it is. The path /tmp/a.so stays
    // absolute, so that file is copied to the top of the folder as a.so.
    if (QDir::isAbsolutePath(StoredPath(target))) {
        // A file from elsewhere is copied into the folder, so the list can
        // find it at the next start.
        target = PluginFolder() + source.fileName();
        if (QFileInfo::exists(target)
            && core::ask(core::PromptKind::Confirmation, ApplicationTitle,
                         QStringLiteral("The plug-in folder already holds a file \"%1\". Do you want to replace it ?")
                             .arg(source.fileName()),
                         core::PromptButtons::YesNo)
                   != core::PromptAnswer::Yes)
            return false;
        QByteArray bytes;
        if (const QString error = platform::readRegularFile(source.absoluteFilePath(), platform::DataFileRead, bytes);
            !error.isEmpty()) {
            core::showError(ApplicationTitle, error);
            return false;
        }
        QDir().mkpath(PluginFolder());
        if (const QString error = platform::writeFileAtomically(target, bytes); !error.isEmpty()) {
            core::showError(ApplicationTitle, error);
            return false;
        }
    }
    // Drops the name left by an earlier install, which would otherwise make a failed one look
    // successful.
    m_installed.reset();
    m_installMode = true;
    try {
        loadPlugin(target);
    } catch (const core::EVelmoraException &e) {
        core::logWarning(e.message());
    }
    // Cleared again for the ways out that come before PluginLoaded's own reset, a refusal or an
    // exception; left set, it would turn the next load into an install.
    m_installMode = false;
    if (m_installed && pluginName)
        *pluginName = *m_installed;
    return m_installed.has_value();
}

// Returns the error text, empty on success. Entries are numbered anew from Item0, so gaps in the
// file that was read disappear. The description, the services and the Restart flag are not
// written.
QString TPluginManager::SavePluginList()
{
    core::TXMLParser document;
    core::TXMLItem *root = document.GetRoot();
    root->SetName(QStringLiteral("PLUGINS"));
    root->setParamValue(QStringLiteral("Version"), QStringLiteral("1"));
    for (int i = 0; i < m_registered.Count(); ++i) {
        const TRegisteredPlugin &entry = m_registered.GetItem(i);
        core::TXMLItem *item = core::AddXMLItem(QStringLiteral("Item%1").arg(i), root);
        core::SetXMLParam(QStringLiteral("Name"), entry.PluginName, item);
        core::SetXMLParam(QStringLiteral("ID"), entry.PluginID, item);
        core::SetXMLParam(QStringLiteral("Path"), StoredPath(entry.FileName), item);
        core::SetXMLParam(QStringLiteral("Active"), core::BoolToStr(entry.Active), item);
    }
    QDir().mkpath(PluginFolder());
    return platform::writeFileAtomically(PluginListFileName(), document.saveToBytes());
}

void TPluginManager::unload(size_t index)
{
    // Taken out of m_loaded first: releaseLibrary searches that list for other users of the file
    // and would otherwise find this plug-in itself and keep the library.
    TLoadedPlugin loaded = std::move(m_loaded[index]);
    m_loaded.erase(m_loaded.begin() + std::ptrdiff_t(index));
    try {
        // Release runs code inside the library, so it must come before the unload. What it throws
        // is dropped so that the unload is still reached.
        loaded.Object->Release();
    } catch (...) {
    }
    releaseLibrary(*loaded.Library, loaded.CanonicalFileName);
}

void TPluginManager::releaseLibrary(QLibrary &library, const QString &canonicalFileName)
{
    // A library that a loaded plug-in came from stays: its handle is shared,
    // and unloading it would take that plug-in's code away.
    for (const TLoadedPlugin &other : m_loaded)
        if (other.CanonicalFileName == canonicalFileName)
            return;
    library.unload();
}

void TPluginManager::unloadLast()
{
    if (!m_loaded.empty())
        unload(m_loaded.size() - 1);
}

void TPluginManager::UnloadPlugins()
{
    if (m_loaded.empty())
        return;
    // The last one loaded goes first. One signal follows the whole run, when the list is empty,
    // and none is sent if nothing was loaded.
    while (!m_loaded.empty())
        unloadLast();
    emit pluginsChanged();
}

// ---- The IDE side ---------------------------------------------------------

void *TPluginManager::queryInterface(const char *guid)
{
    // A services interface added to the class has to be named here as well to be found by its
    // guid.
    return findInterface<IIdeDocumentServices, IIdeDeviceServices, IIdeRepositoryServices, IIdeThemeServices,
                         IIdeReservedServices, IIdeFileServices, IIdeMessageServices, IIdeDebuggerServices,
                         IIdeProjectServices, IIdePathServices>(this, guid);
}

// Serves the four getters below: 0 is the ROM start, 1 the ROM size, 2 the RAM start, and another
// value gives the RAM size. The device definition is loaded at each call. No project, no device or
// a definition that fails to load gives empty text.
QString TPluginManager::memoryMapText(int which)
{
    const core::TIDEProject *project = core::CurrentProject();
    if (!project || project->Device().isEmpty())
        return QString();
    try {
        const toolchain::TMemoryMap map = toolchain::LoadDeviceDefinition(project->Device().toUpper()).MemoryMap;
        switch (which) {
        case 0: return map.ROMStart;
        case 1: return map.ROMSize;
        case 2: return map.RAMStart;
        default: return map.RAMSize;
        }
    } catch (const core::EVelmoraException &) {
        return QString();
    }
}

QString TPluginManager::GetROMStart() { return memoryMapText(0); }
QString TPluginManager::GetROMSize() { return memoryMapText(1); }
QString TPluginManager::GetRAMStart() { return memoryMapText(2); }
QString TPluginManager::GetRAMSize() { return memoryMapText(3); }

// Adds a plug-in's item to the repository list, making its page and category on first use. The
// unnamed parameters are ignored. Items of the same name are not compared, so a second call with
// equal arguments adds a second item.
void TPluginManager::AddRepositoryItem(const QString &Name, const QString &Page, const QString &Category,
                                       const QString &Text, const QString &, const void *PictureData,
                                       int PictureSize, int, int)
{
    core::TRepositoryItemList *list = core::RepositoryItemList();
    if (!list) {
        // With no list set, the manager makes one and owns it, while the global pointer merely
        // refers to it; the destructor undoes this.
        m_catalogue = std::make_unique<core::TRepositoryItemList>();
        core::setRepositoryItemList(m_catalogue.get());
        list = m_catalogue.get();
    }
    core::TRepositoryPage *page = list->FindPage(Page);
    if (!page) {
        list->Pages.push_back(std::make_unique<core::TRepositoryPage>());
        page = list->Pages.back().get();
        page->Name = OwnCopy(Page);
    }
    if (!page->Categories.contains(Category))
        page->Categories.append(OwnCopy(Category));
    auto item = std::make_unique<core::TRepositoryItem>();
    item->Kind = core::TRepositoryItem::kPlugin;
    item->Name = OwnCopy(Name);
    item->Page = OwnCopy(Page);
    item->Category = OwnCopy(Category);
    item->PluginTag = OwnCopy(Text);
    if (PictureData && PictureSize > 0) {
        // The bytes are copied out of the plug-in's buffer and kept if they decode as a PNG;
        // otherwise the item is added without a picture.
        const QByteArray bytes(static_cast<const char *>(PictureData), PictureSize);
        if (!QImage::fromData(bytes, "PNG").isNull())
            item->Picture = bytes;
    }
    list->Items.push_back(std::move(item));
}

void TPluginManager::AddMessage(const QString &LineCol, const QString &UnitName, const QString &Message, int Kind)
{
    // The texts may be kept after this call and outlast the plug-in's library, so they are copied
    // first.
    toolchain::AddMessage(OwnCopy(LineCol), OwnCopy(UnitName), OwnCopy(Message), Kind);
}

QString TPluginManager::GetTargetFile()
{
    const toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger();
    return debugger ? debugger->ElfPath() : QString();
}

void TPluginManager::SendCommand(const QString &Command, const QString &Argument)
{
    if (toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger())
        debugger->SendCommand(OwnCopy(Command), OwnCopy(Argument));
}

QString TPluginManager::GetProjectFile()
{
    const core::TIDEProject *project = core::CurrentProject();
    return project ? project->FileName() : QString();
}

QString TPluginManager::GetProgramFile()
{
    const core::TIDEProject *project = core::CurrentProject();
    return project ? project->GetProgramFile() : QString();
}

QString TPluginManager::GetDeviceName()
{
    const core::TIDEProject *project = core::CurrentProject();
    return project ? project->Device() : QString();
}

QString TPluginManager::GetCrystalFrequency()
{
    const toolchain::TARMPlatform *platform = toolchain::TARMPlatform::of(core::CurrentProject());
    return platform ? platform->Properties().Crystal.Value : QString();
}

bool TPluginManager::IsProjectOpen()
{
    return core::CurrentProject() != nullptr;
}

bool TPluginManager::GetModified()
{
    const core::TIDEProject *project = core::CurrentProject();
    return project && project->Modified();
}

void TPluginManager::SetModified(bool Value)
{
    // With no project open the call has no effect.
    if (core::TIDEProject *project = core::CurrentProject())
        project->SetModified(Value);
}

QString TPluginManager::GetPluginFolder()
{
    return PluginFolder();
}

QString TPluginManager::GetTemplateFolder()
{
    // Ends in a slash, as PluginFolder does, so a file name can be appended directly.
    return platform::programPath(QStringLiteral("User/Templates")) + QLatin1Char('/');
}

QString TPluginManager::GetTargetUnits()
{
    try {
        // A missing resource and an EVelmoraException while reading or parsing it both give empty
        // text, so the plug-in cannot tell the two apart.
        const std::optional<QString> text = core::ReadResourceText(QStringLiteral("TARGETUNITS"));
        return text ? toolchain::TargetDevicesFromText(*text) : QString();
    } catch (const core::EVelmoraException &) {
        return QString();
    }
}

} // namespace velmora::shell
