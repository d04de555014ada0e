/*
 * Turns the tool entries of a settings file into actions on the ribbon or in the editor's popup
 * menu, and runs the program behind an action when it is triggered. LoadTools first clears what an
 * earlier load made, then builds one action for each usable entry and settles its shortcut. A
 * trigger leads to LaunchTool, which splits the parameter line into words, fills in macros from
 * the current project and editor, and starts the program. The loaded actions, the menu separator
 * and the ribbon group are kept in one static record, so loading, removing and listing work on the
 * same set.
 */
#include "shell/tools/ExternalTools.h"

#include "core/base/Prompter.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/settings/ToolsSettings.h"
#include "platform/InstallPaths.h"
#include "platform/ui/RibbonBar.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/main/MainUnit.h"
#include "shell/documents/SourceEditorUnit.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/build/CompilerWindowUnit.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QProcess>

#include <memory>

namespace velmora::shell {

namespace {

// Holds the replaceable start function. While it is empty, LaunchTool runs the program through
// QProcess itself.
TToolStarter &starter()
{
    static TToolStarter s;
    return s;
}

// These objects belong to the form or the menu and can be destroyed there first. The QPointers
// then turn null instead of dangling.
struct TLoaded {
    QList<QPointer<TToolAction>> Tools;
    QPointer<QAction> Separator;
    QPointer<platform::ui::TRibbonGroup> Group;
};

TLoaded &loaded()
{
    static TLoaded l;
    return l;
}

// The group is searched by caption once and then cached; the search runs again only if the group
// was destroyed. Both captions must match here because LoadTools switches between them. The form
// may not be null while nothing is cached.
platform::ui::TRibbonGroup *toolsGroup(TMainForm *form)
{
    TLoaded &l = loaded();
    if (!l.Group)
        for (platform::ui::TRibbonGroup *g : form->findChildren<platform::ui::TRibbonGroup *>())
            if (g->caption() == QLatin1String("External Tools") || g->caption() == QLatin1String("Ext. Tools"))
                l.Group = g;
    return l.Group;
}

// The result can be dropped because LaunchTool reports its own failures.
void launchFromSender(QObject *sender)
{
    if (auto *tool = qobject_cast<TToolAction *>(sender))
        LaunchTool(*tool);
}

// A key without Ctrl, Alt or Meta that enters or removes text in an editor.
bool typesText(const QKeyCombination &key)
{
    // Shift is left out on purpose: Shift+A still types a letter and goes on to the checks below.
    if (key.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        // Qt numbers character keys by their code, such as 0x41 for A, while Escape starts the
        // special keys at 0x01000000. F5 therefore lies above the limit and does not count as
        // text.
        return key.key() < Qt::Key_Escape; // the keys of characters
    }
}

QString shortcutText(const QKeySequence &shortcut)
{
    return shortcut.toString(QKeySequence::PortableText);
}

// A command as the user knows it: its caption, or for a button without one
// (the debugger's) its hint.
QString commandName(const QAction &command)
{
    // The mnemonic mark goes, so "&Open" is shown as "Open".
    QString name = command.text().remove(QLatin1Char('&')).simplified();
    if (name.isEmpty())
        name = command.statusTip().simplified();
    return name.isEmpty() ? command.objectName() : name;
}

} // namespace

TToolMacroContext CurrentToolMacroContext()
{
    TToolMacroContext c;
    if (core::TIDEProject *p = core::CurrentProject()) {
        c.HasProject = true;
        c.HexFile = toolchain::ProjectOutputFile(*p, QStringLiteral("hex"));
        c.ProjectFile = p->FileName();
        c.ProgramFile = p->GetProgramFile();
        c.Device = p->Device();
        // Without a platform the clock stays empty, and since a project is open its macro then
        // expands to nothing rather than staying as written.
        if (toolchain::TARMPlatform *platform = toolchain::TARMPlatform::of(p))
            c.Clock = platform->Properties().Crystal.Value;
    }
    if (TDocumentManager *d = DocumentManager())
        if (TDocument *doc = d->ActiveDocument())
            if (TSourceEditor *editor = doc->GetEditor()) {
                c.HasEditor = true;
                c.UnitFile = doc->FileName;
                // This is the text in the editor, so it can differ from the file on disk that
                // UnitFile names.
                c.UnitCode = editor->text();
                c.Selection = editor->selectedText();
            }
    return c;
}

// Makes one pass from left to right. A macro whose project or editor is absent stays in the text
// literally, as does any unknown %NAME%.
QString ExpandToolMacros(const QString &text, const TToolMacroContext &c)
{
    // The values are references into the context, which spares copying a whole unit's code for
    // each call.
    const struct {
        QLatin1String macro;
        bool available;
        const QString &value;
    } macros[] = {
        {QLatin1String("%FULL_HEX_FILENAME%"), c.HasProject, c.HexFile},
        {QLatin1String("%FULL_PROJECT_FILENAME%"), c.HasProject, c.ProjectFile},
        {QLatin1String("%PROGRAM_UNIT_FILENAME%"), c.HasProject, c.ProgramFile},
        {QLatin1String("%PROJECT_CLOCK%"), c.HasProject, c.Clock},
        {QLatin1String("%DEVICE_NAME%"), c.HasProject, c.Device},
        {QLatin1String("%CURRENT_UNIT_FILENAME%"), c.HasEditor, c.UnitFile},
        {QLatin1String("%CURRENT_UNIT_CODE%"), c.HasEditor, c.UnitCode},
        {QLatin1String("%SELECTED_CODE%"), c.HasEditor, c.Selection},
    };
    QString out;
    int i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text.at(i) == QLatin1Char('%'))
            for (const auto &m : macros)
                if (m.available && QStringView(text).mid(i).startsWith(m.macro)) {
                    out += m.value;
                    // Steps over the macro in the source text only. The inserted value is not
                    // scanned again, so a selection that itself contains %DEVICE_NAME% arrives
                    // unchanged.
                    i += m.macro.size();
                    replaced = true;
                    break;
                }
        if (!replaced)
            out += text.at(i++);
    }
    return out;
}

