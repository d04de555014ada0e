/*
 * Models projects and the group that owns them: it reads and writes both as XML, asks about
 * unsaved changes, and keeps opened files, carets, bookmarks and breakpoints in a per-user file. A
 * project is cleared, loaded and given a fresh GUID before it joins the group. Its setters raise a
 * modified mark, which CheckFileVersion settles once after loading and which the save and query
 * methods act on. One current-project pointer is shared by the whole module and is moved by
 * selecting a project or loading a group. Hooks supply the platform, the device data and the save
 * dialog.
 */
#include "core/project/ProjectDefinitionUnit.h"

#include "core/base/AtomicSave.h"
#include "core/base/Exceptions.h"
#include "core/base/Log.h"
#include "core/base/Prompter.h"
#include "core/data/TovalekUtils.h"
#include "core/settings/ApplicationSettings.h"
#include "core/xml/XMLParser.h"
#include "core/xml/XMLUtils.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace velmora::core {

namespace {

// A static inside a function is built at the first call, so a hook can be set during start-up
// whatever the order in which source files initialise their globals. The three accessors below
// work the same way.
TProjectPlatformFactory &platformFactory()
{
    static TProjectPlatformFactory factory;
    return factory;
}

TDeviceCompilerDirectivesHook &directivesHook()
{
    static TDeviceCompilerDirectivesHook hook;
    return hook;
}

TDeviceLibraryHook &libraryHook()
{
    static TDeviceLibraryHook hook;
    return hook;
}

TSaveDialogHook &saveDialogHook()
{
    static TSaveDialogHook hook;
    return hook;
}

// Plain pointers without ownership. Projects belong to their group, and the destructor of
// TIDEProject sets g_currentProject to null if it still points to the dying project.
IProjectDocuments *g_documents = nullptr;
TIDEProjectGroup *g_projectGroup = nullptr;
TIDEProject *g_currentProject = nullptr;

const QString kGroupFilter = QStringLiteral("Velmora Project Group (*.kvprojgrp)|*.kvprojgrp");
const QString kGroupDefaultExt = QStringLiteral("kvprojgrp");
const QString kSaveErrorCaption = QStringLiteral("Error");

// ---- File names as the project holds them (either separator).

qsizetype lastSeparator(const QString &path)
{
    // Gives -1 when there is no separator, and the callers count on it: adding 1 makes 0, so
    // "a.pas" has an empty folder and its whole text as the name.
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
}

QString extractFilePath(const QString &path)
{
    // The separator stays at the end: "/w/app/a.pas" gives "/w/app/".
    return path.left(lastSeparator(path) + 1);
}

QString extractFileName(const QString &path)
{
    return path.mid(lastSeparator(path) + 1);
}

qsizetype extensionStart(const QString &path)
{
    // A dot counts only behind the last separator. In "lib.v2/readme" the dot is at 3 and the
    // separator at 6, so there is no extension; without the test changeFileExt would cut the path
    // inside the folder name.
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > lastSeparator(path) ? dot : -1;
}

QString extractFileExt(const QString &path)
{
    const qsizetype dot = extensionStart(path);
    return dot < 0 ? QString() : path.mid(dot);
}

// ext brings its own dot, and an empty ext strips the extension. A name without one gets ext
// appended, so with ".cfg" both "/w/blink" and "/w/blink.x" become "/w/blink.cfg".
QString changeFileExt(const QString &path, const QString &ext)
{
    const qsizetype dot = extensionStart(path);
    return (dot < 0 ? path : path.left(dot)) + ext;
}

// A file name without folder and extension, as the prompts show it.
QString displayName(const QString &path)
{
    return changeFileExt(extractFileName(path), QString());
}

// Outside Windows a backslash is an ordinary character of a file name, so stored names are
// converted before they reach QDir or QFileInfo.
QString slashes(const QString &path)
{
    QString s = path;
    s.replace(u'\\', u'/');
    return s;
}

bool fileExists(const QString &path)
{
    // An empty name and a folder both give false. The loaders rely on the former, as they pass an
    // empty path for an entry without text.
    return !path.isEmpty() && QFileInfo(slashes(path)).isFile();
}

QString relativeTo(const QString &folder, const QString &path)
{
    // Folder "/w/grp/" and path "/w/app/p.x" give "../app/p.x". On Windows a path on another drive
    // has no relative form and comes back absolute.
    return QDir(slashes(folder)).relativeFilePath(slashes(path));
}

QString numbered(const char *prefix, int n)
{
    return QLatin1String(prefix) + QString::number(n);
}

QString freshGUID()
{
    // QUuid writes its digits in lower case, hence toUpper. FindProject compares parsed values, so
    // the lookup does not depend on the letter case.
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

// Runs read; a value in the file that does not convert fails the load with
// the file's name in the reason.
template <typename Read>
void readNamingFile(const QString &fileName, Read read)
{
    try {
        read();
    } catch (const EConvertError &e) {
        // Only a conversion error is reworded here; an exception of another type passes through
        // with its own text.
        throw EConvertError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName), e.message()));
    }
}

// Text that reaches the debugger is one line.
QString oneLine(const QString &text)
{
    QString s = text;
    // The pair must go first: replaced one by one, "\r\n" would leave two spaces for one line
    // break.
    s.replace(QLatin1String("\r\n"), QLatin1String(" "));
    s.replace(u'\r', u' ');
    s.replace(u'\n', u' ');
    return s;
}

// Collects the library entries in the order of their numbers. Without a LIBRARIES element the list
// is empty. Entries the device hook refuses are dropped; while no hook is set, none is refused.
QList<TProjectLibrary> readLibraries(TXMLItem *root, const QString &device)
{
    QList<TProjectLibrary> result;
    TXMLItem *libraries = FindXMLItem(root, QStringLiteral("LIBRARIES"));
    if (!libraries)
        return result;
    const TDeviceLibraryHook &isDeviceLibrary = libraryHook();
    const int count = libraries->Count();
    // Looks up the numbers 0 to count - 1, which fits WriteProjectLibraries, as it numbers without
    // gaps. A number that has no element yields null and is skipped.
    const auto libs = NumberedChildren(libraries, QStringLiteral("LIB_"), 0, count);
    for (int n = 0; n < count; ++n) {
        TXMLItem *lib = libs.value(n);
        if (!lib)
            continue;
        TProjectLibrary entry;
        entry.UnitName = lib->paramValue(QStringLiteral("Name"));
        if (isDeviceLibrary && !isDeviceLibrary(device, entry.UnitName))
            continue;
        entry.MacroValues = lib->paramValue(QStringLiteral("MacroValues"));
        entry.SelClocks = lib->paramValue(QStringLiteral("SelClocks"));
        // The name itself is one parameter, so a second one means that settings were stored with
        // the library. An item with Name alone gives false, one with Name and MacroValues gives
        // true.
        entry.HasMacroValues = lib->Params().size() > 1;
        result.append(entry);
    }
    return result;
}

} // namespace

