/*
 * Records editing commands in a source editor, plays them back and keeps them as text files
 * managed from a list window. One shared recorder follows the document manager: when another
 * source document becomes active, it makes a new QsciMacro for that editor and carries the
 * recorded text over. The window's actions take the macro's name from the list selection, drive
 * the recorder and read or write its text. Text that the current QsciMacro does not hold waits in
 * m_prefix, and Save joins the two, so code that drops either must call Save first.
 */
#include "shell/editing/MacroEditorUnit.h"

#include "core/project/ui/IDEInputDialogUnit.h"

#include "core/base/Prompter.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/data/TovalekUtils.h"
#include "core/theme/ui/ThemeStyle.h"
#include "platform/AtomicFile.h"
#include "platform/CheckedRead.h"
#include "platform/InstallPaths.h"
#include "platform/ui/ActionUpdater.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/editing/EditorCommandRules.h"
#include "shell/main/MainUnit.h"
#include "shell/main/ShellResources.h"
#include "shell/documents/SourceEditorUnit.h"
#include "shell/main/Velmorix.h"

#include <Qsci/qscimacro.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QToolBar>
#include <QVBoxLayout>

namespace velmora::shell {

namespace {

// A QPointer, so MacroRecorder() returns nullptr again once the owner has deleted the recorder.
QPointer<TMacroRecorder> g_recorder;
TAskMacroName g_askName;

bool askNameWithDialog(QString &name)
{
    name.clear();
    return core::InputQuery(QStringLiteral("Add a Macro"), QStringLiteral("Setup the name of your new macro"), 3,
                            name);
}

TSourceEditorForm *activeSourceForm()
{
    TDocumentManager *dm = DocumentManager();
    TDocument *document = dm ? dm->ActiveDocument() : nullptr;
    // A document of another kind counts as no editor, which turns the record and play actions off
    // while it is active.
    return document && document->DocumentClass() == dcSourceEditor ? document->GetSourceEditorForm() : nullptr;
}

// The tool bar's pictures: record, play and stop as a tape recorder's.
QIcon drawnIcon(int kind)
{
    QPixmap pix(16, 16);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case 0:
        p.setPen(QPen(QColor(0x80, 0x00, 0x00), 1));
        p.setBrush(QColor(0xD8, 0x20, 0x20));
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        break;
    case 1: {
        QPainterPath path;
        path.moveTo(4, 2.5);
        path.lineTo(13.5, 8);
        path.lineTo(4, 13.5);
        path.closeSubpath();
        p.setPen(QPen(QColor(0x10, 0x50, 0x10), 1));
        p.setBrush(QColor(0x30, 0xA0, 0x30));
        p.drawPath(path);
        break;
    }
    default:
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
        p.setBrush(QColor(0x60, 0x60, 0x70));
        // The half-pixel coordinates keep the outline sharp under antialiasing: a 1-wide pen
        // centred on 3.5 covers exactly the pixel from 3 to 4.
        p.drawRect(QRectF(3.5, 3.5, 9, 9));
        break;
    }
    return QIcon(pix);
}

} // namespace

// ---------------------------------------------------------------------------

TMacroRecorder::TMacroRecorder(QObject *parent) : QObject(parent) {}

TMacroRecorder::~TMacroRecorder()
{
    // The macro is a child of its editor, so it may already be gone; the QPointer is then null and
    // the delete does nothing.
    delete m_macro.data();
}

// Moves the recorder to another editor by saving the content as text, deleting the old macro and
// making a new one there. Recording "A" in one editor and "B" in a second leaves "A B" in m_prefix
// when a third is attached.
void TMacroRecorder::Attach(TSourceEditorForm *form)
{
    // Attaching the same editor again must change nothing, because the record and play actions
    // attach before they start and a document can be activated repeatedly.
    if (!form || form == m_form)
        return;
    // Read before the macro is deleted and m_prefix is cleared, since the text is built from both.
    const QString content = Save();
    const bool recording = m_recording && !content.isEmpty();
    if (m_macro && m_recording)
        m_macro->endRecording();
    delete m_macro.data();
    m_form = form;
    m_macro = new QsciMacro(form->Editor());
    m_prefix.clear();
    // A recording with events goes on in this editor after what it holds;
    // an empty one stops.
    if (recording) {
        // The earlier text stays beside the new macro, which holds just the events recorded from
        // here on.
        m_prefix = content;
        m_macro->startRecording();
    } else if (!content.isEmpty()) {
        m_macro->load(content);
    }
    m_recording = recording;
}