// Splits in the manner of a POSIX shell, without running one. For example, -o "my file" d'e f'
// gives the three words -o, my file and de f. An unclosed quote sets the error and returns an
// empty list; on success the error is left untouched.
QStringList SplitToolParameters(const QString &line, QString *error)
{
    QStringList words;
    QString word;
    bool inWord = false; // a word has begun, "" and '' included
    const int n = int(line.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            // Tests the flag and not the word's length, so "" yields an empty argument while a run
            // of blanks yields none.
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == QLatin1Char('\\')) {
            if (i + 1 < n && line.at(i + 1) == QLatin1Char('\n'))
                ++i; // a continued line
            else if (i + 1 < n)
                word += line.at(++i);
            else
                word += c;
        } else if (c == QLatin1Char('\'')) {
            // Nothing is escaped between single quotes, so the next single quote always closes.
            const int close = int(line.indexOf(QLatin1Char('\''), i + 1));
            if (close < 0) {
                if (error)
                    *error = QStringLiteral("a single quote is not closed");
                return {};
            }
            word += line.mid(i + 1, close - i - 1);
            // Continues behind the closing quote without ending the word, so quoted and plain
            // pieces join.
            i = close;
        } else if (c == QLatin1Char('"')) {
            int j = i + 1;
            for (; j < n && line.at(j) != QLatin1Char('"'); ++j) {
                const QChar d = line.at(j);
                // Within double quotes a backslash disappears only before a line break, $, a
                // backquote, a double quote or another backslash. "C:\dir" therefore keeps its
                // backslash.
                if (d == QLatin1Char('\\') && j + 1 < n) {
                    const QChar e = line.at(j + 1);
                    if (e == QLatin1Char('\n')) {
                        ++j;
                        continue;
                    }
                    if (e == QLatin1Char('$') || e == QLatin1Char('`') || e == QLatin1Char('"') || e == QLatin1Char('\\')) {
                        word += e;
                        ++j;
                        continue;
                    }
                }
                word += d;
            }
            if (j >= n) {
                if (error)
                    *error = QStringLiteral("a double quote is not closed");
                return {};
            }
            i = j;
        } else {
            word += c;
        }
    }
    if (inWord)
        words << word;
    return words;
}

// Splitting comes before expanding, so blanks and quotes inside a value cannot break it up. With
// the hex file /my dir/a.hex, the line -f %FULL_HEX_FILENAME% gives exactly two arguments.
QStringList ExpandToolArguments(const QString &params, const TToolMacroContext &context, QString *error)
{
    QStringList arguments = SplitToolParameters(params, error);
    for (QString &a : arguments)
        a = ExpandToolMacros(a, context);
    return arguments;
}

void setToolStarter(TToolStarter s)
{
    starter() = std::move(s);
}