void setProjectPlatformFactory(TProjectPlatformFactory factory)
{
    platformFactory() = std::move(factory);
}

void setDeviceCompilerDirectivesHook(TDeviceCompilerDirectivesHook hook)
{
    directivesHook() = std::move(hook);
}

// While no hook is set the result is empty text, so loading a project does not require one.
QString deviceCompilerDirectives(const QString &device)
{
    return directivesHook() ? directivesHook()(device) : QString();
}

void setDeviceLibraryHook(TDeviceLibraryHook hook)
{
    libraryHook() = std::move(hook);
}

// Numbers the entries from 0 without gaps, as readLibraries expects. An empty list still writes an
// empty LIBRARIES element. HasMacroValues is not written, because the reader derives it from the
// number of parameters.
void WriteProjectLibraries(TXMLItem *parent, const QList<TProjectLibrary> &libraries)
{
    TXMLItem *element = AddXMLItem(QStringLiteral("LIBRARIES"), parent);
    int n = 0;
    for (const TProjectLibrary &lib : libraries) {
        TXMLItem *item = AddXMLValueItem(numbered("LIB_", n++), QStringLiteral("Name"), lib.UnitName, element);
        SetXMLParam(QStringLiteral("MacroValues"), lib.MacroValues, item);
        SetXMLParam(QStringLiteral("SelClocks"), lib.SelClocks, item);
    }
}

IProjectDocuments *projectDocuments()
{
    return g_documents;
}

void setProjectDocuments(IProjectDocuments *documents)
{
    g_documents = documents;
}

void setProjectGroupSaveDialog(TSaveDialogHook hook)
{
    saveDialogHook() = std::move(hook);
}

TIDEProjectGroup *ProjectGroup()
{
    return g_projectGroup;
}

void setProjectGroup(TIDEProjectGroup *group)
{
    g_projectGroup = group;
}

TIDEProject *CurrentProject()
{
    return g_currentProject;
}

void setCurrentProject(TIDEProject *project)
{
    g_currentProject = project;
}

// ===========================================================================
// TIDEProject

const QString TIDEProject::NullGUID = QStringLiteral("{00000000-0000-0000-0000-000000000000}");

TIDEProject::TIDEProject(TIDEProjectGroup *group) : m_group(group)
{
    if (platformFactory()) {
        m_platform = platformFactory()(this);
        // The callback holds a bare pointer to this project, so the platform must not report a
        // change once the project is gone. The platform's data go to the .cfg file, yet they raise
        // the project's own mark, because SaveToFile writes both files together.
        if (m_platform)
            m_platform->OnChange = [this] { m_modified = true; };
    }
}

TIDEProject::~TIDEProject()
{
    if (g_currentProject == this)
        g_currentProject = nullptr;
}

// Only a real difference raises the mark, so storing the same value again does not lead to a save
// prompt. Loading goes through these setters too and may raise it as a side effect.
void TIDEProject::setText(QString &field, const QString &value)
{
    if (field != value) {
        field = value;
        m_modified = true;
    }
}

void TIDEProject::setFlag(bool &field, bool value)
{
    if (field != value) {
        field = value;
        m_modified = true;
    }
}

void TIDEProject::SetDevice(const QString &value) { setText(m_device, value); }
void TIDEProject::SetUseVersion(bool value) { setFlag(m_useVersion, value); }
void TIDEProject::SetAutoIncrementBuild(bool value) { setFlag(m_autoIncrementBuild, value); }
void TIDEProject::SetMajorVersion(const QString &value) { setText(m_majorVersion, value); }
void TIDEProject::SetMinorVersion(const QString &value) { setText(m_minorVersion, value); }
void TIDEProject::SetReleaseVersion(const QString &value) { setText(m_releaseVersion, value); }
void TIDEProject::SetBuildNumber(const QString &value) { setText(m_buildNumber, value); }
void TIDEProject::SetManualSysInit(bool value) { setFlag(m_manualSysInit, value); }
void TIDEProject::SetAppOutputDir(const QString &value) { setText(m_appOutputDir, value); }
void TIDEProject::SetUnitsOutputDir(const QString &value) { setText(m_unitsOutputDir, value); }

void TIDEProject::SetSearchPaths(const QStringList &paths)
{
    if (m_searchPaths != paths) {
        m_modified = true;
        m_searchPaths = paths;
    }
}

// Appends without looking for duplicates or empty text, and raises the mark each time. Loading
// adds its paths this way, so an object that already holds some must go through Clear first.
void TIDEProject::AddSearchPath(const QString &path)
{
    m_modified = true;
    m_searchPaths.append(path);
}

QString TIDEProject::GetProjectDir() const
{
    // The result ends with the separator. A project that has no file name yet has no folder, and
    // FileDialogFolder passes that empty text on.
    return m_fileName.isEmpty() ? QString() : extractFilePath(m_fileName);
}

QString TIDEProject::GetProjectFileName() const
{
    return m_fileName.isEmpty() ? QString() : extractFileName(m_fileName);
}

// The program source lies beside the project file under the same base name. The test for an empty
// name matters: without it changeFileExt would return a bare extension that looks like a file
// name.
QString TIDEProject::GetProgramFile() const
{
    return m_fileName.isEmpty() ? QString() : changeFileExt(m_fileName, GetSourceExt(true));
}

QString TIDEProject::GetProgramFileName() const
{
    return m_fileName.isEmpty() ? QString() : extractFileName(GetProgramFile());
}

// Assigns the fields directly, so no setter raises the mark again. The platform object and the
// link to the group stay. The GUID becomes the null one, under which FindProject finds nothing, so
// a project needs a fresh GUID before it can be selected.
void TIDEProject::Clear()
{
    m_fileVersion = 1;
    m_device.clear();
    m_fileName.clear();
    m_compilerDirectives.clear();
    m_appOutputDir.clear();
    m_unitsOutputDir.clear();
    m_manualSysInit = false;
    m_useVersion = false;
    m_autoIncrementBuild = false;
    m_active = false;
    m_searchPaths.clear();
    m_sections.clear();
    m_usedLibraries.clear();
    m_majorVersion = m_minorVersion = m_releaseVersion = m_buildNumber = QStringLiteral("0");
    m_guid = NullGUID;
    m_modified = false;
}

