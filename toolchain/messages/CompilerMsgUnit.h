#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVector>

namespace velmora::toolchain {

// Kinds of a Messages row.
enum MessageKind : int {
    MsgPlain = 0,   // plain information, the compiler's error rows, the error count
    MsgNote = 1,    // note, hint, information
    MsgWarning = 2, // warning
    MsgSuccess = 10,
    MsgFailure = 20 // abort or failure of the IDE's own steps and tools
};

struct TMessageRow {
    QString LineCol;  // "12", "12 / 5" or empty
    QString UnitName; // file name without folder, or empty
    QString Text;
    int Kind = MsgPlain;
};

// The rows of the Messages list. The "Messages" tool window shows this model;
// the build, the debugger, the flash back ends and plug-ins append to it.
class TCompilerMessages : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColLineCol, ColUnit, ColMessage, ColKind, ColumnCount };
    enum Role { KindRole = Qt::UserRole + 1 };

    explicit TCompilerMessages(QObject *parent = nullptr);

    void AddMessage(const QString &lineCol, const QString &unitName, const QString &text, int kind);
    void Clear();
    const QVector<TMessageRow> &rows() const { return m_rows; }
    int count() const { return int(m_rows.size()); }
    const TMessageRow &row(int i) const { return m_rows.at(i); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A row was appended and wants to be scrolled into view.
    void rowAdded(int row);
    // A row asks to be scrolled into view again (the first error of a build).
    void scrollToRow(int row);

private:
    QVector<TMessageRow> m_rows;
};

// The Messages list of the running program (nullptr while none exists); the
// tool window's model.
TCompilerMessages *CompilerMessages();
void setCompilerMessages(TCompilerMessages *messages);

// Appends a row to the Messages list when it exists; does nothing otherwise.
void AddMessage(const QString &lineCol, const QString &unitName, const QString &text, int kind);
// Appends the row once the event loop runs: for faults found while the
// program's windows are made, before the Messages list exists and before
// opening the last project empties it. Without a list then, nothing.
void AddMessageLater(const QString &text, int kind);

// What the Messages list needs of the editor tabs to lead the user to a line.
// The document manager implements it; while none is installed nothing moves.
class ISourceNavigator
{
public:
    virtual ~ISourceNavigator() = default;
    // Selects the first source tab whose caption is exactly `caption`.
    virtual bool activateSourceTabByCaption(const QString &caption) = 0;
    // Selects the first source tab whose file name (without folder) equals
    // `fileName` ignoring case.
    virtual bool activateSourceTabByFileName(const QString &fileName) = 0;
    // File name (without folder) of the active document, empty when none.
    virtual QString activeDocumentFileName() const = 0;
    // Opens a Pascal source, or a start-up unit source, and makes it active.
    virtual void openSource(const QString &path) = 0;
    virtual void openStartupUnit(const QString &path) = 0;
    // On the active document: top line := line - 5, error line := line, repaint.
    virtual void showErrorLine(int line) = 0;
    // On the active document: the caret at line and column (1-based; 0: the
    // line's start), scrolled into view, the editor focused.
    virtual void placeCaret(int line, int column) { Q_UNUSED(line) Q_UNUSED(column) }
};

ISourceNavigator *SourceNavigator();
void setSourceNavigator(ISourceNavigator *navigator);

// Splits "blink.tps(12,5) Error: x" into the unit name "blink.tps" and the
// location "12 / 5". A unit "SysInit.tps" becomes the project's ".sysinit"
// file name (projectFileName: the project file without folder).
void ParseMessageLocation(const QString &line, QString &lineCol, QString &unitName,
                          const QString &projectFileName = QString());

// What the output parser needs of the project.
struct TParseProject {
    QString projectFile;     // full path of the .kvproj file
    QStringList searchPaths; // the project's search paths
};

struct TCompilerOutputResult {
    bool ok = true;        // no error line was found
    int errorCount = 0;
    int firstErrorRow = -1; // Messages row to scroll back to, -1 when none
};

// Turns the compiler's output lines into Messages rows, counts the errors and
// leads the editor to the first located error. The compiler's "Error while
// linking" (placed after the program's last line) is a row without location,
// followed by the rows of `linkerLines` (what the linker wrote to standard
// error, as LinkerMessage gives it): an undefined reference is an error row
// naming the routine (or unit) that needs the symbol, at the line ld names
// when the object has line information, else at the routine's heading in
// its unit's source (in the project's folder or a search path), else
// without location. The error count counts every error row.
TCompilerOutputResult ParseCompilerOutput(const QStringList &outputLines, const TParseProject &project,
                                          const QStringList &linkerLines = {});

// A line the linker wrote, without the linker's own path in front and with
// the folders of the file it names first: "/usr/bin/arm-none-eabi-ld:
// /tmp/p/Blink.o: in function `main':" gives "Blink.o: in function `main':".
QString LinkerMessage(const QString &line);

// Double-click on a Messages row: leads an open editor to the row's line.
void GotoMessageRow(const TMessageRow &row);

} // namespace velmora::toolchain
