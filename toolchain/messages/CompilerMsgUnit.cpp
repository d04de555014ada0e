/*
 * Turns the text of a compiler run and its linker into rows of a table model, and leads the editor
 * from such a row to its source line. ParseCompilerOutput walks the lines, passes error lines to
 * errorLine and the linker's lines to addLinkerRows, and keeps what it has learned in one
 * ParseState until the closing rows are written. Rows go through the free AddMessage to the
 * registered TCompilerMessages, and the editor is reached through the registered ISourceNavigator.
 * Both are process-wide pointers set from outside; without them the parser still counts errors,
 * but no row appears and no tab moves.
 */
#include "toolchain/messages/CompilerMsgUnit.h"

#include "pascal/PascalLanguageEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

#include <utility>

namespace velmora::toolchain {

namespace {
// A QPointer turns null by itself when the model is destroyed, so a late AddMessage finds no list
// rather than a dead one.
QPointer<TCompilerMessages> g_messages;
// Not owned, and not a QObject that a QPointer could watch: whoever installs a navigator has to
// set nullptr here before it is destroyed.
ISourceNavigator *g_navigator = nullptr;

// The decimal number of a location ("12 / 5" gives 12), blanks removed.
int locationLine(const QString &lineCol)
{
    // Without a "/" section 0 is the whole text, so "12" gives 12. Empty text gives 0.
    QString head = lineCol.section(QLatin1Char('/'), 0, 0);
    head.remove(QLatin1Char(' '));
    return head.toInt();
}

// The column of a location ("12 / 5" gives 5; 0 when it has none).
int locationColumn(const QString &lineCol)
{
    if (!lineCol.contains(QLatin1Char('/')))
        return 0;
    QString tail = lineCol.section(QLatin1Char('/'), 1, 1);
    tail.remove(QLatin1Char(' '));
    return tail.toInt();
}

QString projectFolder(const QString &projectFile)
{
    // Callers test projectFile for being empty before they rely on a path built from this folder.
    return QFileInfo(projectFile).absolutePath();
}

QString joined(const QString &folder, const QString &name)
{
    // Only the folder has its backslashes turned, so a search path such as "..\lib\" works on
    // every platform. cleanPath then folds doubled slashes and "..": "/p/app" with "../lib" in the
    // name's place gives "/p/lib".
    QString f = folder;
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(f + QLatin1Char('/') + name);
}
} // namespace

// ---------------------------------------------------------------- model

TCompilerMessages::TCompilerMessages(QObject *parent) : QAbstractTableModel(parent) {}

void TCompilerMessages::AddMessage(const QString &lineCol, const QString &unitName, const QString &text, int kind)
{
    // The new row's index is the count before the append: with 3 rows present it is 3.
    const int r = int(m_rows.size());
    beginInsertRows(QModelIndex(), r, r);
    m_rows.append({lineCol, unitName, text, kind});
    endInsertRows();
    // Emitted after endInsertRows, so that a listener asking the model for row r already finds it.
    emit rowAdded(r);
}

void TCompilerMessages::Clear()
{
    // A reset, not a removal of rows: views drop their indexes, and the Messages window takes
    // modelReset as the sign to forget its queued scrolls.
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

int TCompilerMessages::rowCount(const QModelIndex &parent) const
{
    // The table is flat. A tree view asks for the children of each row too, and has to get 0
    // there.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TCompilerMessages::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TCompilerMessages::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const TMessageRow &r = m_rows.at(index.row());
    // Answered for every column, so the delegate can colour the message cell without going to the
    // hidden kind column.
    if (role == KindRole)
        return r.Kind;
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case ColLineCol: return r.LineCol;
        case ColUnit: return r.UnitName;
        case ColMessage: return r.Text;
        case ColKind: return QString::number(r.Kind);
        default: return {};
        }
    }
    return {};
}

QVariant TCompilerMessages::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColLineCol: return QStringLiteral("Line/Col");
    case ColUnit: return QStringLiteral("Unit");
    case ColMessage: return QStringLiteral("Message");
    default: return QString();
    }
}

TCompilerMessages *CompilerMessages()
{
    return g_messages.data();
}

void setCompilerMessages(TCompilerMessages *messages)
{
    // The list is only pointed to, not taken over; nullptr unregisters it.
    g_messages = messages;
}

void AddMessage(const QString &lineCol, const QString &unitName, const QString &text, int kind)
{
    if (TCompilerMessages *m = CompilerMessages())
        m->AddMessage(lineCol, unitName, text, kind);
}