// Has no effect until the group is opened, so changes reported while it is still being built up do
// not count. A project without a group is not marked here either.
void TIDEProject::MarkModified()
{
    if (m_group && m_group->Opened())
        m_modified = true;
}

// Settles the mark once after loading: a file of version 1 counts as unchanged, another version as
// modified, since SaveToFile would write it as version 1. Later calls return at once; otherwise
// selecting a project again would wipe out the mark of unsaved edits.
void TIDEProject::CheckFileVersion()
{
    if (m_activated)
        return;
    m_modified = m_fileVersion != 1;
    m_activated = true;
}

void TIDEProject::writeSections(TXMLItem *root) const
{
    TXMLItem *sections = AddXMLItem(QStringLiteral("PROJECT_SECTIONS"), root);
    int n = 0;
    for (const TProjectSection &section : m_sections) {
        TXMLItem *element = AddXMLItem(numbered("SECTION_", n++), sections);
        SetXMLParam(QStringLiteral("Name"), section.Name, element);
        int m = 0;
        for (const TProjectSectionEntry &entry : section.Entries) {
            if (entry.NodeKind != TProjectSectionEntry::nkFile && entry.NodeKind != TProjectSectionEntry::nkMissingFile)
                continue;
            // The number rises only for entries that are written: a file, an entry of another kind
            // and a file give File0 and File1. With a gap, readSections would stop looking before
            // it reached the last number.
            const QString name = numbered("File", m++);
            // A link is stored as a parameter and a file name as text. The reader tells them apart
            // by the Link parameter alone, so an ".html" entry without a link is written like an
            // ordinary file.
            if (entry.Extension == QLatin1String(".html") && !entry.Link.isEmpty())
                AddXMLValueItem(name, QStringLiteral("Link"), entry.Link, element);
            else
                AddXMLTextItem(name, entry.FileName, element);
        }
    }
}

void TIDEProject::readSections(TXMLItem *root)
{
    m_sections.clear();
    TXMLItem *sections = FindXMLItem(root, QStringLiteral("PROJECT_SECTIONS"));
    if (!sections)
        return;
    const int sectionCount = sections->Count();
    const auto elements = NumberedChildren(sections, QStringLiteral("SECTION_"), 0, sectionCount);
    for (int i = 0; i < sectionCount; ++i) {
        TXMLItem *element = elements.value(i);
        if (!element)
            continue;
        TProjectSection section;
        section.Name = element->paramValue(QStringLiteral("Name"));
        if (section.Name.isEmpty())
            section.Name = QStringLiteral("Undefined");
        const int fileCount = element->Count();
        const auto files = NumberedChildren(element, QStringLiteral("File"), 0, fileCount);
        for (int j = 0; j < fileCount; ++j) {
            TXMLItem *file = files.value(j);
            if (!file)
                continue;
            TProjectSectionEntry entry;
            entry.Link = file->paramValue(QStringLiteral("Link"));
            if (!entry.Link.isEmpty()) {
                // Set by hand, not taken from the address, because writeSections stores a link
                // only for this extension. With another one the link would be lost and the empty
                // file name written in its place.
                entry.Extension = QStringLiteral(".html");
            } else {
                entry.FileName = file->Text();
                entry.Extension = extractFileExt(entry.FileName);
                // A file that is not there stays in the list under its own kind. The writer
                // accepts that kind as well, so saving the project does not drop the entry.
                entry.NodeKind = fileExists(entry.FileName) ? TProjectSectionEntry::nkFile
                                                            : TProjectSectionEntry::nkMissingFile;
            }
            section.Entries.append(entry);
        }
        m_sections.append(section);
    }
}

void TIDEProject::SaveToFile(const QString &fileName)
{
    TXMLParser doc;
    TXMLItem *root = doc.GetRoot();
    root->SetName(QStringLiteral("PROJECT_FILE"));
    SetXMLParam(QStringLiteral("Version"), QStringLiteral("1"), root);
    AddXMLValueItem(QStringLiteral("TARGET"), QStringLiteral("Device"), m_device, root);
    TXMLItem *version = AddXMLValueItem(QStringLiteral("PROJECT_VERSION"), QStringLiteral("Active"),
                                        BoolToStr(m_useVersion), root);
    // With numbering off, neither the numbers nor the increment flag is written, so whatever the
    // object held comes back as "0" and false at the next load.
    if (m_useVersion) {
        const QString value = QStringLiteral("Value");
        AddXMLValueItem(QStringLiteral("IncrementBuild"), QStringLiteral("Active"), BoolToStr(m_autoIncrementBuild),
                        version);
        AddXMLValueItem(QStringLiteral("Major"), value, m_majorVersion, version);
        AddXMLValueItem(QStringLiteral("Minor"), value, m_minorVersion, version);
        AddXMLValueItem(QStringLiteral("Release"), value, m_releaseVersion, version);
        AddXMLValueItem(QStringLiteral("Build"), value, m_buildNumber, version);
    }
    TXMLItem *options = AddXMLItem(QStringLiteral("OPTIONS"), root);
    AddXMLValueItem(QStringLiteral("SysInitMM"), QStringLiteral("Value"), BoolToStr(m_manualSysInit), options);
    TXMLItem *paths = AddXMLItem(QStringLiteral("PATHS"), root);
    TXMLItem *output = AddXMLItem(QStringLiteral("OUTPUT"), paths);
    // An empty folder is left out; the reader takes a missing element as empty text, so the value
    // survives the round trip.
    if (!m_appOutputDir.isEmpty())
        AddXMLTextItem(QStringLiteral("Application"), m_appOutputDir, output);
    if (!m_unitsOutputDir.isEmpty())
        AddXMLTextItem(QStringLiteral("Units"), m_unitsOutputDir, output);
    TXMLItem *search = AddXMLItem(QStringLiteral("SEARCH"), paths);
    for (int n = 0; n < m_searchPaths.size(); ++n)
        AddXMLTextItem(numbered("File", n), m_searchPaths.at(n), search);
    writeSections(root);

    // Both new files are prepared before either old one is replaced.
    platform::TAtomicWriteSet files;
    files.add(fileName, doc.saveToBytes());
    // A configuration file that could not be read stays as it is.
    if (m_platform && m_platform->ConfigFileFault().isEmpty())
        files.add(changeFileExt(fileName, QStringLiteral(".cfg")), m_platform->ConfigFileBytes());
    CommitFiles(files);
    // Reached only when the commit has returned. An exception leaves the mark up, and the changes
    // are still offered for saving. m_fileName is not touched, so saving under another name does
    // not move the project.
    m_modified = false;
}

