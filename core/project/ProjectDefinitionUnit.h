#pragma once

// The project model: one project (TIDEProject, its ".kvproj" file and the
// device side stored beside it as ".cfg"), the group of open projects
// (TIDEProjectGroup, its ".kvprojgrp" file) and the per-user state restored
// when projects are reopened (the ".user" file).

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace velmora::core {

class TIDEProject;
class TIDEProjectGroup;
class TXMLItem;

// ---------------------------------------------------------------------------
// Sections and used libraries, kept with the project so that a save writes
// them whether or not a window shows them.

// One entry of a section: a file (node kind 8), a file that did not exist
// when the project was loaded (kind 9), or a web link (kind 8 with Link set
// and Extension ".html").
struct TProjectSectionEntry {
    enum : int { nkFile = 8, nkMissingFile = 9 };
    int NodeKind = nkFile;
    QString FileName;
    QString Link;
    QString Extension; // with its dot
    bool operator==(const TProjectSectionEntry &o) const
    {
        return NodeKind == o.NodeKind && FileName == o.FileName && Link == o.Link && Extension == o.Extension;
    }
};

struct TProjectSection {
    QString Name;
    QList<TProjectSectionEntry> Entries;
    bool operator==(const TProjectSection &o) const { return Name == o.Name && Entries == o.Entries; }
};

// A library the project uses, as the configuration file lists it.
struct TProjectLibrary {
    QString UnitName;
    QString MacroValues;
    QString SelClocks;
    // The entry carried more than its name, so MacroValues replaces the
    // library's own macro values even when empty.
    bool HasMacroValues = false;
    bool operator==(const TProjectLibrary &o) const
    {
        return UnitName == o.UnitName && MacroValues == o.MacroValues && SelClocks == o.SelClocks &&
               HasMacroValues == o.HasMacroValues;
    }
};

// ---------------------------------------------------------------------------
// The device side of a project (start-up configuration, ".cfg" file). The
// tool chain library provides the implementation and registers a factory;
// without one a project reads and writes its ".kvproj" file alone.

class TProjectPlatformBase
{
public:
    virtual ~TProjectPlatformBase() = default;
    virtual void SelectDevice(const QString &device) = 0;
    // Both are given the ".cfg" file beside the project file.
    virtual void LoadConfigFile(const QString &fileName) = 0;
    virtual void SaveConfigFile(const QString &fileName) = 0;
    // The contents SaveConfigFile writes: the project's save replaces the
    // project file and the configuration file together, both or neither.
    virtual QByteArray ConfigFileBytes() const = 0;
    // 0 no linker script, 1 automatic, 2 manual.
    virtual int GetLinkMode() const { return 0; }
    // Why the configuration file the last LoadConfigFile was given could not
    // be read, naming the file; '' when it was read or there is none. While
    // it is set the file is left as it is: the project's save does not
    // replace it, and a build waits for UseDefaultConfiguration().
    virtual QString ConfigFileFault() const { return QString(); }
    // The user takes the defaults instead: the damaged file is renamed
    // beside itself (".damaged" added), the fault cleared and the values
    // the project has written in its place. Raises EFileError when either
    // fails.
    virtual void UseDefaultConfiguration() {}

    // Set by the owning project: every change of the configuration marks
    // the project modified.
    std::function<void()> OnChange;

protected:
    void Changed()
    {
        if (OnChange)
            OnChange();
    }
};

// Appends the "LIBRARIES" element of the configuration file: one "LIB_<n>"
// per library with "Name", then "MacroValues" and "SelClocks" when not empty.
void WriteProjectLibraries(TXMLItem *parent, const QList<TProjectLibrary> &libraries);

using TProjectPlatformFactory = std::function<std::unique_ptr<TProjectPlatformBase>(TIDEProject *project)>;
// Installs the factory used by every project created afterwards (an empty
// function removes it).
void setProjectPlatformFactory(TProjectPlatformFactory factory);

// The device definitions, reached through hooks the tool chain installs.
// The compiler defines of a device as a comma list ('' without a hook).
using TDeviceCompilerDirectivesHook = std::function<QString(const QString &device)>;
void setDeviceCompilerDirectivesHook(TDeviceCompilerDirectivesHook hook);
QString deviceCompilerDirectives(const QString &device);
// Whether the library index lists a library for a device (every library
// counts without a hook).
using TDeviceLibraryHook = std::function<bool(const QString &device, const QString &unitName)>;
void setDeviceLibraryHook(TDeviceLibraryHook hook);

// ---------------------------------------------------------------------------

class TIDEProject
{
public:
    static const QString NullGUID;

    explicit TIDEProject(TIDEProjectGroup *group = nullptr);
    ~TIDEProject();
    TIDEProject(const TIDEProject &) = delete;
    TIDEProject &operator=(const TIDEProject &) = delete;

    bool Activated() const { return m_activated; }
    TIDEProjectGroup *Group() const { return m_group; }
    const QString &GUID() const { return m_guid; }
    void SetGUID(const QString &guid) { m_guid = guid; }
    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    const QString &CompilerDirectives() const { return m_compilerDirectives; }
    bool Active() const { return m_active; }
    const QString &FileName() const { return m_fileName; }
    int FileVersion() const { return m_fileVersion; }
    const QString &Device() const { return m_device; }
    bool UseVersion() const { return m_useVersion; }
    bool AutoIncrementBuild() const { return m_autoIncrementBuild; }
    const QString &MajorVersion() const { return m_majorVersion; }
    const QString &MinorVersion() const { return m_minorVersion; }
    const QString &ReleaseVersion() const { return m_releaseVersion; }
    const QString &BuildNumber() const { return m_buildNumber; }
    bool ManualSysInit() const { return m_manualSysInit; }
    const QString &AppOutputDir() const { return m_appOutputDir; }
    const QString &UnitsOutputDir() const { return m_unitsOutputDir; }
    const QStringList &SearchPaths() const { return m_searchPaths; }
    // The device side; nullptr when no platform factory is installed.
    TProjectPlatformBase *Platform() const { return m_platform.get(); }

    // These mark the project modified when the value changes.
    void SetDevice(const QString &value);
    void SetUseVersion(bool value);
    void SetAutoIncrementBuild(bool value);
    void SetMajorVersion(const QString &value);
    void SetMinorVersion(const QString &value);
    void SetReleaseVersion(const QString &value);
    void SetBuildNumber(const QString &value);
    void SetManualSysInit(bool value);
    void SetAppOutputDir(const QString &value);
    void SetUnitsOutputDir(const QString &value);
    void SetSearchPaths(const QStringList &paths);
    void AddSearchPath(const QString &path);
    // These never do.
    void SetFileName(const QString &value) { m_fileName = value; }
    void SetCompilerDirectives(const QString &value) { m_compilerDirectives = value; }
    void SetActive(bool value) { m_active = value; }

    // The project's sections in display order; the project manager edits
    // them and marks the project modified itself.
    const QList<TProjectSection> &Sections() const { return m_sections; }
    void SetSections(const QList<TProjectSection> &sections) { m_sections = sections; }
    // The libraries the project uses, as written to the configuration file.
    const QList<TProjectLibrary> &UsedLibraries() const { return m_usedLibraries; }
    void SetUsedLibraries(const QList<TProjectLibrary> &libraries) { m_usedLibraries = libraries; }

    // Derived names, each '' while the project has no file name.
    QString GetProjectDir() const;       // folder with a trailing separator
    QString GetProjectFileName() const;  // without folder
    QString GetProgramFile() const;      // the ".tps" program source
    QString GetProgramFileName() const;  // the same without folder

    void Clear();
    // Sets Modified, but only while the group is opened.
    void MarkModified();
    // On the first call only: Modified := the file version is not 1 (what
    // loading marked goes).
    void CheckFileVersion();

    // Writes the project file and the configuration file, both or neither
    // (EFileError naming the file that failed); clears Modified. A failure
    // leaves the old files and Modified as they were.
    void SaveToFile(const QString &fileName);
    // Reads the project file (sections included), then the configuration
    // file and the libraries it lists.
    void LoadFromFile(const QString &fileName);
    // Reads the used libraries again from the configuration file beside the
    // given file, keeping those the library index lists for the device.
    void LoadUsedLibraries(const QString &fileName);

private:
    void setText(QString &field, const QString &value);
    void setFlag(bool &field, bool value);
    void readSections(TXMLItem *root);
    void writeSections(TXMLItem *root) const;

    bool m_activated = false;
    TIDEProjectGroup *m_group = nullptr;
    QString m_guid;
    bool m_modified = false;
    QString m_compilerDirectives;
    bool m_active = false;
    QString m_fileName;
    int m_fileVersion = 1;
    QString m_device;
    bool m_useVersion = false;
    bool m_autoIncrementBuild = false;
    QString m_majorVersion;
    QString m_minorVersion;
    QString m_releaseVersion;
    QString m_buildNumber;
    bool m_manualSysInit = false;
    QString m_appOutputDir;
    QString m_unitsOutputDir;
    QStringList m_searchPaths;
    std::unique_ptr<TProjectPlatformBase> m_platform;
    QList<TProjectSection> m_sections;
    QList<TProjectLibrary> m_usedLibraries;
};

// ---------------------------------------------------------------------------
// Per-user state.

// A bookmark or breakpoint of one source line.
struct TLineInfo {
    enum : quint8 { lkBreakpoint = 0, lkBookmark = 1 };
    QString ProjectGUID;
    quint8 Kind = lkBreakpoint;
    int Line = 0;
    QString Comment;    // bookmarks
    QString Condition;  // the rest for breakpoints
    int Action = 1;
    QString LogMessage;
    int HitCount = 0;
    int Status = 0;

    static TLineInfo CreateBookmark(int line, const QString &projectGUID, const QString &comment);
    static TLineInfo CreateBreakpoint(int line, int action, int hitCount, int status, const QString &projectGUID,
                                      const QString &condition, const QString &logMessage);
};

struct TOpenedFile {
    QString ProjectGUID; // "0" when no project was open
    QString FileName;    // full path
};

struct TPascalUnitInfos {
    QString FileName; // full path, matched case-sensitively
    int TopLine = 1;
    int CaretX = 1;
    int CaretY = 1;
    QList<TLineInfo> LineInfos;
};

// What ReopenFiles needs of the document manager.
class IProjectDocuments
{
public:
    virtual ~IProjectDocuments() = default;
    virtual void OpenSourceFile(const QString &fileName) = 0;
    virtual void OpenSysInitFile(const QString &fileName) = 0;
    virtual void OpenLinkerScript(const QString &fileName) = 0;
    // What the project manager opens from its sections (each does nothing
    // in a document manager that has no such view).
    virtual void OpenIncludeSource(const QString &fileName) { (void)fileName; }
    virtual void OpenImageFile(const QString &fileName) { (void)fileName; }
    // A local file or a web address.
    virtual void OpenWebAddress(const QString &address) { (void)address; }
    virtual void OpenTextDocument(const QString &fileName, bool rich) { (void)fileName, (void)rich; }
    virtual void OpenInSourceViewer(const QString &fileName) { (void)fileName; }
    // The desktop's own viewer (documents such as ".pdf").
    virtual void OpenWithShell(const QString &fileName) { (void)fileName; }
};
// The document manager in force (nullptr while there is none).
IProjectDocuments *projectDocuments();
void setProjectDocuments(IProjectDocuments *documents);

// Asks for the file name of a group being saved; returns false when the user
// cancels. The shell installs one that shows a save dialog.
using TSaveDialogHook = std::function<bool(const QString &filter, const QString &defaultExt,
                                           const QString &initialFileName, QString &chosen)>;
void setProjectGroupSaveDialog(TSaveDialogHook hook);

class TIDEProjectGroup
{
public:
    TIDEProjectGroup();
    ~TIDEProjectGroup();
    TIDEProjectGroup(const TIDEProjectGroup &) = delete;
    TIDEProjectGroup &operator=(const TIDEProjectGroup &) = delete;

    const QString &ActiveGUID() const { return m_activeGUID; }
    bool Opened() const { return m_opened; }
    bool MultiProject() const { return m_multiProject; }
    void SetMultiProject(bool value) { m_multiProject = value; }
    bool GroupModified() const { return m_groupModified; }
    void SetGroupModified(bool value) { m_groupModified = value; }
    int FileVersion() const { return m_fileVersion; }
    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &fileName) { m_fileName = fileName; }
    // The number of the next new project's default name ("Project1", ...):
    // 1 after Reset, raised by each AddNewProject.
    int NewProjectCounter() const { return m_newProjectCounter; }

    const QList<TIDEProject *> &Projects() const { return m_projects; }
    int ProjectCount() const { return int(m_projects.size()); }
    const QList<TOpenedFile> &OpenedFiles() const { return m_openedFiles; }
    void ClearOpenedFiles() { m_openedFiles.clear(); }
    int UnitInfosCount() const { return int(m_unitInfos.size()); }
    TPascalUnitInfos *UnitInfos(int index) const { return m_unitInfos.at(size_t(index)).get(); }

    // Called with a null sender after every SelectProject.
    std::function<void(void *sender)> OnSelectionChange;

    void Reset();
    void MarkOpened() { m_opened = true; }
    bool IsModified() const;
    bool ContainsProjectFile(const QString &fileName) const;
    TIDEProject *FindProject(const QString &guid) const;
    TIDEProject *AddNewProject();
    // nullptr when the project does not load; `reason` then says why.
    TIDEProject *AddProjectFromFile(const QString &fileName, QString *reason = nullptr);
    void SelectProject(const QString &guid);
    void RemoveProject(const QString &guid);

    // The saves and the save questions tell the user when a file cannot be
    // written and then return false (a close stops there).
    bool SaveAll();
    bool QuerySaveAll();
    bool QuerySaveProject(const QString &guid);

    TPascalUnitInfos *GetUnitInfos(const QString &fileName);
    TPascalUnitInfos *FindUnitInfos(const QString &fileName) const;
    void AddOpenedFile(const QString &fileName);
    void ReopenFiles();

    // The ".user" file of the group or of the current project; '' when
    // there is neither a multi-project group nor a current project.
    QString GetUserFileName() const;
    // Reads the per-user file. One that does not read (cut short, junk, no
    // regular file) is set aside as "<name>.user.damaged" and nothing of it
    // is taken; the text naming the file and the reason is given back ('' when
    // it read, or there is none).
    QString LoadUserFile();
    // Returns false and reports the error when the file cannot be written.
    bool SaveUserFile();
    // The same without the box: empty on success, else why (naming the file).
    QString WriteUserFile();

    // Returns false when the user stops loading.
    bool LoadFromFile(const QString &fileName);
    void SaveToFile(const QString &fileName);

private:
    TIDEProject *appendProject(std::unique_ptr<TIDEProject> project);
    void freeAll();
    bool saveGroup(bool presetFileName);
    static bool saveProject(TIDEProject *project);

    QString m_activeGUID;
    bool m_opened = false;
    bool m_multiProject = false;
    bool m_groupModified = false;
    int m_fileVersion = 1;
    QString m_fileName;
    int m_newProjectCounter = 1;
    QList<TIDEProject *> m_projects;
    QList<TOpenedFile> m_openedFiles;
    std::vector<std::unique_ptr<TPascalUnitInfos>> m_unitInfos;
};

// The program's one project group and the active project (nullptr when
// none). The group sets CurrentProject as projects are selected and removed.
TIDEProjectGroup *ProjectGroup();
void setProjectGroup(TIDEProjectGroup *group);
TIDEProject *CurrentProject();
// The folder a file dialog starts in: the current project's, else the
// folder the new-project wizard offers, else the home folder.
QString FileDialogFolder();
void setCurrentProject(TIDEProject *project);

} // namespace velmora::core