// True means the program was started, not that it succeeded. A bad end is reported later from the
// finished handler, after this function has returned.
bool LaunchTool(const TToolAction &tool)
{
    const QString name = QStringLiteral("External tool \"") + tool.ToolName + QStringLiteral("\": ");
    auto fail = [](const QString &text) { toolchain::AddMessage(QString(), QString(), text, toolchain::MsgFailure); };
    QString splitError;
    const QStringList arguments = ExpandToolArguments(tool.Parameters, CurrentToolMacroContext(), &splitError);
    if (!splitError.isEmpty()) {
        fail(name + QStringLiteral("its parameters do not split into words: ") + splitError + QStringLiteral(" in ") +
             tool.Parameters);
        return false;
    }
    // An installed starter replaces the whole QProcess part, including the watch on the exit code.
    if (starter()) {
        if (starter()(tool.ToolPath, arguments))
            return true;
        fail(name + QStringLiteral("cannot start ") + tool.ToolPath);
        return false;
    }
    // The run watches the tool to its end; it goes with the tool (or, should
    // the program end first, leaves the tool running).
    auto *process = new QProcess;
    // The tool reads end of file at once and its normal output is dropped. Only the error output
    // is collected.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // Shared between the two handlers, which outlive this call.
    auto errors = std::make_shared<QByteArray>();
    QObject::connect(process, &QProcess::readyReadStandardError, process, [process, errors] {
        // The end of what it says is what tells; 8 KiB of it are kept.
        *errors += process->readAllStandardError();
        if (errors->size() > 8192)
            *errors = errors->right(8192);
    });
    QObject::connect(process, &QProcess::finished, process,
                     [process, errors, name, fail](int code, QProcess::ExitStatus status) {
        *errors += process->readAllStandardError();
        // Deletion is deferred because this runs inside a signal of the process itself.
        process->deleteLater();
        if (status == QProcess::NormalExit && code == 0)
            return;
        QString text = name + (status == QProcess::CrashExit
                                   ? QStringLiteral("ended by signal %1").arg(code)
                                   : QStringLiteral("ended with exit code %1").arg(code));
        QStringList lines = QString::fromLocal8Bit(*errors).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString &line : lines)
            line = line.trimmed();
        // Lines that held only blanks or a carriage return are empty after trimming and would
        // otherwise use up places among the three lines shown. Of a, b, c, d the message ends with
        // "b / c / d".
        lines.removeAll(QString());
        if (!lines.isEmpty())
            text += QStringLiteral(". ") + lines.mid(std::max(0, int(lines.size()) - 3)).join(QStringLiteral(" / "));
        fail(text);
    });
    process->start(tool.ToolPath, arguments);
    // Blocks the caller until the program has started or failed to, for at most ten seconds.
    if (!process->waitForStarted(10000)) {
        fail(name + QStringLiteral("cannot start ") + tool.ToolPath + QStringLiteral(": ") + process->errorString());
        // Cuts the handlers off first, so a late finished signal cannot add a second message for
        // the same failure.
        process->disconnect();
        process->deleteLater();
        return false;
    }
    return true;
}

// An empty result means the shortcut is acceptable, which includes having none. The checks run
// from text keys over the main window's commands to the other tools, and the first hit gives the
// message.
QString ToolShortcutRefusal(const QKeySequence &shortcut, const QList<core::TToolObject> &others)
{
    if (shortcut.isEmpty())
        return {};
    // Only the first key of a sequence matters: Ctrl+K, A passes because A comes after Ctrl+K.
    if (typesText(shortcut[0]))
        return QStringLiteral("The shortcut %1 types text. Choose a key with Ctrl or Alt, or a function key.")
            .arg(shortcutText(shortcut));
    if (TMainForm *form = MainForm())
        for (const QAction *command : form->commandActions())
            if (command->shortcuts().contains(shortcut))
                return QStringLiteral("The shortcut %1 is already used by \"%2\".")
                    .arg(shortcutText(shortcut), commandName(*command));
    // The stored text is parsed before comparing, so two spellings of the same keys still collide.
    for (const core::TToolObject &tool : others)
        if (!tool.Shortcut.isEmpty() &&
            QKeySequence::fromString(tool.Shortcut, QKeySequence::PortableText) == shortcut)
            return QStringLiteral("The shortcut %1 is already used by the tool \"%2\".")
                .arg(shortcutText(shortcut), tool.Name);
    return {};
}

void RemoveTools(TMainForm *form)
{
    TLoaded &l = loaded();
    // Deleting an action also takes it out of the widgets and menus that hold it. Pointers already
    // null are harmless to delete.
    for (const QPointer<TToolAction> &t : l.Tools)
        delete t.data();
    l.Tools.clear();
    // The pointer becomes null here, which makes the next load create a new separator.
    delete l.Separator.data();
    if (platform::ui::TRibbonGroup *g = toolsGroup(form))
        g->clear();
}