// Expects an object fresh from Clear. Errors are thrown and can leave the object partly filled;
// AddProjectFromFile and the group's loader hold it in a unique_ptr, which then discards it.
void TIDEProject::LoadFromFile(const QString &fileName)
{
    m_fileName = fileName;
    TXMLParser doc;
    doc.LoadFromFile(fileName, platform::ProjectFileRead);
    TXMLItem *root = doc.GetRoot();
    const QString value = QStringLiteral("Value");
    const QString active = QStringLiteral("Active");

    // Anything else (a text, another program's file) is no project.
    if (root->Name().compare(QLatin1String("PROJECT_FILE"), Qt::CaseInsensitive) != 0)
        throw EXMLParseError(QStringLiteral("%1 is not a project file").arg(fileName));
    readNamingFile(fileName, [&] {
        m_fileVersion = ReadXMLParamInteger(root, QStringLiteral("Version"), 1);
        SetDevice(ReadXMLString(root, QStringLiteral("TARGET"), QStringLiteral("Device"), QString()));
        SetUseVersion(ReadXMLBool(root, QStringLiteral("PROJECT_VERSION"), active, false));
        // Without version numbering the numbers read "0", whatever this object held.
        TXMLItem *version = m_useVersion ? FindXMLItem(root, QStringLiteral("PROJECT_VERSION")) : nullptr;
        const QString zero = QStringLiteral("0");
        SetAutoIncrementBuild(ReadXMLBool(version, QStringLiteral("IncrementBuild"), active, false));
        SetMajorVersion(ReadXMLString(version, QStringLiteral("Major"), value, zero));
        SetMinorVersion(ReadXMLString(version, QStringLiteral("Minor"), value, zero));
        SetReleaseVersion(ReadXMLString(version, QStringLiteral("Release"), value, zero));
        SetBuildNumber(ReadXMLString(version, QStringLiteral("Build"), value, zero));
        SetManualSysInit(ReadXMLBool(FindXMLItem(root, QStringLiteral("OPTIONS")), QStringLiteral("SysInitMM"), value, false));
        TXMLItem *paths = FindXMLItem(root, QStringLiteral("PATHS"));
        TXMLItem *output = FindXMLItem(paths, QStringLiteral("OUTPUT"));
        SetAppOutputDir(ReadXMLText(output, QStringLiteral("Application"), QString()));
        SetUnitsOutputDir(ReadXMLText(output, QStringLiteral("Units"), QString()));
        if (TXMLItem *search = FindXMLItem(paths, QStringLiteral("SEARCH"))) {
            const int count = search->Count();
            const auto files = NumberedChildren(search, QStringLiteral("File"), 0, count);
            for (int n = 0; n < count; ++n) {
                const TXMLItem *file = files.value(n);
                // A number without an element becomes an empty path instead of being skipped, so
                // the paths after it keep their positions.
                AddSearchPath(file ? file->Text() : QString());
            }
        }
        readSections(root);
    });

    // Built by the same rule as in SaveToFile, so the two files are found together: "/w/blink.x"
    // goes with "/w/blink.cfg".
    const QString configFile = changeFileExt(fileName, QStringLiteral(".cfg"));
    if (m_platform) {
        m_platform->SelectDevice(m_device);
        m_platform->LoadConfigFile(configFile);
    }
    if (QFileInfo::exists(configFile)) {
        // A damaged configuration file costs the library choice, not the project.
        try {
            LoadUsedLibraries(fileName);
        } catch (const EVelmoraException &e) {
            m_usedLibraries.clear();
            logWarning(QStringLiteral("%1: %2").arg(configFile, e.message()));
        }
    }
}

void TIDEProject::LoadUsedLibraries(const QString &fileName)
{
    TXMLParser doc;
    doc.LoadFromFile(changeFileExt(fileName, QStringLiteral(".cfg")), platform::ProjectFileRead);
    // Needs m_device to be set already, because the device hook decides with it which libraries
    // stay. The old list is replaced only after the whole file has been read.
    m_usedLibraries = readLibraries(doc.GetRoot(), m_device);
}

// ===========================================================================
// TLineInfo

TLineInfo TLineInfo::CreateBookmark(int line, const QString &projectGUID, const QString &comment)
{
    // Lines count from 1; LoadUserFile drops an entry below that. The fields that only a
    // breakpoint uses keep the defaults of the type.
    TLineInfo info;
    info.Kind = lkBookmark;
    info.Line = line;
    info.ProjectGUID = projectGUID;
    info.Comment = comment;
    return info;
}

// The first four parameters are all int, so swapped arguments compile silently. Their order also
// differs from the one in which WriteUserFile stores the values.
TLineInfo TLineInfo::CreateBreakpoint(int line, int action, int hitCount, int status, const QString &projectGUID,
                                      const QString &condition, const QString &logMessage)
{
    TLineInfo info;
    info.Kind = lkBreakpoint;
    info.Line = line;
    info.Action = action;
    info.HitCount = hitCount;
    info.Status = status;
    info.ProjectGUID = projectGUID;
    info.Condition = condition;
    info.LogMessage = logMessage;
    return info;
}

// ===========================================================================
// TIDEProjectGroup

TIDEProjectGroup::TIDEProjectGroup()
{
    // The current project is shared by the module, so creating a group takes it away from a group
    // that already exists.
    g_currentProject = nullptr;
}

TIDEProjectGroup::~TIDEProjectGroup()
{
    g_currentProject = nullptr;
    freeAll();
}

// The list is copied and emptied before the first delete, so nothing that runs during a destructor
// can reach a deleted project through m_projects. The flags and the file name are left alone;
// Reset sets those.
void TIDEProjectGroup::freeAll()
{
    const QList<TIDEProject *> projects = m_projects;
    m_projects.clear();
    for (TIDEProject *project : projects) {
        if (g_currentProject == project)
            g_currentProject = nullptr;
        delete project;
    }
    m_openedFiles.clear();
    m_unitInfos.clear();
}

void TIDEProjectGroup::Reset()
{
    g_currentProject = nullptr;
    freeAll();
    m_activeGUID.clear();
    m_opened = false;
    m_multiProject = false;
    m_groupModified = false;
    // The default name has no folder. WriteUserFile recognises a group that was never saved by
    // exactly that and writes nothing for it.
    m_fileName = QStringLiteral("ProjectGroup1") + GetProjectGroupExt(true);
    m_fileVersion = 1;
    m_newProjectCounter = 1;
}

// A group that is not opened has nothing to save. With a single project only that project's own
// mark counts, and m_groupModified is ignored, because there is no group file to write.
bool TIDEProjectGroup::IsModified() const
{
    if (!m_opened)
        return false;
    if (!m_multiProject)
        return m_projects.size() == 1 && m_projects.first()->Modified();
    if (m_groupModified)
        return true;
    for (const TIDEProject *project : m_projects)
        if (project->Modified())
            return true;
    return false;
}

