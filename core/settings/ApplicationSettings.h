#pragma once

// The program's settings object (IDESettings) and the five settings files
// beside the program: Settings.xml, CompilerSettings.xml,
// DebuggerSettings.xml, MRU.xml and PrintSettings.xml.
//
// Loading never fails as a whole: a missing file gives every default, a
// damaged file gives what could be read, and a key whose value does not
// convert gives that key's default (its name is logged on standard error)
// while the other keys still load. Lists are emptied before they are read.
// Saving writes a fresh document over the old file and raises EFileError
// when the file cannot be written.

#include "core/xml/XMLUtils.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace velmora::core {

inline constexpr char kSettingsFile[] = "Settings.xml";
inline constexpr char kCompilerSettingsFile[] = "CompilerSettings.xml";
inline constexpr char kDebuggerSettingsFile[] = "DebuggerSettings.xml";
inline constexpr char kRecentProjectsFile[] = "MRU.xml";
inline constexpr char kPrintSettingsFile[] = "PrintSettings.xml";

// --- Reading and writing the keys of a settings file. ----------------------

// Reads values from the elements of one settings file. A null element or an
// empty value gives the default; so does a value that does not convert, with
// the file, the element path and the text logged.
class TSettingsReader
{
public:
    // The faults found (a value that fell back to its default, a file that
    // could not be read) go to the log and, when given, to `faults`.
    explicit TSettingsReader(const QString &fileLabel, QStringList *faults = nullptr)
        : m_file(fileLabel), m_faults(faults)
    {
    }

    QString text(const TXMLItem *element, const QString &attribute, const QString &def) const;
    bool boolean(const TXMLItem *element, const QString &attribute, bool def) const;
    int integer(const TXMLItem *element, const QString &attribute, int def) const;
    double real(const TXMLItem *element, const QString &attribute, double def) const;
    TColor color(const TXMLItem *element, const QString &attribute, TColor def) const;

    // The Value attribute of parent's child `name`.
    QString value(TXMLItem *parent, const QString &name, const QString &def) const;
    bool boolValue(TXMLItem *parent, const QString &name, bool def) const;
    int intValue(TXMLItem *parent, const QString &name, int def) const;
    double realValue(TXMLItem *parent, const QString &name, double def) const;
    TColor colorValue(TXMLItem *parent, const QString &name, TColor def) const;

    // Loads the file into the document when it exists. A file that cannot be
    // read or parsed (cut short, junk, no regular file) leaves the document
    // empty, so every value takes its default; the file is renamed beside
    // itself with ".damaged" added, and the fault, naming the file and the
    // reason, goes to `faults` or, without it, to the settings file fault
    // handler.
    void load(TXMLParser &document, const QString &path) const;

    void warn(const TXMLItem *element, const QString &attribute, const QString &problem) const;
    const QString &fileLabel() const { return m_file; }

private:
    void fault(const QString &text) const;

    QString m_file;
    QStringList *m_faults = nullptr;
};

// Where the faults of settings files read without a list of their own go
// (the main window's Messages list); those found while no handler was set
// are handed to it at once.
void SetSettingsFileFaultHandler(std::function<void(const QString &)> handler);

// Children with one Value attribute (an empty text gives a bare element).
void AddSettingsValue(TXMLItem *parent, const QString &name, const QString &value);
void AddSettingsBool(TXMLItem *parent, const QString &name, bool value);
void AddSettingsInt(TXMLItem *parent, const QString &name, int value);
void AddSettingsFloat(TXMLItem *parent, const QString &name, double value);
void AddSettingsColor(TXMLItem *parent, const QString &name, TColor value);
// A fresh document whose root has the name and Version="1".
TXMLItem *StartSettingsDocument(TXMLParser &document, const QString &rootName);

// Colours and style of one kind of token of the editor's highlighter;
// clNone means the editor's own colour.
struct THighlighterAttribute {
    TColor Background = clNone;
    TColor Foreground = clNone;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    bool operator==(const THighlighterAttribute &o) const
    {
        return Background == o.Background && Foreground == o.Foreground && Bold == o.Bold
            && Italic == o.Italic && Underline == o.Underline && StrikeOut == o.StrikeOut;
    }
    bool operator!=(const THighlighterAttribute &o) const { return !(*this == o); }
};

// Appends the element `name` under parent with the attribute's colours and
// styles, each as a child with a Value attribute.
void WriteHighlighterAttributes(const THighlighterAttribute &attribute, const QString &name,
                                TXMLItem *parent);
// Reads the element `name` of parent into the attribute; a missing element
// gives the defaults, a malformed value that value's default. `where` names
// the file in the log.
void ReadHighlighterAttributes(THighlighterAttribute &attribute, const QString &name,
                               TXMLItem *parent, const QString &where = QString());

// --- Print settings (the print component's state that PrintSettings.xml keeps).

// Unit of the margins.
enum TUnitSystem { usMM = 0, usCM = 1, usInch = 2, muThousandthsOfInches = 3 };

struct TPrintFont {
    QString Name = QStringLiteral("Arial");
    int Size = 10;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;

    bool operator==(const TPrintFont &o) const
    {
        return Name == o.Name && Size == o.Size && Bold == o.Bold && Italic == o.Italic
            && Underline == o.Underline;
    }
};

enum TPrintLineAlignment { plaLeft = 0, plaCenter = 1, plaRight = 2 };

// One line of a page header or footer; Content may hold the macros
// $PAGENUM$, $PAGECOUNT$, $TIME$, $DATE$ and $TITLE$.
struct TPrintLine {
    QString Content;
    TPrintFont Font;
    int LineNumber = 1; // from 1 within its alignment
    TPrintLineAlignment Alignment = plaLeft;

