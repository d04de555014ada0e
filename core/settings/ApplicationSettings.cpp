/*
 * Keeps the program's settings in a set of XML files: general, compiler, debugger, recent projects
 * and print. A load parses its file through TSettingsReader::load and then asks the reader for one
 * value after another, each with a default, so a missing file, section or value still gives a
 * usable setting. A save builds a whole new document and writes it over the file, so the element
 * names in each load and save pair must agree. Bad values go to the log and to the reader's fault
 * list if it has one; a damaged file can also reach a handler the program installs.
 */
#include "core/settings/ApplicationSettings.h"

#include "core/base/AtomicSave.h"
#include "core/base/Log.h"
#include "core/data/TovalekUtils.h"
#include "platform/InstallPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <utility>

namespace velmora::core {

namespace {

// The attribute that holds a setting's value in its element. AddSettingsValue writes it and the
// reader's value methods look it up; warn() leaves it out of the reported path.
const QString kValue = QStringLiteral("Value");

// Blank includes text made only of white space, not just the empty string.
bool isBlankText(const QString &s)
{
    return s.trimmed().isEmpty();
}

// Turns a bare settings file name into its full path. Loads and saves both go through here, so a
// pair cannot end up with different places.
QString fileIn(const char *name)
{
    return platform::programPath(QLatin1String(name));
}

// "GROUP/SUB/Key" for the log: the element's names below the root.
QString elementPath(const TXMLItem *element)
{
    // The walk goes upwards and prepends, so the names come out from the outside in. It stops at
    // the element that has no parent, which drops the root's own name: CommentStyle inside IDE
    // gives "IDE/CommentStyle". A null element gives an empty path.
    QStringList names;
    for (const TXMLItem *e = element; e && e->Parent(); e = e->Parent())
        names.prepend(e->Name());
    return names.join(QLatin1Char('/'));
}

// Shared body of the typed reads. A missing element and a missing or empty attribute are normal
// and give the default silently; only text that is there but does not convert is reported. The
// converter has to signal bad text with EConvertError, as any other exception passes through to
// the caller.
template <typename T, typename Convert>
T readConverted(const TSettingsReader &reader, const TXMLItem *element, const QString &attribute,
                T def, Convert convert)
{
    if (!element)
        return def;
    const QString text = element->paramValue(attribute);
    if (text.isEmpty())
        return def;
    try {
        return convert(text);
    } catch (const EConvertError &e) {
        reader.warn(element, attribute, e.message());
        return def;
    }
}

} // namespace

// --- TSettingsReader --------------------------------------------------------

void TSettingsReader::warn(const TXMLItem *element, const QString &attribute, const QString &problem) const
{
    // The attribute is named only when it is not the usual Value. A bad CommentStyle is reported
    // at "IDE/CommentStyle", while a bad font size in a print line is reported at
    // "HEADER/LEFT_LINES/Line1@FontSize".
    QString where = elementPath(element);
    if (attribute.compare(kValue, Qt::CaseInsensitive) != 0)
        where += QLatin1Char('@') + attribute;
    fault(QStringLiteral("%1: %2: %3; the default is used").arg(m_file, where, problem));
}

// The log gets the text in any case; m_faults is optional and lets a caller collect the faults as
// well.
void TSettingsReader::fault(const QString &text) const
{
    logWarning(text);
    if (m_faults)
        m_faults->append(text);
}

// An attribute stored as empty counts as missing. A text setting whose default is not empty
// therefore comes back as that default after being saved empty.
QString TSettingsReader::text(const TXMLItem *element, const QString &attribute, const QString &def) const
{
    if (!element)
        return def;
    const QString value = element->paramValue(attribute);
    return value.isEmpty() ? def : value;
}

// The converter given here must accept what BoolToStr writes, since the AddSettings functions
// store booleans with it. The same pairing holds for the number and colour reads below.
bool TSettingsReader::boolean(const TXMLItem *element, const QString &attribute, bool def) const
{
    return readConverted(*this, element, attribute, def, [](const QString &t) { return StrToBool(t); });
}

int TSettingsReader::integer(const TXMLItem *element, const QString &attribute, int def) const
{
    return readConverted(*this, element, attribute, def, [](const QString &t) { return StrToInt(t); });
}

double TSettingsReader::real(const TXMLItem *element, const QString &attribute, double def) const
{
    return readConverted(*this, element, attribute, def, [](const QString &t) { return StrToFloat(t); });
}

TColor TSettingsReader::color(const TXMLItem *element, const QString &attribute, TColor def) const
{
    return readConverted(*this, element, attribute, def, [](const QString &t) { return StringToColor(t); });
}

// The load methods pass a section's lookup result on without testing it, so parent is null when
// the section is absent. This relies on FindXMLItem taking a null parent and finding nothing,
// after which text() returns the default. The typed variants below work the same way.
QString TSettingsReader::value(TXMLItem *parent, const QString &name, const QString &def) const
{
    return text(FindXMLItem(parent, name), kValue, def);
}

bool TSettingsReader::boolValue(TXMLItem *parent, const QString &name, bool def) const
{
    return boolean(FindXMLItem(parent, name), kValue, def);
}

int TSettingsReader::intValue(TXMLItem *parent, const QString &name, int def) const
{
    return integer(FindXMLItem(parent, name), kValue, def);
}

double TSettingsReader::realValue(TXMLItem *parent, const QString &name, double def) const
{
    return real(FindXMLItem(parent, name), kValue, def);
}

TColor TSettingsReader::colorValue(TXMLItem *parent, const QString &name, TColor def) const
{
    return color(FindXMLItem(parent, name), kValue, def);
}

namespace {

// Faults found before a handler is set wait for it.
QStringList &pendingFileFaults()
{
    // A static inside the function is created on first use, so a fault told early, even during
    // static initialisation, finds the list ready. The handler below is held the same way.
    static QStringList faults;
    return faults;
}

std::function<void(const QString &)> &fileFaultHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

// Delivers a file fault at once when a handler is set and queues it otherwise, so damage found
// while the program is still starting is not lost.
void tellFileFault(const QString &text)
{
    if (fileFaultHandler())
        fileFaultHandler()(text);
    else
        pendingFileFaults().append(text);
}

} // namespace

// Installs the receiver of file faults and hands it what has queued up so far, in the order it was
// found. An empty handler removes the current one and leaves the queue alone, so later faults wait
// again for the next handler.
void SetSettingsFileFaultHandler(std::function<void(const QString &)> handler)
{
    fileFaultHandler() = std::move(handler);
    if (!fileFaultHandler())
        return;
    // The queue is emptied before the first call. A handler that itself sets a handler or causes
    // another fault then cannot be given the same texts twice.
    const QStringList pending = std::exchange(pendingFileFaults(), QStringList());
    for (const QString &text : pending)
        fileFaultHandler()(text);
}

// Fills the document from the file, or leaves its root empty so that each later lookup falls back
// to its default. Failures of reading or parsing do not reach the caller as exceptions; they
// become one message that names the cause and says what happened to the file.
void TSettingsReader::load(TXMLParser &document, const QString &path) const
{
    const QFileInfo info(path);
    // exists() follows links, so a link whose target is gone looks missing. The second test lets
    // it through to the load, where it fails and is reported instead of passing silently for a
    // first start.
    if (!info.exists() && !info.isSymLink())
        return; // a missing file gives the defaults
    // Stays empty as long as all is well; any text in it means the file could not be used.
    QString reason;
    try {
        document.LoadFromFile(path, platform::SettingsFileRead);
        // A parse that succeeds but leaves the root without a name is treated as damage too.
        // StartSettingsDocument names the root of what the program saves, so its own files pass
        // this test.
        if (isBlankText(document.root()->Name()))
            reason = QStringLiteral("%1: the file holds no settings").arg(QDir::toNativeSeparators(path));
    } catch (const EVelmoraException &e) {
        reason = e.message();
    }
    if (reason.isEmpty())
        return;
    // Defaults, not half a file; the damaged file is set aside (the link
    // itself, for a link), so the next save writes a whole one without
    // taking what is left of the old one.
    document.root()->Clear();
    QString text = reason + QStringLiteral(". ");
    // isDir() follows links as well, so a link to a folder needs the second test to reach the
    // branch that sets the link aside.
    if (info.isDir() && !info.isSymLink()) {
        text += QStringLiteral("The defaults are used."); // a folder is no file to set aside
    } else {
        try {
            text += QStringLiteral("The damaged file is kept as \"%1\"; the defaults are used.")
                        .arg(QDir::toNativeSeparators(KeepDamagedFile(path)));
        } catch (const EFileError &e) {
            // Setting the file aside can fail in its turn. The reason joins the message and
            // loading still ends with the defaults.
            text += e.message() + QStringLiteral(". The defaults are used.");
        }
    }
    // A reader with a fault list keeps the message for its caller. Without one it goes to the file
    // fault handler, unlike a single bad value, which then reaches only the log.
    logWarning(text);
    if (m_faults)
        m_faults->append(text);
    else
        tellFileFault(text);
}

// The counterpart of TSettingsReader::value: one child element per setting, with the text in its
// Value attribute. The typed functions below convert first and then come through here, so the
// layout is decided in one place.
void AddSettingsValue(TXMLItem *parent, const QString &name, const QString &value)
{
    AddXMLValueItem(name, kValue, value, parent);
}

void AddSettingsBool(TXMLItem *parent, const QString &name, bool value)
{
    AddSettingsValue(parent, name, BoolToStr(value));
}

void AddSettingsInt(TXMLItem *parent, const QString &name, int value)
{
    // QString::number does not depend on the locale, so the file reads the same on a system with
    // other digit grouping.
    AddSettingsValue(parent, name, QString::number(value));
}

void AddSettingsFloat(TXMLItem *parent, const QString &name, double value)
{
    AddSettingsValue(parent, name, FloatToStr(value));
}

void AddSettingsColor(TXMLItem *parent, const QString &name, TColor value)
{
    AddSettingsValue(parent, name, ColorToString(value));
}

// Names the root and stamps the format version on it. The name is not decoration: load() takes a
// file with a blank root name for a damaged one. The loads in this file do not look at the
// version.
TXMLItem *StartSettingsDocument(TXMLParser &document, const QString &rootName)
{
    TXMLItem *root = document.root();
    root->SetName(rootName);
    SetXMLParam(QStringLiteral("Version"), QStringLiteral("1"), root);
    return root;
}

// --- Highlighter attributes -------------------------------------------------

void WriteHighlighterAttributes(const THighlighterAttribute &attribute, const QString &name,
                                TXMLItem *parent)
{
    // One element per attribute, holding its colours and styles as children.
    // ReadHighlighterAttributes looks for the same six names.
    TXMLItem *item = AddXMLItem(name, parent);
    AddSettingsColor(item, QStringLiteral("BackgroundColor"), attribute.Background);
    AddSettingsColor(item, QStringLiteral("ForegroundColor"), attribute.Foreground);
    AddSettingsBool(item, QStringLiteral("StyleBold"), attribute.Bold);
    AddSettingsBool(item, QStringLiteral("StyleItalic"), attribute.Italic);
    AddSettingsBool(item, QStringLiteral("StyleUnderline"), attribute.Underline);
    AddSettingsBool(item, QStringLiteral("StyleStrikeOut"), attribute.StrikeOut);
}

// Overwrites all six fields. Where the element or one of its values is missing, the field becomes
// clNone or false, so nothing of what the attribute held before the call survives.
void ReadHighlighterAttributes(THighlighterAttribute &attribute, const QString &name,
                               TXMLItem *parent, const QString &where)
{
    // The reader loads no file here; `where` only serves as the source name in its warnings.
    const TSettingsReader r(where);
    TXMLItem *item = FindXMLItem(parent, name);
    attribute.Background = r.colorValue(item, QStringLiteral("BackgroundColor"), clNone);
    attribute.Foreground = r.colorValue(item, QStringLiteral("ForegroundColor"), clNone);
    attribute.Bold = r.boolValue(item, QStringLiteral("StyleBold"), false);
    attribute.Italic = r.boolValue(item, QStringLiteral("StyleItalic"), false);
    attribute.Underline = r.boolValue(item, QStringLiteral("StyleUnderline"), false);
    attribute.StrikeOut = r.boolValue(item, QStringLiteral("StyleStrikeOut"), false);
}

// --- Print settings ---------------------------------------------------------

TPrintSettings::TPrintSettings()
{
    // The same values stand as defaults in LoadPrintSettings. Keep the two in step, or a fresh
    // object and one loaded without a file would print differently.
    PageHeader.Line = false;
    PageHeader.ShowBorder = true;
    PageHeader.ShowBox = true;
    PageHeader.BorderColor = 0x333333;
    PageHeader.BoxColor = 0xC0C0C0;
    PageFooter.Line = true;
    PageFooter.ShowBorder = false;
    PageFooter.ShowBox = false;
    PageFooter.BorderColor = clBlack;
    PageFooter.BoxColor = 0xC0C0C0;
}

// --- TRecentProjects --------------------------------------------------------

TRecentProjects::TRecentProjects(QObject *parent) : QObject(parent) {}

// Keeps the first MaxCount entries and drops the rest. Unlike add(), it takes the texts as they
// are: paths are not made absolute and duplicates stay. The signal is sent even when the list is
// the same as before.
void TRecentProjects::setItems(const QStringList &items)
{
    m_items = items.mid(0, MaxCount);
    emit changed();
}

void TRecentProjects::clear()
{
    m_items.clear();
    emit changed();
}

void TRecentProjects::add(const QString &fileName)
{
    // Kept absolute, so the list means the same from any working folder;
    // another spelling of a listed file (relative, "..", a link) replaces it.
    const QString absolute = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
    // Compared by identity rather than by text, which is what lets two spellings of one file
    // match.
    const QString identity = FileIdentity(absolute);
    // Removing before prepending moves a listed project to the front without the list growing.
    // Only a project that is new to a full list pushes the last entry out.
    m_items.removeIf([&identity](const QString &item) { return FileIdentity(item) == identity; });
    m_items.prepend(absolute);
    while (m_items.size() > MaxCount)
        m_items.removeLast();
    emit changed();
}

// Drops entries that are no longer regular files; a folder or a link without a target counts as
// missing too. However many go, the signal is sent once, and not at all when nothing changed.
void TRecentProjects::removeMissing()
{
    bool removed = false;
    // Runs from the end, so removing an entry does not shift those still to be checked.
    for (int i = int(m_items.size()) - 1; i >= 0; --i)
        if (!QFileInfo(m_items.at(i)).isFile()) {
            m_items.removeAt(i);
            removed = true;
        }
    if (removed)
        emit changed();
}

// --- TSettings --------------------------------------------------------------

TSettings::TSettings() = default;

// Assigns every general setting, so a reload also resets those the file does not mention. Without
// the file each lookup finds nothing: ShowWelcomePage becomes true, ForceBackup false and COMPort
// "COM1".
void TSettings::LoadSettings()
{
    const TSettingsReader r{QLatin1String(kSettingsFile)};
    TXMLParser doc;
    r.load(doc, fileIn(kSettingsFile));
    TXMLItem *root = doc.root();

    TXMLItem *ide = FindXMLItem(root, QStringLiteral("IDE"));
    WizardPath = r.value(ide, QStringLiteral("WizardPath"), QString());
    CommentStyle = r.intValue(ide, QStringLiteral("CommentStyle"), 0);
    ShowCompilerWindow = r.boolValue(ide, QStringLiteral("ShowCompilerWindow"), true);
    SaveBeforeCompile = r.boolValue(ide, QStringLiteral("SaveBeforeCompile"), true);
    SaveUserConfig = r.boolValue(ide, QStringLiteral("SaveUserConfig"), true);
    OpenLastProject = r.boolValue(ide, QStringLiteral("OpenLastProject"), true);
    OpenLastFiles = r.boolValue(ide, QStringLiteral("OpenLastFiles"), true);
    MainWebSite = r.value(ide, QStringLiteral("MainWebSite"), QString());
    RSSFeed = r.value(ide, QStringLiteral("RSSFeed"), QString());
    ShowWelcomePage = r.boolValue(ide, QStringLiteral("ShowWelcomePage"), true);
    PromptSnippet = r.boolValue(ide, QStringLiteral("PromptSnippet"), true);
    UseMultipleBrowser = r.boolValue(ide, QStringLiteral("UseMultipleBrowser"), true);

    TXMLItem *backup = FindXMLItem(root, QStringLiteral("BACKUP"));
    UseDirectoryName = r.boolValue(backup, QStringLiteral("UseDirectoryName"), false);
    ForceBackup = r.boolValue(backup, QStringLiteral("ForceBackup"), false);
    FileNameType = r.intValue(backup, QStringLiteral("FileNameType"), 0);
    BackupPath = r.value(backup, QStringLiteral("BackupPath"), QString());
    BackupFileName = r.value(backup, QStringLiteral("BackupFileName"), QString());

    // Cleared before the section is looked up, so a file without FAVORITES gives an empty list
    // rather than the previous one.
    Favorites.clear();
    if (TXMLItem *favorites = FindXMLItem(root, QStringLiteral("FAVORITES"))) {
        // The number of children sets how many entries are read, starting at Link0. A number
        // missing in between yields a null element, which text() turns into an empty entry, so the
        // entries after it keep their positions.
        const int count = favorites->SubItemCount();
        const auto links = NumberedChildren(favorites, QStringLiteral("Link"), 0, count);
        for (int k = 0; k < count; ++k)
            Favorites.append(r.text(links.value(k), kValue, QString()));
    }

    // UART_TERMINAL sits one level deeper than the other sections. If INTERNAL_TOOLS is absent,
    // the outer lookup gets a null parent and all the values below take their defaults.
    TXMLItem *uart = FindXMLItem(FindXMLItem(root, QStringLiteral("INTERNAL_TOOLS")),
                                 QStringLiteral("UART_TERMINAL"));
    // The line parameters are kept as text, numbers included, so nothing is converted or checked
    // at this point.
    COMPort = r.value(uart, QStringLiteral("COMPort"), QStringLiteral("COM1"));
    Baudrate = r.value(uart, QStringLiteral("Baudrate"), QStringLiteral("9600"));
    Databits = r.value(uart, QStringLiteral("Databits"), QStringLiteral("8"));
    Stopbits = r.value(uart, QStringLiteral("Stopbits"), QStringLiteral("1"));
    Parity = r.value(uart, QStringLiteral("Parity"), QStringLiteral("None"));
    FlowControl = r.value(uart, QStringLiteral("FlowControl"), QStringLiteral("None"));
    OverwriteFile = r.boolValue(uart, QStringLiteral("OverwriteFile"), false);
    LogFileName = r.value(uart, QStringLiteral("LogFileName"), QString());
}

// Starts from an empty document instead of editing the old file, so an element that is not written
// here disappears at the next save. A new setting needs its line both here and in LoadSettings,
// under the same name.
void TSettings::SaveSettings() const
{
    TXMLParser doc;
    TXMLItem *root = StartSettingsDocument(doc, QStringLiteral("SETTINGS"));

    TXMLItem *ide = AddXMLItem(QStringLiteral("IDE"), root);
    AddSettingsValue(ide, QStringLiteral("WizardPath"), WizardPath);
    AddSettingsInt(ide, QStringLiteral("CommentStyle"), CommentStyle);
    AddSettingsBool(ide, QStringLiteral("ShowCompilerWindow"), ShowCompilerWindow);
    AddSettingsBool(ide, QStringLiteral("SaveBeforeCompile"), SaveBeforeCompile);
    AddSettingsBool(ide, QStringLiteral("SaveUserConfig"), SaveUserConfig);
    AddSettingsBool(ide, QStringLiteral("OpenLastProject"), OpenLastProject);
    AddSettingsBool(ide, QStringLiteral("OpenLastFiles"), OpenLastFiles);
    AddSettingsValue(ide, QStringLiteral("MainWebSite"), MainWebSite);
    AddSettingsValue(ide, QStringLiteral("RSSFeed"), RSSFeed);
    AddSettingsBool(ide, QStringLiteral("ShowWelcomePage"), ShowWelcomePage);
    AddSettingsBool(ide, QStringLiteral("PromptSnippet"), PromptSnippet);
    AddSettingsBool(ide, QStringLiteral("UseMultipleBrowser"), UseMultipleBrowser);

    TXMLItem *backup = AddXMLItem(QStringLiteral("BACKUP"), root);
    AddSettingsBool(backup, QStringLiteral("UseDirectoryName"), UseDirectoryName);
    AddSettingsBool(backup, QStringLiteral("ForceBackup"), ForceBackup);
    AddSettingsInt(backup, QStringLiteral("FileNameType"), FileNameType);
    AddSettingsValue(backup, QStringLiteral("BackupPath"), BackupPath);
    AddSettingsValue(backup, QStringLiteral("BackupFileName"), BackupFileName);

    TXMLItem *favorites = AddXMLItem(QStringLiteral("FAVORITES"), root);
    // Numbered from 0 without gaps, as the load expects. An entry's place in the list is its only
    // key, so removing one renumbers those behind it on the next save.
    for (int k = 0; k < Favorites.size(); ++k)
        AddSettingsValue(favorites, QStringLiteral("Link%1").arg(k), Favorites.at(k));

    TXMLItem *tools = AddXMLItem(QStringLiteral("INTERNAL_TOOLS"), root);
    TXMLItem *uart = AddXMLItem(QStringLiteral("UART_TERMINAL"), tools);
    AddSettingsValue(uart, QStringLiteral("COMPort"), COMPort);
    AddSettingsValue(uart, QStringLiteral("Baudrate"), Baudrate);
    AddSettingsValue(uart, QStringLiteral("Databits"), Databits);
    AddSettingsValue(uart, QStringLiteral("Stopbits"), Stopbits);
    AddSettingsValue(uart, QStringLiteral("Parity"), Parity);
    AddSettingsValue(uart, QStringLiteral("FlowControl"), FlowControl);
    AddSettingsBool(uart, QStringLiteral("OverwriteFile"), OverwriteFile);
    AddSettingsValue(uart, QStringLiteral("LogFileName"), LogFileName);

    // Written only when the tree is complete. Nothing is caught here, so a failure thrown by the
    // write is the caller's to handle.
    doc.SaveToFile(fileIn(kSettingsFile));
}

// Four switches from a file of their own, all off when the file or the OPTIONS element is missing.
void TSettings::LoadCompilerSettings()
{
    const TSettingsReader r{QLatin1String(kCompilerSettingsFile)};
    TXMLParser doc;
    r.load(doc, fileIn(kCompilerSettingsFile));
    TXMLItem *options = FindXMLItem(doc.root(), QStringLiteral("OPTIONS"));
    CreateMapFile = r.boolValue(options, QStringLiteral("CreateMapFile"), false);
    CreateBinFile = r.boolValue(options, QStringLiteral("CreateBinFile"), false);
    CreateAsmFile = r.boolValue(options, QStringLiteral("CreateAsmFile"), false);
    UseAnsiString = r.boolValue(options, QStringLiteral("UseAnsiString"), false);
}

// Writes the same four names that LoadCompilerSettings reads.
void TSettings::SaveCompilerSettings() const
{
    TXMLParser doc;
    TXMLItem *root = StartSettingsDocument(doc, QStringLiteral("COMPILER_SETTINGS"));
    TXMLItem *options = AddXMLItem(QStringLiteral("OPTIONS"), root);
    AddSettingsBool(options, QStringLiteral("CreateMapFile"), CreateMapFile);
    AddSettingsBool(options, QStringLiteral("CreateBinFile"), CreateBinFile);
    AddSettingsBool(options, QStringLiteral("CreateAsmFile"), CreateAsmFile);
    AddSettingsBool(options, QStringLiteral("UseAnsiString"), UseAnsiString);
    doc.SaveToFile(fileIn(kCompilerSettingsFile));
}

// Fills DebuggerSettings in place. The document has general values directly under the root and the
// J-Link ones below JLINK_SETTINGS, in groups of their own.
void TSettings::LoadDebuggerSettings()
{
    TDebuggerSettings &d = DebuggerSettings;
    const TSettingsReader r{QLatin1String(kDebuggerSettingsFile)};
    TXMLParser doc;
    r.load(doc, fileIn(kDebuggerSettingsFile));
    TXMLItem *root = doc.root();

    TXMLItem *common = FindXMLItem(root, QStringLiteral("COMMON"));
    d.SolutionName = r.value(common, QStringLiteral("SolutionName"), QString());
    d.HardDebugPriority = r.boolValue(common, QStringLiteral("HardDebugPriority"), false);

    TXMLItem *jlink = FindXMLItem(root, QStringLiteral("JLINK_SETTINGS"));
    // A second element named COMMON, this one inside JLINK_SETTINGS. Looking it up from the root
    // would find the general one above, which has no ToolPath.
    TXMLItem *jcommon = FindXMLItem(jlink, QStringLiteral("COMMON"));
    d.ToolPath = r.value(jcommon, QStringLiteral("ToolPath"), QString());
    // Emptied whether or not SCRIPT_PATHS exists, unlike TargetCorrespondence further down.
    d.ScriptPaths.clear();
    if (TXMLItem *paths = FindXMLItem(jcommon, QStringLiteral("SCRIPT_PATHS"))) {
        const int count = paths->SubItemCount();
        const auto items = NumberedChildren(paths, QStringLiteral("Path"), 0, count);
        for (int k = 0; k < count; ++k) {
            const TXMLItem *item = items.value(k);
            // A path is the text of its element, not a Value attribute, matching AddXMLTextItem in
            // the save. A missing number keeps its place as an empty path.
            d.ScriptPaths.append(item ? item->Text() : QString());
        }
    }

    TXMLItem *flash = FindXMLItem(jlink, QStringLiteral("FLASH_OPTIONS"));
    d.UseFlash = r.boolValue(flash, QStringLiteral("UseFlash"), false);
    d.FlashAfterCompile = r.boolValue(flash, QStringLiteral("FlashAfterCompile"), false);
    d.ShowFlashToolBar = r.boolValue(flash, QStringLiteral("ShowFlashToolBar"), false);
    d.MinimizeJFlash = r.boolValue(flash, QStringLiteral("MinimizeJFlash"), false);

    TXMLItem *debugging = FindXMLItem(jlink, QStringLiteral("DEBUGGING_OPTIONS"));
    d.UseGUIMode = r.boolValue(debugging, QStringLiteral("UseGUIMode"), false);
    d.Protocol = r.value(debugging, QStringLiteral("Protocol"), QStringLiteral("JTAG"));
    d.Speed = r.intValue(debugging, QStringLiteral("Speed"), 500);

    // Without the element the list stays as it was.
    if (TXMLItem *targets = FindXMLItem(jlink, QStringLiteral("TARGET_CORRESPONDENCE"))) {
        d.TargetCorrespondence.clear();
        const int count = targets->SubItemCount();
        const auto items = NumberedChildren(targets, QStringLiteral("Item"), 0, count);
        for (int k = 0; k < count; ++k) {
            const TXMLItem *item = items.value(k);
            // Two attributes become one "internal=jlink" line, the form the list keeps in memory.
            // An item that is missing or has neither attribute gives just "=".
            d.TargetCorrespondence.append(r.text(item, QStringLiteral("InternalTarget"), QString())
                                          + QLatin1Char('=')
                                          + r.text(item, QStringLiteral("JLinkTarget"), QString()));
        }
    }
}

// Mirrors LoadDebuggerSettings group by group; the nesting has to match as well as the names,
// since COMMON occurs at two levels.
void TSettings::SaveDebuggerSettings() const
{
    const TDebuggerSettings &d = DebuggerSettings;
    TXMLParser doc;
    TXMLItem *root = StartSettingsDocument(doc, QStringLiteral("DEBUGGER_SETTINGS"));

    TXMLItem *common = AddXMLItem(QStringLiteral("COMMON"), root);
    AddSettingsValue(common, QStringLiteral("SolutionName"), d.SolutionName);
    AddSettingsBool(common, QStringLiteral("HardDebugPriority"), d.HardDebugPriority);

    TXMLItem *jlink = AddXMLItem(QStringLiteral("JLINK_SETTINGS"), root);
    TXMLItem *jcommon = AddXMLItem(QStringLiteral("COMMON"), jlink);
    AddSettingsValue(jcommon, QStringLiteral("ToolPath"), d.ToolPath);
    TXMLItem *paths = AddXMLItem(QStringLiteral("SCRIPT_PATHS"), jcommon);
    for (int k = 0; k < d.ScriptPaths.size(); ++k)
        AddXMLTextItem(QStringLiteral("Path%1").arg(k), d.ScriptPaths.at(k), paths);

    TXMLItem *flash = AddXMLItem(QStringLiteral("FLASH_OPTIONS"), jlink);
    AddSettingsBool(flash, QStringLiteral("UseFlash"), d.UseFlash);
    AddSettingsBool(flash, QStringLiteral("FlashAfterCompile"), d.FlashAfterCompile);
    AddSettingsBool(flash, QStringLiteral("ShowFlashToolBar"), d.ShowFlashToolBar);
    AddSettingsBool(flash, QStringLiteral("MinimizeJFlash"), d.MinimizeJFlash);

    TXMLItem *debugging = AddXMLItem(QStringLiteral("DEBUGGING_OPTIONS"), jlink);
    AddSettingsBool(debugging, QStringLiteral("UseGUIMode"), d.UseGUIMode);
    AddSettingsValue(debugging, QStringLiteral("Protocol"), d.Protocol);
    AddSettingsInt(debugging, QStringLiteral("Speed"), d.Speed);

    // Created even when the list is empty. The load keeps its old list when this element is
    // absent, so the empty element is what carries a cleared list over to the next start.
    TXMLItem *targets = AddXMLItem(QStringLiteral("TARGET_CORRESPONDENCE"), jlink);
    for (int k = 0; k < d.TargetCorrespondence.size(); ++k) {
        const QString &line = d.TargetCorrespondence.at(k);
        // Split at the first '=' only: "A=B=C" is stored as "A" and "B=C" and joins up to the same
        // line on loading. A line without '=' goes wholly into InternalTarget, so "A" comes back
        // as "A=".
        const int eq = int(line.indexOf(QLatin1Char('=')));
        TXMLItem *item = AddXMLItem(QStringLiteral("Item%1").arg(k), targets);
        SetXMLParam(QStringLiteral("InternalTarget"), eq < 0 ? line : line.left(eq), item);
        SetXMLParam(QStringLiteral("JLinkTarget"), eq < 0 ? QString() : line.mid(eq + 1), item);
    }

    doc.SaveToFile(fileIn(kDebuggerSettingsFile));
}

// Empties the caller's list first, so a missing file or section leaves it empty. The texts are
// returned as stored, without checking that the projects still exist; removeMissing() does that
// for a TRecentProjects.
void TSettings::LoadRecentProjects(QStringList &list) const
{
    list.clear();
    const TSettingsReader r{QLatin1String(kRecentProjectsFile)};
    TXMLParser doc;
    r.load(doc, fileIn(kRecentProjectsFile));
    TXMLItem *recent = FindXMLItem(doc.root(), QStringLiteral("RECENT_PROJECTS"));
    if (!recent)
        return;
    const int count = recent->SubItemCount();
    const auto items = NumberedChildren(recent, QStringLiteral("Item"), 0, count);
    for (int k = 0; k < count; ++k) {
        const TXMLItem *item = items.value(k);
        list.append(item ? item->Text() : QString());
    }
}

// Goes through setItems, so the list is cut to MaxCount and listeners get a single signal, also
// when nothing was loaded.
void TSettings::LoadRecentProjects(TRecentProjects &list) const
{
    QStringList items;
    LoadRecentProjects(items);
    list.setItems(items);
}

// Item0 is the first entry of the list, so the order of the projects survives a save and a load.
// No limit is applied here; a TRecentProjects has already kept to MaxCount.
void TSettings::SaveRecentProjects(const QStringList &list) const
{
    TXMLParser doc;
    TXMLItem *root = StartSettingsDocument(doc, QStringLiteral("MRU_LIST"));
    TXMLItem *recent = AddXMLItem(QStringLiteral("RECENT_PROJECTS"), root);
    for (int k = 0; k < list.size(); ++k)
        AddXMLTextItem(QStringLiteral("Item%1").arg(k), list.at(k), recent);
    doc.SaveToFile(fileIn(kRecentProjectsFile));
}

namespace {

// Ties an alignment to the element that collects its lines. Writing and reading share the table,
// so the two cannot drift apart.
struct AlignmentGroup {
    const char *name;
    TPrintLineAlignment alignment;
};
// The order here is also the order in which a loaded header or footer lists its lines: left, then
// centre, then right. Lines that were mixed before a save come back grouped.
const AlignmentGroup kAlignmentGroups[] = {
    {"LEFT_LINES", plaLeft}, {"CENTER_LINES", plaCenter}, {"RIGHT_LINES", plaRight}};

// Goes through all the lines once per group. The alignment is not stored on the line, since the
// enclosing element already tells it.
void writePrintLines(const TPrintHeaderFooter &part, TXMLItem *parent)
{
    for (const AlignmentGroup &group : kAlignmentGroups) {
        TXMLItem *lines = AddXMLItem(QLatin1String(group.name), parent);
        // Restarts for each group and counts only the lines written. Given left, centre, left, the
        // file gets Line1 and Line2 under LEFT_LINES and Line1 under CENTER_LINES. LineNumber
        // itself is not consulted.
        int number = 0;
        for (const TPrintLine &line : part.Lines) {
            if (line.Alignment != group.alignment)
                continue;
            TXMLItem *item = AddXMLItem(QStringLiteral("Line%1").arg(++number), lines);
            SetXMLParam(QStringLiteral("FontName"), line.Font.Name, item);
            SetXMLParam(QStringLiteral("FontSize"), QString::number(line.Font.Size), item);
            SetXMLParam(QStringLiteral("FontBold"), BoolToStr(line.Font.Bold), item);
            SetXMLParam(QStringLiteral("FontItalic"), BoolToStr(line.Font.Italic), item);
            SetXMLParam(QStringLiteral("FontUnderline"), BoolToStr(line.Font.Underline), item);
            SetXMLParam(QStringLiteral("Content"), line.Content, item);
        }
    }
}

// Rebuilds the part's lines from the file. The old ones go first, so a missing HEADER or FOOTER
// element leaves the part without lines; a missing group is skipped.
void readPrintLines(const TSettingsReader &r, TXMLItem *parent, TPrintHeaderFooter &part)
{
    part.Lines.clear();
    for (const AlignmentGroup &group : kAlignmentGroups) {
        TXMLItem *lines = FindXMLItem(parent, QLatin1String(group.name));
        if (!lines)
            continue;
        // Lines are numbered from 1 and read by count, so a gap reads as a
        // line with the defaults.
        const int count = lines->SubItemCount();
        const auto items = NumberedChildren(lines, QStringLiteral("Line"), 1, count);
        for (int n = 1; n <= count; ++n) {
            const TXMLItem *item = items.value(n);
            TPrintLine line;
            line.Font = part.DefaultFont;
            line.Font.Name = r.text(item, QStringLiteral("FontName"), QStringLiteral("Arial"));
            line.Font.Size = r.integer(item, QStringLiteral("FontSize"), 10);
            // Accepts sizes from 1 to 1000: a stored 0 or 1001 is reported and becomes 10. Text
            // that is no number was already reported by integer() and arrives here as 10, so it is
            // not reported twice.
            if (line.Font.Size <= 0 || line.Font.Size > 1000) {
                if (item)
                    r.warn(item, QStringLiteral("FontSize"), QStringLiteral("size out of range"));
                line.Font.Size = 10;
            }
            if (r.boolean(item, QStringLiteral("FontBold"), false))
                line.Font.Bold = true;
            if (r.boolean(item, QStringLiteral("FontItalic"), false))
                line.Font.Italic = true;
            if (r.boolean(item, QStringLiteral("FontUnderline"), false))
                line.Font.Underline = true;
            line.Content = r.text(item, QStringLiteral("Content"), QString());
            // The number in the element's name becomes LineNumber, so it counts from 1 within the
            // group, not across the whole header or footer.
            line.LineNumber = n;
            line.Alignment = group.alignment;
            part.Lines.append(line);
        }
    }
}

} // namespace

// Fills the caller's object and leaves this one untouched, which is why it can be const. Options
// come from OPTIONS, while the header and footer lines have sections of their own beside it.
void TSettings::LoadPrintSettings(TPrintSettings &print) const
{
    const TSettingsReader r{QLatin1String(kPrintSettingsFile)};
    TXMLParser doc;
    r.load(doc, fileIn(kPrintSettingsFile));
    TXMLItem *root = doc.root();
    TXMLItem *o = FindXMLItem(root, QStringLiteral("OPTIONS"));

    print.LinesNumber = r.boolValue(o, QStringLiteral("LinesNumber"), false);
    print.LinesNumberInMargin = r.boolValue(o, QStringLiteral("LinesNumberInMargin"), false);
    print.HighLight = r.boolValue(o, QStringLiteral("HighLight"), true);
    print.Colors = r.boolValue(o, QStringLiteral("Colors"), true);
    print.Wrap = r.boolValue(o, QStringLiteral("Wrap"), true);
    // Read as a plain int and checked before the cast, so that a number outside the enum cannot
    // get into UnitSystem. The test needs usMM to be the first enumerator and
    // muThousandthsOfInches the last.
    const int unit = r.intValue(o, QStringLiteral("UnitSystem"), usMM);
    if (unit < usMM || unit > muThousandthsOfInches) {
        // The lookup finds an element here: had it been missing, the default usMM would have
        // passed the check.
        r.warn(FindXMLItem(o, QStringLiteral("UnitSystem")), kValue, QStringLiteral("unknown unit %1").arg(unit));
        print.UnitSystem = usMM;
    } else {
        print.UnitSystem = TUnitSystem(unit);
    }
    print.Left = r.realValue(o, QStringLiteral("Left"), 15);
    print.Right = r.realValue(o, QStringLiteral("Right"), 15);
    print.Top = r.realValue(o, QStringLiteral("Top"), 25);
    print.Bottom = r.realValue(o, QStringLiteral("Bottom"), 25);
    print.Gutter = r.realValue(o, QStringLiteral("Gutter"), 0);
    print.Header = r.realValue(o, QStringLiteral("Header"), 15);
    print.Footer = r.realValue(o, QStringLiteral("Footer"), 15);
    print.LeftHFTextIndent = r.realValue(o, QStringLiteral("LeftHFTextIndent"), 2);
    print.RightHFTextIndent = r.realValue(o, QStringLiteral("RightHFTextIndent"), 2);
    print.HFInternalMargin = r.realValue(o, QStringLiteral("HFInternalMargin"), 0.5);
    print.MirrorMargins = r.boolValue(o, QStringLiteral("MirrorMargins"), false);

    // References into the caller's object, here and for the footer, so these assignments change
    // `print` directly.
    TPrintHeaderFooter &h = print.PageHeader;
    h.Line = r.boolValue(o, QStringLiteral("HeaderLineUnder"), false);
    h.ShowBorder = r.boolValue(o, QStringLiteral("HeaderShowBorder"), true);
    h.ShowBox = r.boolValue(o, QStringLiteral("HeaderShowBox"), true);
    h.BorderColor = r.colorValue(o, QStringLiteral("HeaderBorderColor"), 0x333333);
    h.BoxColor = r.colorValue(o, QStringLiteral("HeaderBoxColor"), 0xC0C0C0);
    h.MirrorPosition = r.boolValue(o, QStringLiteral("HeaderMirrorPosition"), false);

    TPrintHeaderFooter &f = print.PageFooter;
    f.Line = r.boolValue(o, QStringLiteral("FooterLineAbove"), true);
    f.ShowBorder = r.boolValue(o, QStringLiteral("FooterShowBorder"), false);
    f.ShowBox = r.boolValue(o, QStringLiteral("FooterShowBox"), false);
    f.BorderColor = r.colorValue(o, QStringLiteral("FooterBorderColor"), clBlack);
    f.BoxColor = r.colorValue(o, QStringLiteral("FooterBoxColor"), 0xC0C0C0);
    f.MirrorPosition = r.boolValue(o, QStringLiteral("FooterMirrorPosition"), false);

    // Looked up from the root, not from OPTIONS. The same routine serves both parts, so their
    // lines follow the same rules.
    readPrintLines(r, FindXMLItem(root, QStringLiteral("HEADER")), h);
    readPrintLines(r, FindXMLItem(root, QStringLiteral("FOOTER")), f);
}

// Writes the names LoadPrintSettings reads, with the header's and footer's own options flattened
// into OPTIONS under a Header or Footer prefix.
void TSettings::SavePrintSettings(const TPrintSettings &print) const
{
    TXMLParser doc;
    TXMLItem *root = StartSettingsDocument(doc, QStringLiteral("PRINT_SETTINGS"));
    TXMLItem *o = AddXMLItem(QStringLiteral("OPTIONS"), root);
    AddSettingsBool(o, QStringLiteral("LinesNumber"), print.LinesNumber);
    AddSettingsBool(o, QStringLiteral("LinesNumberInMargin"), print.LinesNumberInMargin);
    AddSettingsBool(o, QStringLiteral("HighLight"), print.HighLight);
    AddSettingsBool(o, QStringLiteral("Colors"), print.Colors);
    AddSettingsBool(o, QStringLiteral("Wrap"), print.Wrap);
    // Stored as the enumerator's number. Reordering TUnitSystem would change the meaning of files
    // already saved.
    AddSettingsInt(o, QStringLiteral("UnitSystem"), print.UnitSystem);
    AddSettingsFloat(o, QStringLiteral("Left"), print.Left);
    AddSettingsFloat(o, QStringLiteral("Right"), print.Right);
    AddSettingsFloat(o, QStringLiteral("Top"), print.Top);
    AddSettingsFloat(o, QStringLiteral("Bottom"), print.Bottom);
    AddSettingsFloat(o, QStringLiteral("Gutter"), print.Gutter);
    AddSettingsFloat(o, QStringLiteral("Header"), print.Header);
    AddSettingsFloat(o, QStringLiteral("Footer"), print.Footer);
    AddSettingsFloat(o, QStringLiteral("LeftHFTextIndent"), print.LeftHFTextIndent);
    AddSettingsFloat(o, QStringLiteral("RightHFTextIndent"), print.RightHFTextIndent);
    AddSettingsFloat(o, QStringLiteral("HFInternalMargin"), print.HFInternalMargin);
    AddSettingsBool(o, QStringLiteral("MirrorMargins"), print.MirrorMargins);
    const TPrintHeaderFooter &h = print.PageHeader;
    AddSettingsBool(o, QStringLiteral("HeaderLineUnder"), h.Line);
    AddSettingsBool(o, QStringLiteral("HeaderShowBorder"), h.ShowBorder);
    AddSettingsBool(o, QStringLiteral("HeaderShowBox"), h.ShowBox);
    AddSettingsColor(o, QStringLiteral("HeaderBorderColor"), h.BorderColor);
    AddSettingsColor(o, QStringLiteral("HeaderBoxColor"), h.BoxColor);
    AddSettingsBool(o, QStringLiteral("HeaderMirrorPosition"), h.MirrorPosition);
    const TPrintHeaderFooter &f = print.PageFooter;
    AddSettingsBool(o, QStringLiteral("FooterLineAbove"), f.Line);
    AddSettingsBool(o, QStringLiteral("FooterShowBorder"), f.ShowBorder);
    AddSettingsBool(o, QStringLiteral("FooterShowBox"), f.ShowBox);
    AddSettingsColor(o, QStringLiteral("FooterBorderColor"), f.BorderColor);
    AddSettingsColor(o, QStringLiteral("FooterBoxColor"), f.BoxColor);
    AddSettingsBool(o, QStringLiteral("FooterMirrorPosition"), f.MirrorPosition);

    // Both sections and their three groups are written even when there are no lines to put in
    // them.
    writePrintLines(h, AddXMLItem(QStringLiteral("HEADER"), root));
    writePrintLines(f, AddXMLItem(QStringLiteral("FOOTER"), root));
    doc.SaveToFile(fileIn(kPrintSettingsFile));
}

// --- The program's settings object -------------------------------------------

namespace {
// Holds only a pointer, null until the program sets one. Returning a reference to it lets the
// getter and the setter below share the same variable.
TSettings *&globalSettings()
{
    static TSettings *settings = nullptr;
    return settings;
}
} // namespace

// Gives null until setIDESettings has been called, so a caller that may run early has to test the
// result.
TSettings *IDESettings()
{
    return globalSettings();
}

// Does not take ownership: the previous object is not deleted, and the new one has to stay alive
// for as long as it is set here. Passing null withdraws it.
void setIDESettings(TSettings *settings)
{
    globalSettings() = settings;
}

} // namespace velmora::core