void TMacroRecorder::Detach()
{
    // The joined text is taken first and becomes m_prefix at the end. With no macro left, Save
    // then returns it unchanged, and the next Attach loads it into the new editor's macro.
    const QString content = Save();
    if (m_macro && m_recording)
        m_macro->endRecording();
    m_recording = false;
    delete m_macro.data();
    m_form = nullptr;
    m_prefix = content;
}

bool TMacroRecorder::IsEmpty() const
{
    return Save().isEmpty();
}

void TMacroRecorder::Record()
{
    if (!m_macro)
        return;
    // A new recording replaces the old content, including what came from earlier editors.
    m_prefix.clear();
    m_macro->startRecording();
    m_recording = true;
}

// Ends the recording but keeps its content, so Save and Play still work afterwards.
void TMacroRecorder::Stop()
{
    if (m_macro && m_recording)
        m_macro->endRecording();
    m_recording = false;
}

bool TMacroRecorder::Play()
{
    if (!m_macro || !m_form)
        return false;
    // QsciMacro plays its own events alone, so the text from earlier editors is first merged into
    // it. Save has to run before m_prefix is cleared, or that part would be lost.
    if (!m_prefix.isEmpty()) {
        const QString content = Save();
        m_prefix.clear();
        m_macro->load(content);
    }
    m_macro->play();
    return true;
}

void TMacroRecorder::Clear()
{
    if (m_macro)
        m_macro->clear();
    m_prefix.clear();
}

// The events in a QsciMacro's text are separated by blanks, so two recordings joined by one blank
// load as a single one: prefix "A" and own "B" give "A B". If either is empty, the other is
// returned without a stray blank.
QString TMacroRecorder::Save() const
{
    const QString own = m_macro ? m_macro->save() : QString();
    if (m_prefix.isEmpty())
        return own;
    return own.isEmpty() ? m_prefix : m_prefix + QLatin1Char(' ') + own;
}

bool TMacroRecorder::Load(const QString &content)
{
    m_prefix.clear();
    if (!m_macro) {
        // Without an editor there is no macro to parse the text, so true means here that it was
        // kept, not that it is valid. Attach loads it later.
        m_prefix = content;
        return true;
    }
    return m_macro->load(content);
}

TMacroRecorder *MacroRecorder()
{
    return g_recorder.data();
}

void InstallMacroRecorder(QObject *owner, TDocumentManager *documents)
{
    auto *recorder = new TMacroRecorder(owner);
    g_recorder = recorder;
    // The recorder is the context object, so the connection ends with it. Activating a document of
    // another kind leaves the recorder on its last source editor.
    QObject::connect(documents, &TDocumentManager::DocumentActivated, recorder, [recorder](TDocument *document) {
        if (document && document->DocumentClass() == dcSourceEditor)
            recorder->Attach(document->GetSourceEditorForm());
    });
    QObject::connect(documents, &TDocumentManager::AllDocumentsClosed, recorder, &TMacroRecorder::Detach);
    // A document that is already active sends no signal, so it is attached here.
    if (TSourceEditorForm *form = activeSourceForm())
        recorder->Attach(form);
}

void setMacroNameAsker(TAskMacroName asker)
{
    g_askName = std::move(asker);
}

// ---------------------------------------------------------------------------