bool TIDEProjectGroup::ContainsProjectFile(const QString &fileName) const
{
    // The same file however it is spelled (a link, "x/../x/"); another file
    // is another project, whatever the letter case of its name.
    const QString wanted = FileIdentity(fileName);
    for (const TIDEProject *project : m_projects)
        if (!project->FileName().isEmpty() && FileIdentity(project->FileName()) == wanted)
            return true;
    return false;
}

// Compares parsed values, so letter case does not matter. Text that is no GUID, such as the "0"
// used for "no project", parses to the null value and finds nothing, and so does a project still
// carrying NullGUID.
TIDEProject *TIDEProjectGroup::FindProject(const QString &guid) const
{
    const QUuid wanted = QUuid::fromString(guid);
    if (wanted.isNull())
        return nullptr;
    for (TIDEProject *project : m_projects)
        if (QUuid::fromString(project->GUID()) == wanted)
            return project;
    return nullptr;
}

// Takes ownership and makes the project the only active one. The second project turns the group
// into a multi-project one, and removing projects later does not turn it back. g_currentProject
// stays as it was until SelectProject moves it.
TIDEProject *TIDEProjectGroup::appendProject(std::unique_ptr<TIDEProject> project)
{
    project->SetGUID(freshGUID());
    m_activeGUID = project->GUID();
    project->SetActive(true);
    TIDEProject *added = project.release();
    m_projects.append(added);
    if (m_projects.size() > 1) {
        for (TIDEProject *other : m_projects)
            if (other != added)
                other->SetActive(false);
        m_multiProject = true;
    }
    if (m_multiProject)
        m_groupModified = true;
    return added;
}

// Does not let a standard exception out; the caller gets null and the reason goes to the log. The
// counter rises only after the project has joined the group.
TIDEProject *TIDEProjectGroup::AddNewProject()
{
    try {
        auto project = std::make_unique<TIDEProject>(this);
        project->Clear();
        TIDEProject *added = appendProject(std::move(project));
        ++m_newProjectCounter;
        return added;
    } catch (const std::exception &e) {
        logWarning(QStringLiteral("New project not added: %1").arg(QString::fromStdString(e.what())));
        return nullptr;
    }
}

// The project joins the group only after it has loaded completely, so a failure leaves the group
// as it was. Whether the file is already a member is not checked here; ContainsProjectFile answers
// that.
TIDEProject *TIDEProjectGroup::AddProjectFromFile(const QString &fileName, QString *reason)
{
    try {
        auto project = std::make_unique<TIDEProject>(this);
        project->Clear();
        project->LoadFromFile(fileName);
        // The directives depend on the device, which is known only after the load.
        project->SetCompilerDirectives(deviceCompilerDirectives(project->Device()));
        return appendProject(std::move(project));
    } catch (const std::exception &e) {
        if (reason)
            *reason = QString::fromStdString(e.what());
        logWarning(QStringLiteral("Project %1 not loaded: %2").arg(fileName, QString::fromStdString(e.what())));
        return nullptr;
    }
}

// An unknown GUID deactivates every project but leaves g_currentProject in place, and
// OnSelectionChange is called even then. RemoveProject uses this with "0" to announce that no
// project is left.
void TIDEProjectGroup::SelectProject(const QString &guid)
{
    for (TIDEProject *project : m_projects)
        project->SetActive(false);
    if (TIDEProject *project = FindProject(guid)) {
        project->SetActive(true);
        m_activeGUID = project->GUID();
        g_currentProject = project;
        project->CheckFileVersion();
        // The group file records the active project, so a mere change of selection counts as a
        // change of the group.
        m_groupModified = true;
    }
    if (OnSelectionChange)
        OnSelectionChange(nullptr);
}

void TIDEProjectGroup::RemoveProject(const QString &guid)
{
    TIDEProject *project = FindProject(guid);
    if (!project)
        return;
    const int index = int(m_projects.indexOf(project));
    const bool wasCurrent = g_currentProject == project;
    m_projects.removeAt(index);
    delete project;
    m_groupModified = true;
    if (!wasCurrent)
        return;
    g_currentProject = nullptr;
    // The neighbour before the removed project takes over: removing index 2 selects index 1.
    // Removing index 0 gives -1, which is raised to 0, the project that moved up.
    if (!m_projects.isEmpty())
        SelectProject(m_projects.at(std::max(index - 1, 0))->GUID());
    else
        SelectProject(QStringLiteral("0"));
}

// A group file that exists is overwritten without asking; otherwise the save dialog names one.
// False covers a missing dialog hook, a cancelled dialog and a failed save alike, so callers treat
// each of them as not saved.
bool TIDEProjectGroup::saveGroup(bool presetFileName)
{
    if (QFileInfo::exists(m_fileName))
        return saveOrTell(kSaveErrorCaption, [&] { SaveToFile(m_fileName); });
    const TSaveDialogHook &dialog = saveDialogHook();
    QString chosen;
    if (!dialog || !dialog(kGroupFilter, kGroupDefaultExt, presetFileName ? m_fileName : QString(), chosen) ||
        chosen.isEmpty())
        return false;
    if (!saveOrTell(kSaveErrorCaption, [&] { SaveToFile(chosen); }))
        return false;
    // The new name is taken over only after the save succeeded; a failure keeps the old one.
    m_fileName = chosen;
    m_groupModified = false;
    return true;
}

bool TIDEProjectGroup::SaveAll()
{
    bool saved = true;
    for (TIDEProject *project : m_projects)
        if (project->Modified())
            saved = saveProject(project) && saved;
    if (m_opened && m_multiProject && m_groupModified)
        saved = saveGroup(true) && saved;
    return saved;
}

bool TIDEProjectGroup::saveProject(TIDEProject *project)
{
    const QString fileName = project->FileName();
    // The links must be gathered before the save, while they are still links; the user is told of
    // them only once the save has succeeded.
    const auto links = linksAmong({fileName, changeFileExt(fileName, QStringLiteral(".cfg"))});
    if (!saveOrTell(kSaveErrorCaption, [&] { project->SaveToFile(fileName); }))
        return false;
    tellReplacedLinks(links);
    return true;
}

namespace {

PromptAnswer askSave(const QString &what, const QString &fileName)
{
    const QString text = what + u'"' + displayName(fileName) + u'"' +
                         QStringLiteral(" has been changed. Do you want to save changes ?");
    return ask(PromptKind::Confirmation, QStringLiteral("Confirmation"), text, PromptButtons::YesNoCancel);
}

} // namespace