QList<TToolAction *> LoadedTools()
{
    QList<TToolAction *> list;
    for (const QPointer<TToolAction> &t : loaded().Tools)
        if (t)
            list << t.data();
    return list;
}

// Can be called again to reload. The group is hidden first and shown again only by a ribbon tool,
// so a missing file or one without such tools leaves it hidden.
void LoadTools(TMainForm *form, const QString &fileName)
{
    platform::ui::TRibbonGroup *group = toolsGroup(form);
    if (group)
        group->hide();
    RemoveTools(form);
    const QString file = fileName.isEmpty() ? platform::programPath(QString::fromLatin1(core::kToolsFile)) : fileName;
    if (!QFileInfo::exists(file))
        return;
    QFileIconProvider icons;
    QMenu *menu = EditorMenus().EditorPopupMenu;
    TLoaded &l = loaded();
    int ribbonTools = 0;
    QList<core::TToolObject> accepted;
    QStringList faults;
    const QList<core::TToolObject> tools = core::LoadTools(file, &faults);
    // A fault in the file is reported, but the entries that could be read are still loaded.
    for (const QString &fault : faults)
        toolchain::AddMessageLater(fault, toolchain::MsgFailure);
    for (const core::TToolObject &t : tools) {
        // Visibility 0 places a tool on the ribbon and 1 in the editor's popup menu. Other values,
        // and paths that are not an existing file, are passed over without a message.
        if ((t.Visibility != 0 && t.Visibility != 1) || !QFileInfo(t.FullPath).isFile())
            continue;
        if (t.Visibility == 1 && !menu)
            continue;
        auto *action = new TToolAction(t.Name, form);
        action->ToolName = t.Name;
        action->ToolPath = t.FullPath;
        action->Parameters = t.Params;
        action->MenuItem = t.Visibility == 1;
        action->setIcon(icons.icon(QFileInfo(t.FullPath)));
        const QKeySequence shortcut = QKeySequence::fromString(t.Shortcut, QKeySequence::PortableText);
        // Compared only with tools taken earlier in this load, so of two tools sharing a key the
        // first in the file keeps it.
        const QString refused = ToolShortcutRefusal(shortcut, accepted);
        if (!refused.isEmpty())
            toolchain::AddMessageLater(QStringLiteral("%1: the tool \"%2\" has no shortcut. %3")
                                           .arg(QLatin1String(core::kToolsFile), t.Name, refused),
                                       toolchain::MsgFailure);
        else if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        accepted << t;
        // The tool stays in the list without the refused key, so a later message names only a tool
        // that really holds its shortcut.
        if (!refused.isEmpty())
            accepted.last().Shortcut.clear();
        QObject::connect(action, &QAction::triggered, action, [action] { launchFromSender(action); });
        l.Tools << action;
        if (t.Visibility == 0) {
            action->setToolTip(t.Shortcut.isEmpty() ? t.Name
                                                    : t.Name + QStringLiteral("  (") + t.Shortcut + QLatin1Char(')'));
            // Adding the action to the form lets its shortcut work even when there is no ribbon
            // group.
            form->addAction(action);
            if (group) {
                group->show();
                // The count is raised further below, so the first tool sets the short caption and
                // the second changes it to the long one.
                group->setCaption(ribbonTools == 0 ? QStringLiteral("Ext. Tools") : QStringLiteral("External Tools"));
                // 46 by 66 pixels each, 48 apart from 3 pixels in: 52
                // pixels for one tool, 48 more for each further one (wider
                // only where the caption or a tool's name needs it).
                group->setItemPlaces(3, 2, 3);
                platform::ui::TRibbonButton *button = group->addLargeButton(action);
                // A button wanting 40 pixels gets 46, and one wanting 60 gets 60.
                button->setFixedSize(std::max(46, button->sizeHint().width()), platform::ui::TRibbonGroup::ContentHeight);
            }
            ++ribbonTools;
        } else {
            // Made with the first popup tool, so the menu gets no separator when there is none.
            if (!l.Separator) {
                l.Separator = new QAction(menu);
                l.Separator->setSeparator(true);
                l.Separator->setText(QStringLiteral("-"));
                l.Separator->setToolTip(QStringLiteral("Tools"));
                menu->addAction(l.Separator);
            }
            // Limits the key to focus within a widget holding the action or its children, instead
            // of the whole window.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            menu->addAction(action);
        }
    }
}

} // namespace velmora::shell
