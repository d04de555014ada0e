/*
 * The debugger's signals and the editor's questions meet here. A stop signal clears the execution
 * line in the other source documents and sets it in the one stopped at, while session queries and
 * commands go on to the debugger. The debugger is held by a guarded pointer, so once it is
 * destroyed the queries answer "no session" or empty and commands are dropped.
 */
#include "shell/debugger/DebugSessionAdapter.h"

#include "shell/documents/DocumentManagerUnit.h"
#include "shell/documents/DocumentRules.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "toolchain/debug/ui/DebugWindowUnit.h"

#include <QFileInfo>

namespace velmora::shell {

TDebugSessionAdapter::TDebugSessionAdapter(toolchain::TIDEDebugger *debugger, QObject *parent)
    : QObject(parent)
    , m_debugger(debugger)
{
    connect(debugger, &toolchain::TIDEDebugger::stopLocation, this, &TDebugSessionAdapter::ShowExecutionLine);
    connect(debugger, &toolchain::TIDEDebugger::executionLineCleared, this, &TDebugSessionAdapter::ClearExecutionLines);
}

bool TDebugSessionAdapter::InSession() const
{
    return m_debugger && m_debugger->Running();
}

bool TDebugSessionAdapter::ProgramStopped() const
{
    return InSession() && m_debugger->StopLine() >= 0;
}

namespace {

// The rows of "NAME=0xADDRESS" lines.
template <typename Row>
QList<Row> rowsOf(const QStringList &lines)
{
    QList<Row> rows;
    // The split is at the first '=' only: "R0=0x20" gives "R0" and "0x20", and a later '=' stays
    // in the value. A line without '=' becomes a name with an empty value.
    for (const QString &line : lines)
        rows.append({line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1)});
    return rows;
}

} // namespace

QList<toolchain::TRegisterRow> TDebugSessionAdapter::RegisterRows() const
{
    // The device's registers as the Debug Window lists them.
    const toolchain::ui::TDebugWindowForm *watches = toolchain::ui::DebugWindowForm();
    // The rows come from the window's list, so without a Debug Window there are none, even during
    // a session.
    return watches ? rowsOf<toolchain::TRegisterRow>(watches->RegisterListLines()) : QList<toolchain::TRegisterRow>();
}

QList<toolchain::TVariableRow> TDebugSessionAdapter::GlobalVariables() const
{
    // The program's global variables under their Pascal names, as the
    // Debug Window's global list holds them ("info var" names them
    // U_$P$BLINK_$$_COUNTER).
    if (!m_debugger)
        return {};
    return rowsOf<toolchain::TVariableRow>(toolchain::ui::GlobalVariableList(m_debugger->Model().Variables()));
}

void TDebugSessionAdapter::SendCommand(const QString &command, const QString &argument)
{
    if (m_debugger)
        m_debugger->SendCommand(command, argument);
}

void TDebugSessionAdapter::Request(const QString &command, const QString &argument,
                                   toolchain::TDebugAnswerHandler onAnswer)
{
    // When the debugger is gone, onAnswer is dropped without being called, so a caller must not
    // wait for it.
    if (m_debugger)
        m_debugger->Request(command, argument, std::move(onAnswer));
}

void TDebugSessionAdapter::ShowExecutionLine(const QString &fileName, int line)
{
    TDocumentManager *documents = DocumentManager();
    if (!documents || line < 1)
        return;
    const QString name = QFileInfo(fileName).fileName();
    TDocument *found = nullptr;
    for (int i = 0; i < documents->DocumentCount(); ++i) {
        TDocument *d = documents->GetDocument(i);
        if (d->DocumentClass() != dcSourceEditor || !d->GetSourceEditorForm())
            continue;
        // Paths are left out of the comparison, so the debugger may name the file by another
        // directory or letter case. The first match in document order wins; the loop goes on after
        // it to clear the line in the remaining source documents.
        if (!found && QFileInfo(d->FileName).fileName().compare(name, Qt::CaseInsensitive) == 0)
            found = d;
        else
            d->GetSourceEditorForm()->SetExecutionLine(0);
    }
    // Reached with no open match, the file is opened only if it is on disk under the debugger's
    // full name. Otherwise no execution line is shown, the old ones being cleared already.
    if (!found && QFileInfo::exists(fileName))
        found = documents->OpenSource(fileName);
    if (!found || !found->GetSourceEditorForm())
        return;
    if (documents->ActiveDocument() != found)
        found->Activate();
    found->GotoLine(line);
    found->GetSourceEditorForm()->SetExecutionLine(line);
}

void TDebugSessionAdapter::ClearExecutionLines()
{
    TDocumentManager *documents = DocumentManager();
    if (!documents)
        return;
    for (int i = 0; i < documents->DocumentCount(); ++i) {
        TDocument *d = documents->GetDocument(i);
        if (d->DocumentClass() == dcSourceEditor && d->GetSourceEditorForm())
            d->GetSourceEditorForm()->SetExecutionLine(0);
    }
}

} // namespace velmora::shell