void AddMessageLater(const QString &text, int kind)
{
    // Both statics are shared by all calls and have no lock, so the calls must come from one
    // thread.
    static QVector<TMessageRow> pending;
    static bool queued = false;
    pending.append({QString(), QString(), text, kind});
    // The row is stored before this test. Rows handed in before the application object exists
    // therefore wait here, and go out with the first call made after it does.
    if (queued || !QCoreApplication::instance())
        return;
    queued = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        // The flag is reset and the rows are taken out before any is added. If a slot reacting to
        // a new row calls AddMessageLater, that row starts a fresh timer and the loop below is not
        // disturbed.
        queued = false;
        const QVector<TMessageRow> rows = std::exchange(pending, {});
        for (const TMessageRow &row : rows)
            AddMessage(row.LineCol, row.UnitName, row.Text, row.Kind);
    });
}

ISourceNavigator *SourceNavigator()
{
    return g_navigator;
}

void setSourceNavigator(ISourceNavigator *navigator)
{
    g_navigator = navigator;
}

// ---------------------------------------------------------------- parsing

void ParseMessageLocation(const QString &line, QString &lineCol, QString &unitName,
                          const QString &projectFileName)
{
    // The outputs are emptied first, because lineCol is built up by appending and may still hold
    // the location of an earlier line.
    lineCol.clear();
    unitName.clear();
    int stop = 0;
    while (stop < line.size() && line.at(stop) != QLatin1Char('(') && line.at(stop) != QLatin1Char(':'))
        ++stop;
    unitName = line.left(stop);
    // When neither "(" nor ":" occurs, the unit is the whole line and p lies beyond its end, so
    // the steps below add nothing. "blink.s:12: x" gives "12"; "blink.o:(.data+0x4)" gives no
    // location, since "(" and not a digit follows the colon.
    int p = stop + 1;
    while (p < line.size() && line.at(p).isDigit())
        lineCol += line.at(p++);
    if (p < line.size() && line.at(p) == QLatin1Char(',')) {
        ++p;
        QString col;
        while (p < line.size() && line.at(p).isDigit())
            col += line.at(p++);
        lineCol += QStringLiteral(" / ") + col;
    }
    // With the project file "Blink.kvproj" the unit becomes "Blink.sysinit", the name that
    // showFirstError later recognises as a start-up unit. Without a project file name the unit
    // stays as the compiler wrote it.
    if (unitName.toUpper() == QLatin1String("SYSINIT.TPS") && !projectFileName.isEmpty())
        unitName = QFileInfo(projectFileName).completeBaseName() + QStringLiteral(".sysinit");
}

