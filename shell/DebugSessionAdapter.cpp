/*
 * Passes questions and commands on to the debugger and turns its stop reports into a marked line
 * in the source editors. The mark lives in the editor forms, so both slots walk the document
 * manager's list to set or remove it. Without a debugger or a document manager the methods do
 * nothing or return empty results.
 */
#include "shell/DebugSessionAdapter.h"

#include "shell/DocumentManagerUnit.h"
#include "shell/DocumentRules.h"
#include "toolchain/debug/IDEDebuggerUnit.h"

#include <QFileInfo>

namespace velmora::shell {

TDebugSessionAdapter::TDebugSessionAdapter(toolchain::TIDEDebugger *debugger, QObject *parent)
    : QObject(parent)
    , m_debugger(debugger)
{
    // This object is the context of both connections, so Qt drops them when the adapter is
    // destroyed.
    connect(debugger, &toolchain::TIDEDebugger::stopLocation, this, &TDebugSessionAdapter::ShowExecutionLine);
    connect(debugger, &toolchain::TIDEDebugger::executionLineCleared, this, &TDebugSessionAdapter::ClearExecutionLines);
}

bool TDebugSessionAdapter::InSession() const
{
    return m_debugger && m_debugger->Running();
}

QList<toolchain::TRegisterRow> TDebugSessionAdapter::RegisterRows() const
{
    // The device's register list belongs to the register window, which
    // fills it; the session has none of its own.
    return {};
}

QList<toolchain::TVariableRow> TDebugSessionAdapter::GlobalVariables() const
{
    QList<toolchain::TVariableRow> rows;
    if (!m_debugger)
        return rows;
    // "0xADDR  NAME=" or "0xADDR <NAME>=...": the address and the symbol.
    for (const QString &line : m_debugger->Model().Variables()) {
        // "0x20000010  <Counter>=5" is cut at the '=' and split into "0x20000010" and "<Counter>";
        // SkipEmptyParts swallows the double space. The row becomes {"Counter", "0x20000010"}.
        const QStringList left = line.section(QLatin1Char('='), 0, 0).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (left.size() < 2 || !left.first().startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            continue;
        QString name = left.at(1);
        name.remove(QLatin1Char('<')).remove(QLatin1Char('>'));
        // A name such as "Buffer+4" points inside a symbol, so it gets no row of its own.
        if (!name.isEmpty() && !name.contains(QLatin1Char('+')))
            rows.append({name, left.first()});
    }
    return rows;
}

void TDebugSessionAdapter::SendCommand(const QString &command, const QString &argument)
{
    if (m_debugger)
        m_debugger->SendCommand(command, argument);
}

void TDebugSessionAdapter::Request(const QString &command, const QString &argument,
                                   toolchain::TDebugAnswerHandler onAnswer)
{
    // Without a debugger the handler is dropped and never called, so a caller must not wait for
    // it.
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
        // Only the file name counts, not the folder, and the first match wins. Every other source
        // editor loses its mark in the same pass, which leaves at most one marked line.
        if (!found && QFileInfo(d->FileName).fileName().compare(name, Qt::CaseInsensitive) == 0)
            found = d;
        else
            d->GetSourceEditorForm()->SetExecutionLine(0);
    }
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