    bool operator==(const TPrintLine &o) const
    {
        return Content == o.Content && Font == o.Font && LineNumber == o.LineNumber
            && Alignment == o.Alignment;
    }
};

// A page header or footer: its frame (a line under the header or above the
// footer, a border, a shaded box), colours and lines.
struct TPrintHeaderFooter {
    bool Line = false;
    bool ShowBorder = false;
    bool ShowBox = false;
    TColor BorderColor = clBlack;
    TColor BoxColor = 0xC0C0C0;
    bool MirrorPosition = false;
    // The font each loaded line starts from.
    TPrintFont DefaultFont;
    // In the print component's order; the lines of one alignment keep their
    // order among themselves.
    QList<TPrintLine> Lines;
};

struct TPrintSettings {
    TPrintSettings();

    bool LinesNumber = false;
    bool LinesNumberInMargin = false;
    bool HighLight = true;
    bool Colors = true;
    bool Wrap = true;

    TUnitSystem UnitSystem = usMM;
    double Left = 15;
    double Right = 15;
    double Top = 25;
    double Bottom = 25;
    double Gutter = 0;
    double Header = 15;
    double Footer = 15;
    double LeftHFTextIndent = 2;
    double RightHFTextIndent = 2;
    double HFInternalMargin = 0.5;
    bool MirrorMargins = false;

    TPrintHeaderFooter PageHeader;
    TPrintHeaderFooter PageFooter;
};

// --- The recent-projects list: the one list behind the recent-projects menu,
// the welcome page and MRU.xml.
class TRecentProjects : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxCount = 10;

    explicit TRecentProjects(QObject *parent = nullptr);

    // Most recent first.
    const QStringList &items() const { return m_items; }
    bool isEmpty() const { return m_items.isEmpty(); }
    void setItems(const QStringList &items);
    void clear();
    // Puts the file at the top with its absolute path: an entry naming the
    // same file (canonical paths compared, case-sensitively) is removed first
    // and the list keeps at most MaxCount entries.
    void add(const QString &fileName);
    // Removes the entries whose file no longer exists.
    void removeMissing();

signals:
    void changed();

private:
    QStringList m_items;
};

class TDebuggerSettings
{
public:
    TDebuggerSettings() = default;
    TDebuggerSettings(const TDebuggerSettings &) = default;
    TDebuggerSettings &operator=(const TDebuggerSettings &) = default;

    QString SolutionName;            // "JLINK" or "OCD"
    bool HardDebugPriority = false;  // debug on the hardware rather than the simulator
    QString ToolPath;                // J-Link software folder
    QString Protocol = QStringLiteral("JTAG"); // "JTAG" or "SWD"
    int Speed = 500;
    bool UseGUIMode = false;
    QStringList ScriptPaths;          // J-Flash project folders
    QStringList TargetCorrespondence; // "device=J-Link device" lines
    bool UseFlash = false;
    bool FlashAfterCompile = false;
    bool MinimizeJFlash = false;
    bool ShowFlashToolBar = false;
};

class TSettings
{
public:
    TSettings();
    TSettings(const TSettings &) = delete;
    TSettings &operator=(const TSettings &) = delete;

    // Settings.xml
    void LoadSettings();
    void SaveSettings() const;
    // CompilerSettings.xml
    void LoadCompilerSettings();
    void SaveCompilerSettings() const;
    // DebuggerSettings.xml, into and from DebuggerSettings
    void LoadDebuggerSettings();
    void SaveDebuggerSettings() const;
    // MRU.xml: the list is emptied, then filled in file order.
    void LoadRecentProjects(QStringList &list) const;
    void LoadRecentProjects(TRecentProjects &list) const;
    void SaveRecentProjects(const QStringList &list) const;
    void SaveRecentProjects(const TRecentProjects &list) const { SaveRecentProjects(list.items()); }
    // PrintSettings.xml: the header and footer lines are emptied first.
    void LoadPrintSettings(TPrintSettings &print) const;
    void SavePrintSettings(const TPrintSettings &print) const;

    // IDE
    QString WizardPath;
    int CommentStyle = 0; // 0 line comments "//", 1 braces around the selection
    bool ShowCompilerWindow = true;
    bool SaveBeforeCompile = true;
    bool SaveUserConfig = true;
    bool OpenLastProject = true;
    bool OpenLastFiles = true;
    QString MainWebSite;
    QString RSSFeed;
    bool ShowWelcomePage = true;
    bool PromptSnippet = true;
    bool UseMultipleBrowser = true;
    // BACKUP
    bool UseDirectoryName = false;
    bool ForceBackup = false;
    int FileNameType = 0; // 0 ask for the archive name, 1 build it from the templates
    QString BackupPath;
    QString BackupFileName;
    // FAVORITES
    QStringList Favorites;
    // INTERNAL_TOOLS/UART_TERMINAL
    QString COMPort = QStringLiteral("COM1");
    QString Baudrate = QStringLiteral("9600");
    QString Databits = QStringLiteral("8");
    QString Stopbits = QStringLiteral("1");
    QString Parity = QStringLiteral("None");
    QString FlowControl = QStringLiteral("None");
    bool OverwriteFile = false;
    QString LogFileName;
    // Compiler options
    bool CreateMapFile = false;
    bool CreateBinFile = false;
    bool CreateAsmFile = false;
    bool UseAnsiString = false;

    TDebuggerSettings DebuggerSettings;

    // The recent projects of this run (loaded from and saved to MRU.xml).
    TRecentProjects RecentProjects;
};

// The program's settings object (nullptr while it does not exist); the
// application context creates it at start and installs it here.
TSettings *IDESettings();
void setIDESettings(TSettings *settings);

} // namespace velmora::core