// True means that the caller may go on. Answering No keeps the project's mark and moves to the
// next one. Projects already saved stay saved when a later question is cancelled.
bool TIDEProjectGroup::QuerySaveAll()
{
    for (TIDEProject *project : m_projects) {
        if (!project->Modified())
            continue;
        switch (askSave(QStringLiteral("Project "), project->FileName())) {
        case PromptAnswer::Yes:
            // A project that could not be saved stops the close (the user was told).
            if (!saveProject(project))
                return false;
            break;
        case PromptAnswer::Cancel:
            return false;
        default:
            break;
        }
    }
    if (m_opened && m_multiProject && m_groupModified) {
        switch (askSave(QStringLiteral("Project Group "), m_fileName)) {
        case PromptAnswer::Cancel:
            return false;
        case PromptAnswer::No:
            return true;
        // Unlike for a project, the remaining answer here means save. If the user then leaves the
        // save dialog without a name, saveGroup gives false and the close stops.
        default:
            return saveGroup(false);
        }
    }
    return true;
}

bool TIDEProjectGroup::QuerySaveProject(const QString &guid)
{
    TIDEProject *project = FindProject(guid);
    // An unknown GUID has nothing to lose, so the caller may go on.
    if (!project || !project->Modified())
        return true;
    switch (askSave(QStringLiteral("Project "), project->FileName())) {
    case PromptAnswer::Yes:
        return saveProject(project);
    case PromptAnswer::Cancel:
        return false;
    default:
        return true;
    }
}

TPascalUnitInfos *TIDEProjectGroup::FindUnitInfos(const QString &fileName) const
{
    // The names are compared as text, so the same file spelled in another way counts as a
    // different one.
    for (const auto &infos : m_unitInfos)
        if (infos->FileName == fileName)
            return infos.get();
    return nullptr;
}

// Creates the record on first use, so the result is not null. The records are held by pointer and
// keep their address when the list grows; the result is valid until freeAll empties the list.
TPascalUnitInfos *TIDEProjectGroup::GetUnitInfos(const QString &fileName)
{
    if (TPascalUnitInfos *infos = FindUnitInfos(fileName))
        return infos;
    m_unitInfos.push_back(std::make_unique<TPascalUnitInfos>());
    m_unitInfos.back()->FileName = fileName;
    return m_unitInfos.back().get();
}

// Does not look for duplicates. Without a current project the file is filed under "0", which
// FindProject resolves to none.
void TIDEProjectGroup::AddOpenedFile(const QString &fileName)
{
    TOpenedFile file;
    file.ProjectGUID = (!m_projects.isEmpty() && g_currentProject) ? g_currentProject->GUID() : QStringLiteral("0");
    file.FileName = fileName;
    m_openedFiles.append(file);
}

void TIDEProjectGroup::ReopenFiles()
{
    IProjectDocuments *documents = g_documents;
    if (!documents)
        return;
    // Works on a copy, because opening a document may lead back to AddOpenedFile and change the
    // list during the loop.
    const QList<TOpenedFile> files = m_openedFiles;
    for (const TOpenedFile &file : files) {
        if (!fileExists(file.FileName))
            continue;
        // The comparison is in upper case, so "main.Pas" opens as a source file. A file with an
        // extension not named below is passed over without a message.
        const QString ext = extractFileExt(file.FileName).toUpper();
        if (ext == QLatin1String(".PAS") || ext == QLatin1String(".PP") || ext == QLatin1String(".TPS") ||
            ext == QLatin1String(".INC"))
            documents->OpenSourceFile(file.FileName);
        else if (ext == QLatin1String(".SYSINIT"))
            documents->OpenSysInitFile(file.FileName);
        else if (ext == QLatin1String(".LD"))
            documents->OpenLinkerScript(file.FileName);
    }
}

// A multi-project group keeps one per-user file beside the group file; a single project keeps its
// own beside the project file. With neither the name is empty, and both loading and writing then
// do nothing.
QString TIDEProjectGroup::GetUserFileName() const
{
    if (m_multiProject)
        return changeFileExt(m_fileName, GetUserExt(true));
    if (g_currentProject)
        return changeFileExt(g_currentProject->FileName(), GetUserExt(true));
    return QString();
}

// True also covers the case in which there was nothing to write.
bool TIDEProjectGroup::SaveUserFile()
{
    const QString error = WriteUserFile();
    if (error.isEmpty())
        return true;
    showError(QStringLiteral("Error"), error);
    return false;
}

// Returns the error text instead of showing it, and empty text on success.
QString TIDEProjectGroup::WriteUserFile()
{
    const QString fileName = GetUserFileName();
    // A project without a file name yields a bare extension, which has no separator, so this one
    // test catches it as well as an unsaved group.
    if (fileName.isEmpty() || lastSeparator(fileName) < 0)
        return QString(); // no per-user file for a group or project never saved
    const QString folder = extractFilePath(fileName);

    TXMLParser doc;
    TXMLItem *root = doc.GetRoot();
    root->SetName(QStringLiteral("USER_CONFIG"));
    SetXMLParam(QStringLiteral("Version"), QStringLiteral("1"), root);
    TXMLItem *opened = AddXMLItem(QStringLiteral("OPENED_FILES"), root);
    // Paths are stored relative to the folder of the per-user file, so they still hold when the
    // whole tree is moved. The project GUIDs are not stored, because each load hands out new ones.
    for (int i = 0; i < m_openedFiles.size(); ++i)
        AddXMLTextItem(numbered("Item", i), relativeTo(folder, m_openedFiles.at(i).FileName), opened);
    TXMLItem *units = AddXMLItem(QStringLiteral("UNIT_INFORMATIONS"), root);
    for (const auto &infos : m_unitInfos) {
        TXMLItem *unit = AddXMLItem(QStringLiteral("UNIT"), units);
        AddXMLTextItem(QStringLiteral("File"), relativeTo(folder, infos->FileName), unit);
        AddXMLTextItem(QStringLiteral("TopLine"), QString::number(infos->TopLine), unit);
        AddXMLTextItem(QStringLiteral("CaretX"), QString::number(infos->CaretX), unit);
        AddXMLTextItem(QStringLiteral("CaretY"), QString::number(infos->CaretY), unit);
        // Created at the first entry of their kind, so a unit without breakpoints gets no empty
        // element.
        TXMLItem *breakpoints = nullptr;
        TXMLItem *bookmarks = nullptr;
        int breakpointCount = 0;
        int bookmarkCount = 0;
        // Both kinds share one list but are numbered apart: a bookmark, a breakpoint and a
        // bookmark become Item0 and Item1 under Bookmarks and Item0 under Breakpoints.
        for (const TLineInfo &info : infos->LineInfos) {
            if (info.Kind == TLineInfo::lkBreakpoint) {
                if (!breakpoints)
                    breakpoints = AddXMLItem(QStringLiteral("Breakpoints"), unit);
                TXMLItem *item = AddXMLItem(numbered("Item", breakpointCount++), breakpoints);
                AddXMLTextItem(QStringLiteral("Status"), QString::number(info.Status), item);
                AddXMLTextItem(QStringLiteral("Line"), QString::number(info.Line), item);
                AddXMLTextItem(QStringLiteral("Condition"), info.Condition, item);
                AddXMLTextItem(QStringLiteral("HitCount"), QString::number(info.HitCount), item);
                AddXMLTextItem(QStringLiteral("Action"), QString::number(info.Action), item);
                AddXMLTextItem(QStringLiteral("LogMessage"), info.LogMessage, item);
            } else {
                if (!bookmarks)
                    bookmarks = AddXMLItem(QStringLiteral("Bookmarks"), unit);
                TXMLItem *item = AddXMLItem(numbered("Item", bookmarkCount++), bookmarks);
                AddXMLTextItem(QStringLiteral("Line"), QString::number(info.Line), item);
                AddXMLTextItem(QStringLiteral("Comment"), info.Comment, item);
            }
        }
        // LoadUserFile goes by the number of child items and does not read this value.
        SetXMLParam(QStringLiteral("Count"), QString::number(breakpointCount), breakpoints);
        SetXMLParam(QStringLiteral("Count"), QString::number(bookmarkCount), bookmarks);
    }
    try {
        doc.SaveToFile(fileName);
    } catch (const EVelmoraException &e) {
        return e.message();
    }
    return QString();
}