TMacroEditorForm::TMacroEditorForm(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MacroEditorForm"));
    setWindowTitle(QStringLiteral("Macro Editor"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toolBar = new QToolBar(this);
    m_toolBar->setIconSize(QSize(16, 16));
    // The hint serves as both the action's text and its tool tip.
    const auto add = [this](const QString &name, const QIcon &icon, const QString &hint) {
        QAction *a = m_toolBar->addAction(icon, hint);
        a->setObjectName(name);
        a->setToolTip(hint);
        return a;
    };
    NewMacroAction = add(QStringLiteral("NewMacroAction"), shellIcon(QStringLiteral("new-unit")), QStringLiteral("New Macro"));
    DeleteMacroAction =
        add(QStringLiteral("DeleteMacroAction"), shellIcon(QStringLiteral("delete")), QStringLiteral("Delete Macro"));
    m_toolBar->addSeparator();
    RecordMacroAction = add(QStringLiteral("RecordMacroAction"), drawnIcon(0), QStringLiteral("Record"));
    PlayMacroAction = add(QStringLiteral("PlayMacroAction"), drawnIcon(1), QStringLiteral("Play"));
    StopMacroAction = add(QStringLiteral("StopMacroAction"), drawnIcon(2), QStringLiteral("Stop"));
    layout->addWidget(m_toolBar);
    MacroListBox = new QListWidget(this);
    MacroListBox->setObjectName(QStringLiteral("MacroListBox"));
    layout->addWidget(MacroListBox, 1);

    connect(NewMacroAction, &QAction::triggered, this, &TMacroEditorForm::NewMacroActionExecute);
    connect(DeleteMacroAction, &QAction::triggered, this, &TMacroEditorForm::DeleteMacroActionExecute);
    connect(RecordMacroAction, &QAction::triggered, this, &TMacroEditorForm::RecordMacroActionExecute);
    connect(PlayMacroAction, &QAction::triggered, this, &TMacroEditorForm::PlayMacroActionExecute);
    connect(StopMacroAction, &QAction::triggered, this, &TMacroEditorForm::StopMacroActionExecute);

    // The macros beside the program; a missing folder gives an empty list.
    const QString folder = MacroFolder();
    if (QFileInfo(folder).isDir()) {
        QStringList names;
        // The list must hold bare names, because MacroFileName appends ".mcr" to them.
        core::FindFiles(folder, names, false, QStringLiteral("*.mcr"), QStringLiteral(".mcr"));
        MacroListBox->addItems(names);
    }

    m_updater = new platform::ui::TActionUpdater(this);
    // Creating and deleting need an open project, while recording and playing need an active
    // source editor. The slots call updateNow after changing Recording or the list, so the buttons
    // follow at once.
    const auto project = [] { return core::CurrentProject() != nullptr; };
    const auto selected = [this] { return !selectedMacro().isEmpty(); };
    m_updater->setEnabledRule(NewMacroAction, [this, project] { return project() && !Recording; });
    m_updater->setEnabledRule(DeleteMacroAction,
                              [this, project, selected] { return project() && selected() && !Recording; });
    m_updater->setEnabledRule(RecordMacroAction,
                              [this, selected] { return selected() && activeSourceForm() && !Recording; });
    m_updater->setEnabledRule(PlayMacroAction,
                              [this, selected] { return selected() && activeSourceForm() && !Recording; });
    m_updater->setEnabledRule(StopMacroAction, [selected] { return selected() && activeSourceForm(); });
    core::ApplyTheme(this);
    m_updater->updateNow();
}

QString TMacroEditorForm::MacroFolder()
{
    return platform::programPath(QStringLiteral("User/Macros"));
}

QString TMacroEditorForm::MacroFileName(const QString &name)
{
    return MacroFolder() + QLatin1Char('/') + name + QStringLiteral(".mcr");
}

void TMacroEditorForm::UpdateActions()
{
    m_updater->updateNow();
}

QString TMacroEditorForm::selectedMacro() const
{
    const QListWidgetItem *item = MacroListBox->currentItem();
    // A list can have a current item that is not selected; that counts as no macro, and the result
    // is empty.
    return item && item->isSelected() ? item->text() : QString();
}

// Shows its own error message, so callers just have to stop on false. An existing folder is no
// error for mkpath, and an empty string from the write means success.
bool TMacroEditorForm::writeMacro(const QString &name, const QString &content)
{
    if (!QDir().mkpath(MacroFolder())) {
        core::showError(ApplicationTitle, QStringLiteral("%1: cannot create the folder").arg(MacroFolder()));
        return false;
    }
    const QString error = platform::writeFileAtomically(MacroFileName(name), content.toUtf8());
    if (!error.isEmpty()) {
        core::showError(ApplicationTitle, error);
        return false;
    }
    return true;
}

void TMacroEditorForm::NewMacroActionExecute()
{
    // The enabling rule is tested again, as the slot may run before the actions were last updated.
    if (!core::CurrentProject() || Recording)
        return;
    QString name;
    if (!(g_askName ? g_askName(name) : askNameWithDialog(name)))
        return;
    const QString error = MacroNameError(name);
    if (!error.isEmpty()) {
        core::showError(ApplicationTitle, error);
        return;
    }
    // The name is checked before the recorder is touched, so a refused name leaves the last
    // recording intact.
    if (!MacroListBox->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty()) {
        core::inform(ApplicationTitle, QStringLiteral("Macro already exists."));
        return;
    }
    // A new macro starts empty, whatever was recorded before.
    if (TMacroRecorder *recorder = MacroRecorder()) {
        // Stopped before it is cleared, or events would go on being added to the emptied macro.
        recorder->Stop();
        recorder->Clear();
    }
    // The file comes before the list entry, so a failed write leaves no name without a file.
    if (!writeMacro(name, QString()))
        return;
    MacroListBox->addItem(name);
    m_updater->updateNow();
}

void TMacroEditorForm::DeleteMacroActionExecute()
{
    const QString name = selectedMacro();
    if (name.isEmpty() || Recording)
        return;
    if (core::ask(core::PromptKind::Confirmation, ApplicationTitle, QStringLiteral("Do you want to delete this macro ?"),
                  core::PromptButtons::YesNoCancel) != core::PromptAnswer::Yes)
        return;
    QFile::remove(MacroFileName(name));
    // Deleting a QListWidgetItem also takes it out of its list.
    delete MacroListBox->currentItem();
    m_updater->updateNow();
}

void TMacroEditorForm::RecordMacroActionExecute()
{
    TMacroRecorder *recorder = MacroRecorder();
    if (selectedMacro().isEmpty() || !recorder)
        return;
    // Record does nothing without a macro, so the active editor is attached first.
    if (TSourceEditorForm *form = activeSourceForm())
        recorder->Attach(form);
    Recording = true;
    recorder->Record();
    m_updater->updateNow();
    // The focus goes from the list to the editor, so the next keys are typed into the text and
    // recorded.
    if (TSourceEditorForm *form = recorder->Form())
        form->Editor()->setFocus();
}

// Reads the file, checks the text, loads it and then attaches the active editor. Loading before
// attaching works because Attach carries loaded content over to the new editor.
void TMacroEditorForm::PlayMacroActionExecute()
{
    TMacroRecorder *recorder = MacroRecorder();
    const QString name = selectedMacro();
    if (name.isEmpty() || !recorder)
        return;
    // A recording is a short line of text: anything large is no recording.
    QByteArray bytes;
    if (const QString error = platform::readRegularFile(MacroFileName(name),
                                                        platform::TReadKind{"macro recording", 4 * platform::MiB}, bytes);
        !error.isEmpty()) {
        core::showError(ApplicationTitle, error);
        return;
    }
    const QString content = QString::fromUtf8(bytes).trimmed();
    const QString why = MacroRecordingError(content);
    // Load runs just for text that passed the check. An empty reason in the message therefore
    // means that Load itself refused the text.
    if (!why.isEmpty() || !recorder->Load(content)) {
        core::showError(ApplicationTitle, QStringLiteral("The macro \"%1\" cannot be played: %2.")
                                              .arg(name, why.isEmpty() ? QStringLiteral("it is not a recording") : why));
        // Leaves nothing of the refused text to be played or saved later.
        recorder->Clear();
        return;
    }
    if (TSourceEditorForm *form = activeSourceForm())
        recorder->Attach(form);
    if (!recorder->IsEmpty())
        recorder->Play();
}

void TMacroEditorForm::StopMacroActionExecute()
{
    TMacroRecorder *recorder = MacroRecorder();
    if (!recorder)
        return;
    // The recording ends before Save reads it. The saved text includes the parts made in earlier
    // editors, and an empty recording writes an empty file.
    recorder->Stop();
    Recording = false;
    const QString name = selectedMacro();
    if (!name.isEmpty())
        writeMacro(name, recorder->Save());
    m_updater->updateNow();
}

} // namespace velmora::shell