namespace {

// What one ParseCompilerOutput call carries from line to line. lineCol and unitName hold the last
// located error, which showFirstError reads; firstErrorPending stays true until an error with a
// column has been led to; firstErrorRow is -1 until then.
struct ParseState {
    int errorCount = 0;
    bool hasError = false;
    bool firstErrorPending = true;
    int firstErrorRow = -1;
    QString lineCol;
    QString unitName;
};

// Rules 1.2/1.3 and 2: an error or fatal line. Returns true when the work on
// the line goes on with the next rule.
bool errorLine(const QString &line, const QString &separator, ParseState &s, const QString &projectFileName)
{
    ++s.errorCount;
    // The caller has found the word with a blank behind it, so the separator is present and at is
    // not negative. "blink.tps(12,5) Error: Illegal expression" splits into the head
    // "blink.tps(12,5)" and the text "Illegal expression".
    const int at = line.indexOf(separator);
    const QString head = line.left(at).trimmed();
    const QString text = line.mid(at + separator.size()).trimmed();
    if (head.contains(QLatin1Char('(')) && head.contains(QLatin1Char(')'))) {
        ParseMessageLocation(line, s.lineCol, s.unitName, projectFileName);
        AddMessage(s.lineCol, s.unitName, QStringLiteral("Error: ") + text, MsgPlain);
    } else {
        // No location ("Fatal: Can't find unit x used by y", "Error: Error
        // while linking", an assembler's "file.s:12: Error: ..."): a row all
        // the same, with what stood before the error's word.
        AddMessage(QString(), QString(),
                   QStringLiteral("Error: ") + (head.isEmpty() ? text : head + QLatin1Char(' ') + text), MsgPlain);
    }
    s.hasError = true;
    // True lets the caller go on to the step that shows the first error. Once that has happened,
    // the row added above is all an error line needs.
    return s.firstErrorPending;
}

// A routine as ld names it: the debug information's name ("USEIT",
// "main"), or without it the symbol, "UNIT_$$_ROUTINE$PARAMETERS" (a
// method: "UNIT$_$CLASS_$__$$_METHOD"; the program's own: "P$PROGRAM_$$_..."),
// which becomes "UNIT.ROUTINE".
QString routineName(const QString &symbol)
{
    // "BLINK_$$_SETUP$LONGINT" has the mark at 5 and becomes "BLINK.SETUP". For
    // "UNIT$_$TLED_$__$$_ON" the owner is "UNIT$_$TLED_$_", then "UNIT.TLED_$_", then "UNIT.TLED",
    // which gives "UNIT.TLED.ON".
    const int at = int(symbol.indexOf(QLatin1String("_$$_")));
    if (at < 0)
        return symbol;
    QString owner = symbol.left(at);
    if (owner.startsWith(QLatin1String("P$")))
        owner.remove(0, 2);
    owner.replace(QLatin1String("$_$"), QLatin1String("."));
    if (owner.endsWith(QLatin1String("_$_")))
        owner.chop(3);
    // Everything from the first "$" on describes parameters, so overloads of a routine end up with
    // the same name.
    const QString routine = symbol.mid(at + 4).section(QLatin1Char('$'), 0, 0);
    return owner + QLatin1Char('.') + routine;
}

// The source of a unit the linker names: in the project's folder, else in
// one of its search paths ('' when none holds it).
QString projectSource(const TParseProject &project, const QString &name)
{
    if (name.isEmpty() || project.projectFile.isEmpty())
        return QString();
    // The project's own folder is searched first and so wins over a file of the same name in a
    // search path.
    QStringList folders{projectFolder(project.projectFile)};
    folders += project.searchPaths;
    for (const QString &folder : folders) {
        const QString path = joined(folder, name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

// Where a routine's heading stands in its unit's source: its line as text,
// '' when the source or the routine is not found.
QString routineHeading(const TParseProject &project, const QString &file, const QString &routine)
{
    const QString source = projectSource(project, file);
    if (source.isEmpty())
        return QString();
    // Reading or scanning the source may throw. That costs the row only its location; the error
    // itself is still reported.
    try {
        const int line = codetools::RoutineHeadingLine(codetools::readSourceText(source), routine);
        return line > 0 ? QString::number(line) : QString();
    } catch (const std::exception &) {
        return QString();
    }
}

// The linker's lines under "Error while linking". An undefined reference
// ("FILE:LINE: undefined reference to `S'" when the object has line
// information, else "FILE:(SECTION+OFFSET): ...") becomes an error row that
// names what needs the symbol: the routine of ld's "OBJECT: in function
// `F':" line before it; a reference from data names the object itself
// ("OBJECT:(.data...): ...", no routine), whose unit is given. It is
// located at LINE of FILE, else at the heading of the routine in its
// unit's source (found in the project's folders), else not at all. Other
// lines are rows of their own. Returns the number of error rows added.
int addLinkerRows(const QStringList &linkerLines, const TParseProject &project)
{
    static const QRegularExpression inFunction(QStringLiteral("^(.*): in function `(.*)':$"));
    const QString projectFileName = QFileInfo(project.projectFile).fileName();
    const QString reference = QStringLiteral("undefined reference to ");
    // The routine of the last "in function" line. It is kept over several references, as one such
    // line can stand above more than one of them.
    QString routine;
    int errors = 0;
    for (const QString &l : linkerLines) {
        if (l.trimmed().isEmpty())
            continue;
        const QString m = LinkerMessage(l);
        if (const QRegularExpressionMatch f = inFunction.match(m); f.hasMatch()) {
            routine = routineName(f.captured(2));
            continue;
        }
        const int at = int(m.indexOf(reference));
        if (at <= 0) {
            // Some other message ends the group that belonged to the routine, so a later reference
            // is not put down to it. These rows do not count as errors.
            routine.clear();
            AddMessage(QString(), QString(), m, MsgPlain);
            continue;
        }
        QString lineCol, file, unitName;
        // Parsed twice on purpose: file keeps the name the linker gave, needed to find the source
        // on disk, while unitName may be changed to the project's ".sysinit" name for the row.
        // "blink.pas:42:" gives "42" and "blink.pas" in both.
        ParseMessageLocation(m.left(at).trimmed(), lineCol, file);
        ParseMessageLocation(m.left(at).trimmed(), lineCol, unitName, projectFileName);
        const bool fromData = file.endsWith(QLatin1String(".o"));
        const bool inRoutine = !routine.isEmpty() && !fromData;
        // The heading is looked up only when the linker gave no line, since its own line is the
        // more exact place.
        if (lineCol.isEmpty() && inRoutine)
            lineCol = routineHeading(project, file, routine);
        // A reference from the data of "blink.o" is reported as "... in unit blink", even if a
        // routine is still remembered from an earlier line.
        const QString needer = inRoutine ? routine : QStringLiteral("unit ") + QFileInfo(file).completeBaseName();
        AddMessage(lineCol, lineCol.isEmpty() ? QString() : unitName,
                   QStringLiteral("Error: ") + m.mid(at).trimmed() + QStringLiteral(" in ") + needer, MsgPlain);
        ++errors;
    }
    return errors;
}

void showFirstError(ParseState &s, const TParseProject &project)
{
    // Cleared before anything that can throw: the caller swallows exceptions, and a later error
    // must not move the editor again.
    s.firstErrorPending = false;
    const int line = locationLine(s.lineCol);
    // errorLine has just appended this error's row, so it is the last one. The row is noted before
    // the navigator is asked for, so that the list can scroll back to it even without an editor.
    if (TCompilerMessages *m = CompilerMessages())
        s.firstErrorRow = m->count() - 1;
    ISourceNavigator *nav = SourceNavigator();
    if (!nav)
        return;
    // An open tab comes first, then a file in the project's folder, then the search paths in their
    // order. showErrorLine works on the active document, so it has to follow the step that makes
    // the source active.
    if (nav->activateSourceTabByCaption(s.unitName)) {
        nav->showErrorLine(line);
        return;
    }
    const QString inProject = joined(projectFolder(project.projectFile), s.unitName);
    if (!project.projectFile.isEmpty() && QFileInfo(inProject).isFile()) {
        if (inProject.endsWith(QLatin1String(".sysinit")))
            nav->openStartupUnit(inProject);
        else
            nav->openSource(inProject);
        nav->showErrorLine(line);
        return;
    }
    for (const QString &folder : project.searchPaths) {
        const QString path = joined(folder, s.unitName);
        if (QFileInfo(path).isFile()) {
            nav->openSource(path);
            nav->showErrorLine(line);
            return;
        }
    }
}

} // namespace

QString LinkerMessage(const QString &line)
{
    QString t = line.trimmed();
    // Cuts at the last slash of either kind. With none, qMax gives -1 and the whole text remains.
    const auto baseName = [](const QString &path) {
        return path.mid(qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
    };
    // The linker's path: "…/arm-none-eabi-ld: ", "ld.exe: ".
    const int colon = int(t.indexOf(QLatin1String(": ")));
    // A blank before the first ": " means ordinary words, not a program's path. "Blink.o: in
    // function `main':" passes this test but is no linker name, so it stays whole.
    if (colon > 0 && !t.left(colon).contains(QLatin1Char(' '))) {
        const QString tool = baseName(t.left(colon)).toLower();
        if (tool == QLatin1String("ld") || tool == QLatin1String("ld.exe") || tool.endsWith(QLatin1String("-ld"))
            || tool.endsWith(QLatin1String("-ld.exe")))
            t = t.mid(colon + 2).trimmed();
    }
    // A file named first by its full path: its name only.
    if (t.startsWith(QLatin1Char('/')) || (t.size() > 2 && t.at(1) == QLatin1Char(':') && t.at(2) == QLatin1Char('\\'))) {
        int end = t.indexOf(QLatin1Char(' '));
        // The search starts at 2 after a drive letter, so that its colon is not taken for the end
        // of the path: "C:\p\Blink.o:(.data+0x4): x" is cut at the colon after ".o" and gives
        // "Blink.o:(.data+0x4): x".
        const int c = int(t.indexOf(QLatin1Char(':'), t.at(1) == QLatin1Char(':') ? 2 : 0));
        if (c > 0 && (end < 0 || c < end))
            end = c;
        if (end > 0)
            t = baseName(t.left(end)) + t.mid(end);
    }
    return t;
}

TCompilerOutputResult ParseCompilerOutput(const QStringList &outputLines, const TParseProject &project,
                                          const QStringList &linkerLines)
{
    ParseState s;
    bool linkerShown = false; // the link's failure and the linker's rows are given once
    const QString projectFileName = QFileInfo(project.projectFile).fileName();
    // From two lines up the last line is not examined: of 5 lines, those at 0 to 3 are. A single
    // line is.
    const int examined = outputLines.size() >= 2 ? int(outputLines.size()) - 1 : int(outputLines.size());
    for (int i = 0; i < examined; ++i) {
        const QString &line = outputLines.at(i);
        bool goOn = true;
        // The link's failure: the compiler puts it on the line after the
        // program's "end.", which is no place of the error; the linker's
        // rows say where.
        if (!linkerShown && line.contains(QLatin1String("Error while linking"))) {
            linkerShown = true;
            // The failed link counts as one error and each undefined reference as one more, so two
            // references make 3.
            ++s.errorCount;
            s.hasError = true;
            AddMessage(QString(), QString(), QStringLiteral("Error: Error while linking"), MsgPlain);
            s.errorCount += addLinkerRows(linkerLines, project);
            continue;
        }
        if (line.contains(QLatin1String("Fatal: "))) {
            // These lines only sum up errors already reported; as rows they would raise the count.
            if (line.contains(QLatin1String("compilation aborted")) || line.contains(QLatin1String("Fatal: There were")))
                continue;
            goOn = errorLine(line, QStringLiteral("Fatal:"), s, projectFileName);
        }
        if (goOn && line.contains(QLatin1String("Error: ")))
            goOn = errorLine(line, QStringLiteral("Error:"), s, projectFileName);
        // From here on an error line runs only while no error has been shown yet.
        if (!goOn)
            continue;
        if (line.contains(QLatin1String("lines compiled"))) {
            AddMessage(QString(), QString(), line.trimmed(), MsgPlain);
            continue;
        }
        // Has to stand before the "Warning:" rule, which drops warnings that do not speak of
        // deprecation and would swallow the user's own.
        if (line.contains(QLatin1String("User defined"))) {
            const QString marker = QStringLiteral("User defined:");
            const int at = line.indexOf(marker);
            const QString text = at < 0 ? QString() : line.mid(at + marker.size()).trimmed();
            if (line.contains(QLatin1String("Note")))
                AddMessage(QString(), QString(), QStringLiteral("Note: ") + text, MsgNote);
            else if (line.contains(QLatin1String("Hint")))
                AddMessage(QString(), QString(), QStringLiteral("Hint: ") + text, MsgNote);
            else if (line.contains(QLatin1String("Warning")))
                AddMessage(QString(), QString(), QStringLiteral("Warning: ") + text, MsgWarning);
            else
                AddMessage(QString(), QString(), QStringLiteral("Info: ") + text, MsgNote);
            continue;
        }
        if (line.contains(QLatin1String("Warning:"))) {
            if (line.contains(QLatin1String("is deprecated"))) {
                const int at = line.indexOf(QLatin1String("Warning:"));
                // 8 is the length of "Warning:".
                AddMessage(QString(), QString(),
                           QStringLiteral("Warning: ") + line.mid(at + 8).trimmed(), MsgWarning);
            }
            continue;
        }
        // Only a location with a column has the "/". An error that gives just a line gets its row
        // but leaves the place open for a later one.
        if (s.firstErrorPending && s.lineCol.contains(QLatin1Char('/'))) {
            // Opening a source may fail with an exception; the remaining lines and the closing
            // rows must still be handled.
            try {
                showFirstError(s, project);
            } catch (const std::exception &) {
            }
        }
    }

    TCompilerOutputResult result;
    result.errorCount = s.errorCount;
    result.firstErrorRow = s.firstErrorRow;
    if (s.hasError) {
        AddMessage(QString(), QString(), QStringLiteral("There are %1 error(s) !").arg(s.errorCount), MsgPlain);
        AddMessage(QString(), QString(), QStringLiteral("Compilation aborted."), MsgFailure);
        // Sent after the last row was added, because every added row asks to be scrolled to as
        // well. Being the latest request, this one leaves the view on the first error.
        if (s.firstErrorRow >= 0)
            if (TCompilerMessages *m = CompilerMessages())
                emit m->scrollToRow(s.firstErrorRow);
        result.ok = false;
    }
    return result;
}

void GotoMessageRow(const TMessageRow &row)
{
    if (row.LineCol.isEmpty())
        return;
    ISourceNavigator *nav = SourceNavigator();
    if (!nav)
        return;
    const int line = locationLine(row.LineCol);
    const QString active = nav->activeDocumentFileName();
    // The active document is compared first, so that among several tabs with the same file name
    // the user stays in the current one. A file that is not open is not opened here.
    if ((!active.isEmpty() && active.compare(row.UnitName, Qt::CaseInsensitive) == 0)
        || nav->activateSourceTabByFileName(row.UnitName)) {
        nav->showErrorLine(line);
        // A location without a column gives 0, which puts the caret at the line's start.
        nav->placeCaret(line, locationColumn(row.LineCol));
    }
}

} // namespace velmora::toolchain