// Must run after the group or project is loaded, since the file name and the GUID come from there.
// It appends to the lists without emptying them. The returned text is set only when the file as a
// whole could not be used.
QString TIDEProjectGroup::LoadUserFile()
{
    const QString fileName = GetUserFileName();
    const QFileInfo info(slashes(fileName));
    // A link whose target is gone does not count as existing; the second test sends it on to the
    // load instead of passing it over in silence.
    if (fileName.isEmpty() || (!info.exists() && !info.isSymLink()))
        return QString();
    const QString folder = extractFilePath(fileName);
    const QString guid = g_currentProject ? g_currentProject->GUID() : QStringLiteral("0");
    // A missing or malformed number takes its default; the rest is still read.
    const auto readInteger = [](TXMLItem *parent, const char *name, int def) {
        return StrToIntDef(ReadXMLText(parent, QLatin1String(name), QString()).trimmed(), def);
    };
    TXMLParser doc;
    try {
        doc.LoadFromFile(fileName, platform::ProjectFileRead);
        if (doc.GetRoot()->Name().compare(QLatin1String("USER_CONFIG"), Qt::CaseInsensitive) != 0)
            throw EXMLParseError(QStringLiteral("%1 is not a per-user file").arg(fileName));
    } catch (const EVelmoraException &e) {
        // Nothing of it is taken; it is set aside, so that the next save
        // writes a whole one and what it held can still be seen.
        QString text = e.message() + QStringLiteral(". ");
        try {
            text += QStringLiteral("The damaged file is kept as \"%1\".").arg(KeepDamagedFile(fileName));
        } catch (const EFileError &kept) {
            // If the damaged file cannot be set aside, the reason for that joins the message, and
            // the caller still gets both.
            text += kept.message() + u'.';
        }
        logWarning(text);
        return text;
    }
    try {
        TXMLItem *root = doc.GetRoot();
        if (TXMLItem *opened = FindXMLItem(root, QStringLiteral("OPENED_FILES"))) {
            const int count = opened->Count();
            const auto items = NumberedChildren(opened, QStringLiteral("Item"), 0, count);
            for (int i = 0; i < count; ++i) {
                const TXMLItem *item = items.value(i);
                const QString text = item ? item->Text() : QString();
                const QString path = text.isEmpty() ? QString() : CombinePath(text, folder);
                if (fileExists(path))
                    m_openedFiles.append(TOpenedFile{guid, path});
            }
        }
        TXMLItem *units = FindXMLItem(root, QStringLiteral("UNIT_INFORMATIONS"));
        // The UNIT elements all bear the same name, so they are taken by position and not by
        // number.
        for (int u = 0; units && u < units->Count(); ++u) {
            TXMLItem *unit = units->GetItem(u);
            const QString text = ReadXMLText(unit, QStringLiteral("File"), QString());
            if (text.isEmpty())
                continue;
            const QString path = CombinePath(text, folder);
            if (!fileExists(path))
                continue;
            m_unitInfos.push_back(std::make_unique<TPascalUnitInfos>());
            TPascalUnitInfos *infos = m_unitInfos.back().get();
            infos->FileName = path;
            // The fallback is the value the new record was built with, so a missing number leaves
            // it unchanged.
            infos->TopLine = readInteger(unit, "TopLine", infos->TopLine);
            infos->CaretX = readInteger(unit, "CaretX", infos->CaretX);
            infos->CaretY = readInteger(unit, "CaretY", infos->CaretY);

            TXMLItem *bookmarks = FindXMLItem(unit, QStringLiteral("Bookmarks"));
            const int bookmarkCount = bookmarks ? bookmarks->Count() : 0;
            const auto bookmarkItems = NumberedChildren(bookmarks, QStringLiteral("Item"), 0, bookmarkCount);
            for (int i = 0; i < bookmarkCount; ++i) {
                TXMLItem *item = bookmarkItems.value(i);
                if (!item)
                    continue;
                // A missing or unreadable line becomes -1 and falls to the same test as a line of
                // 0.
                const int line = readInteger(item, "Line", -1);
                if (line < 1)
                    continue;
                infos->LineInfos.append(
                    TLineInfo::CreateBookmark(line, guid, ReadXMLText(item, QStringLiteral("Comment"), QString())));
            }
            TXMLItem *breakpoints = FindXMLItem(unit, QStringLiteral("Breakpoints"));
            const int breakpointCount = breakpoints ? breakpoints->Count() : 0;
            const auto breakpointItems = NumberedChildren(breakpoints, QStringLiteral("Item"), 0, breakpointCount);
            for (int i = 0; i < breakpointCount; ++i) {
                TXMLItem *item = breakpointItems.value(i);
                if (!item)
                    continue;
                const int line = readInteger(item, "Line", -1);
                const int action = readInteger(item, "Action", 1);
                const int hitCount = readInteger(item, "HitCount", 0);
                const int status = readInteger(item, "Status", 0);
                if (line < 1)
                    continue;
                infos->LineInfos.append(TLineInfo::CreateBreakpoint(
                    line, action, hitCount, status, guid,
                    oneLine(ReadXMLText(item, QStringLiteral("Condition"), QString())),
                    ReadXMLText(item, QStringLiteral("LogMessage"), QString())));
            }
        }
    } catch (const std::exception &e) {
        // What was read before the error is kept, and the result stays empty: the fault is logged
        // but not reported to the caller.
        logWarning(QStringLiteral("%1: %2").arg(fileName, QString::fromStdString(e.what())));
    }
    return QString();
}

// Throws when the file is no readable group and returns false when the user gives up over a
// member. Projects are added to those already present, so the group should be empty beforehand.
// m_opened and m_multiProject are not set here.
bool TIDEProjectGroup::LoadFromFile(const QString &fileName)
{
    m_fileName = fileName;
    TXMLParser doc;
    doc.LoadFromFile(fileName, platform::ProjectFileRead);
    TXMLItem *root = doc.GetRoot();
    // Anything else (a text, another program's file) is no group.
    if (root->Name().compare(QLatin1String("PROJECTGROUP_FILE"), Qt::CaseInsensitive) != 0)
        throw EXMLParseError(QStringLiteral("%1 is not a project group file").arg(fileName));
    m_fileVersion = ReadXMLParamInteger(root, QStringLiteral("Version"), 1);
    const QString currentName = ReadXMLString(root, QStringLiteral("CURRENT_PROJECT"), QStringLiteral("Name"), QString());
    int currentIndex = 0;
    readNamingFile(fileName, [&] {
        currentIndex = ReadXMLInteger(root, QStringLiteral("CURRENT_PROJECT"), QStringLiteral("Index"), 0);
    });
    const QString folder = extractFilePath(fileName);
    const QString groupName = displayName(fileName);
    bool haveCurrent = false;

    TXMLItem *projects = FindXMLItem(root, QStringLiteral("PROJECTS"));
    const int projectCount = projects ? projects->Count() : 0;
    const auto projectItems = NumberedChildren(projects, QStringLiteral("Project"), 0, projectCount);
    for (int i = 0; i < projectCount; ++i) {
        const TXMLItem *item = projectItems.value(i);
        const QString text = item ? item->Text() : QString();
        const QString path = text.isEmpty() ? QString() : CombinePath(text, folder);
        // A number without an element gives an empty path, so it is reported as a missing project
        // like a file that is gone.
        if (fileExists(path)) {
            try {
                auto project = std::make_unique<TIDEProject>(this);
                project->Clear();
                project->LoadFromFile(path);
                project->SetCompilerDirectives(deviceCompilerDirectives(project->Device()));
                project->SetGUID(freshGUID());
                // Every member starts as its file says, not only the one
                // selected: the marks its loading raised go (a file of
                // another version stays modified).
                project->CheckFileVersion();
                TIDEProject *added = project.release();
                m_projects.append(added);
                // Name and index must both match, and i counts the file's entries, not those
                // loaded. If Project0 is missing, Project1 still matches index 1, although it ends
                // up first in m_projects.
                if (added->GetProjectFileName() == currentName && i == currentIndex) {
                    m_activeGUID = added->GUID();
                    added->SetActive(true);
                    g_currentProject = added;
                    haveCurrent = true;
                }
            } catch (const std::exception &e) {
                logWarning(QStringLiteral("Project %1 not loaded: %2").arg(path, QString::fromStdString(e.what())));
                const QString text = QStringLiteral("Error while loading project \"") + displayName(path) +
                                     QStringLiteral("\" in the group \"") + groupName +
                                     QStringLiteral("\". Do you want to continue ?") + QStringLiteral("\n\n") +
                                     QString::fromStdString(e.what());
                if (ask(PromptKind::Error, QStringLiteral("Error"), text, PromptButtons::YesNo) != PromptAnswer::Yes) {
                    // Giving up also discards the members loaded so far, so no half-filled group
                    // remains.
                    Reset();
                    return false;
                }
            }
        } else {
            const QString text = QStringLiteral("Project \"") + displayName(path) +
                                 QStringLiteral("\" is missing from the group. Do you want to continue ?");
            if (ask(PromptKind::Information, QStringLiteral("Information"), text, PromptButtons::YesNo) !=
                PromptAnswer::Yes) {
                Reset();
                return false;
            }
        }
    }
    // The stored choice can fail to match, for example when its file is missing. The last loaded
    // project then becomes current, so a group with members always leaves here with one selected.
    if (!haveCurrent && !m_projects.isEmpty()) {
        TIDEProject *last = m_projects.last();
        m_activeGUID = last->GUID();
        last->SetActive(true);
        g_currentProject = last;
    }
    return true;
}

void TIDEProjectGroup::SaveToFile(const QString &fileName)
{
    TXMLParser doc;
    TXMLItem *root = doc.GetRoot();
    root->SetName(QStringLiteral("PROJECTGROUP_FILE"));
    SetXMLParam(QStringLiteral("Version"), QStringLiteral("1"), root);
    TXMLItem *current = AddXMLItem(QStringLiteral("CURRENT_PROJECT"), root);
    // Stores the name together with the position, the pair LoadFromFile compares. With no active
    // project both are absent.
    for (int i = 0; i < m_projects.size(); ++i) {
        if (m_projects.at(i)->Active()) {
            SetXMLParam(QStringLiteral("Name"), m_projects.at(i)->GetProjectFileName(), current);
            SetXMLParam(QStringLiteral("Index"), QString::number(i), current);
            break;
        }
    }
    TXMLItem *projects = AddXMLItem(QStringLiteral("PROJECTS"), root);
    // The folder is that of the target, not of m_fileName, so saving the group elsewhere
    // recomputes each path. A group in "/w/grp/" refers to "/w/app/p.x" as "../app/p.x".
    const QString folder = extractFilePath(fileName);
    for (int i = 0; i < m_projects.size(); ++i)
        AddXMLTextItem(numbered("Project", i), relativeTo(folder, m_projects.at(i)->FileName()), projects);
    doc.SaveToFile(fileName);
    m_groupModified = false;
}

// A current project decides alone, even if it was never saved and the result is empty. Only
// without one does the wizard folder count, provided it still exists, and after that the home
// folder.
QString FileDialogFolder()
{
    if (const TIDEProject *project = CurrentProject())
        return project->GetProjectDir();
    if (const TSettings *settings = IDESettings(); settings && !settings->WizardPath.isEmpty() &&
                                                   QFileInfo(settings->WizardPath).isDir())
        return settings->WizardPath;
    return QDir::homePath();
}

} // namespace velmora::core
