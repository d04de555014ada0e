/*
 * Keeps the set of open documents behind an editor tab bar: source texts edited in Scintilla
 * forms, and other kinds shown by views whose factories are registered at run time. The manager
 * owns the documents. An open call first looks for a document of the same name, and otherwise
 * creates one, lets it build its view and tab, and activates it. The tab bar is the shared state:
 * a document finds its tab through it, and the active document is the one whose tab is current.
 * Closing first gets an answer (save, drop, cancel), then acts on it, and ends with the manager
 * destroying the document. The work area is taken from the host, or built on first use when there
 * is none.
 */
#include "shell/documents/DocumentManagerUnit.h"

#include "pascal/PascalLanguageEngine.h"
#include "core/data/EmbeddedCompilerUtils.h"
#include "core/base/Exceptions.h"
#include "core/base/Log.h"
#include "core/base/Prompter.h"
#include "platform/HeapTrim.h"
#include "shell/documents/SourceEditorUnit.h"
#include "shell/documents/StatusPanels.h"
#include "shell/viewers/WebBrowserOpener.h"
#include "shell/main/Velmorix.h"
#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/devices/DeviceDefinitionUtils.h"

#include <QDir>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QDropEvent>
#include <QHash>
#include <QMimeData>
#include <QPainter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora::shell {

namespace {

// Becomes null by itself when the manager is destroyed, so DocumentManager() does not return a
// dangling pointer.
QPointer<TDocumentManager> g_documentManager;
// A plain pointer, not owned here: whoever sets it must set it back to null before the host goes.
IDocumentHost *g_documentHost = nullptr;

// The table is built on first call, so viewers may register from static initialisers of other
// units in whatever order these run.
QHash<quint8, TViewerFactory> &viewerFactories()
{
    static QHash<quint8, TViewerFactory> factories;
    return factories;
}

// The tab's mark of a modified document.
QIcon modifiedIcon()
{
    // Painted once, on the first call. It cannot be a namespace-level object, because a QPixmap
    // needs the running GUI application.
    static QIcon icon = [] {
        QPixmap pm(10, 10);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x9A, 0x3A, 0x00), 1));
        p.setBrush(QColor(0xFF, 0x8C, 0x1A));
        p.drawEllipse(QRectF(1.5, 1.5, 7, 7));
        return QIcon(pm);
    }();
    return icon;
}

QString fileNameOnly(const QString &name)
{
    return QFileInfo(name).fileName();
}

// A local page's tab names its file, a page from the network its address.
QString webPageCaption(const QString &address)
{
    const QFileInfo info(address);
    return info.isFile() ? info.fileName() : address;
}

// Trailing blanks of every line go when a text is saved.
void trimTrailingBlanks(QsciScintilla *e)
{
    const int count = e->lines();
    // The undo group is opened at the first line that needs trimming, so a text without trailing
    // blanks gets no undo step, and one with many is undone in a single step.
    bool grouped = false;
    for (int line = 0; line < count; ++line) {
        // Positions are asked anew for each line, since deletions in earlier lines shift those
        // that follow. The line count taken before the loop stays right, because line ends are not
        // touched.
        const long end = e->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, long(line));
        const long start = e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, long(line));
        long from = end;
        // Walks back from the line end; a line made of blanks alone stops at its start and is
        // emptied.
        while (from > start) {
            const int c = int(e->SendScintilla(QsciScintilla::SCI_GETCHARAT, from - 1));
            if (c != ' ' && c != '\t')
                break;
            --from;
        }
        if (from == end)
            continue;
        if (!grouped) {
            e->SendScintilla(QsciScintilla::SCI_BEGINUNDOACTION);
            grouped = true;
        }
        // The second argument is a length, not an end. For "x := 1;" followed by two blanks at
        // position 0, end is 9 and from stops at 7, so 2 bytes go from position 7.
        e->SendScintilla(QsciScintilla::SCI_DELETERANGE, from, end - from);
    }
    if (grouped)
        e->SendScintilla(QsciScintilla::SCI_ENDUNDOACTION);
}

// Files dropped on a viewer open as documents.
class TFileDropFilter : public QObject
{
public:
    // The manager is held weakly: a view that outlives it ignores drops instead of calling into a
    // dead object.
    TFileDropFilter(TDocumentManager *manager, QObject *parent) : QObject(parent), m_manager(manager) {}

protected:
    // Returning true takes the event away from the viewer. Drags without a usable file fall
    // through to the viewer's own handling.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (!localFiles(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            const QStringList files = localFiles(drop->mimeData());
            if (!files.isEmpty() && m_manager) {
                drop->acceptProposedAction();
                QPointer<TDocumentManager> manager(m_manager);
                // The files are opened from the event loop, after the drop has been answered:
                // opening may show a message box or switch pages, which should not happen inside
                // the drop event. Files are copied into the lambda because the mime data does not
                // outlive the event.
                QTimer::singleShot(0, manager, [manager, files] {
                    if (manager)
                        manager->DocumentDropFiles(files);
                });
                return true;
            }
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Gives the absolute paths of existing local files. Folders, network addresses and files that
    // are gone are left out, so an empty list means the drag is not ours.
    static QStringList localFiles(const QMimeData *mime)
    {
        QStringList files;
        if (!mime || !mime->hasUrls())
            return files;
        for (const QUrl &url : mime->urls()) {
            const QFileInfo info(url.toLocalFile());
            if (url.isLocalFile() && info.exists() && !info.isDir())
                files.append(info.absoluteFilePath());
        }
        return files;
    }

    QPointer<TDocumentManager> m_manager;
};

} // namespace

// A later registration for the same class replaces the earlier one, and an empty factory removes
// it, so a factory in the table can be called without a test.
void RegisterDocumentViewer(quint8 documentClass, TViewerFactory factory)
{
    if (factory)
        viewerFactories().insert(documentClass, std::move(factory));
    else
        viewerFactories().remove(documentClass);
}

bool HasDocumentViewer(quint8 documentClass)
{
    return viewerFactories().contains(documentClass);
}

TDocumentManager *DocumentManager()
{
    return g_documentManager.data();
}

void setDocumentManager(TDocumentManager *manager)
{
    g_documentManager = manager;
}

IDocumentHost *DocumentHost()
{
    return g_documentHost;
}

void setDocumentHost(IDocumentHost *host)
{
    g_documentHost = host;
}

// ---------------------------------------------------------------------------
// TDocument

TDocument::TDocument(TDocumentManager *manager) : m_manager(manager)
{
}

// Runs both when one document closes and when the manager empties its list. It uses m_manager and
// the bar, so both must still exist.
TDocument::~TDocument()
{
    destroyViewAndTab();
}

// Unless the user cancels or a save fails, this destroys the document, so nothing may use
// m_document after the call.
void TDocument::TTabLink::Close()
{
    m_document->Close();
}

// A view that is not a welcome page, or no view at all, makes the cast null and the call does
// nothing.
void TDocument::TTabLink::RefreshRecentProjects()
{
    if (auto *welcome = dynamic_cast<IWelcomePageView *>(m_document->View()))
        welcome->RefreshRecentProjects();
}

TSourceEditor *TDocument::GetEditor() const
{
    return m_sourceEditorForm ? m_sourceEditorForm->Editor() : nullptr;
}

QWidget *TDocument::View() const
{
    return m_view.data();
}

// The index is looked up at each call rather than stored, since inserting, removing or moving tabs
// shifts it. It is -1 before createTab and during destruction; callers must test for that.
int TDocument::TabIndex() const
{
    TEditorBar *bar = m_manager->m_bar;
    return bar && m_hasTab ? bar->indexOfDocument(&m_tab) : -1;
}

QString TDocument::TabCaption() const
{
    const int index = TabIndex();
    return index >= 0 ? m_manager->m_bar->tabText(index) : QString();
}

QString TDocument::TabHint() const
{
    const int index = TabIndex();
    return index >= 0 ? m_manager->m_bar->tabToolTip(index) : QString();
}

void TDocument::createTab(const QString &caption, const QString &hint, bool first)
{
    TEditorBar *bar = m_manager->EditorBar();
    // Inserting into an empty QTabBar makes the new tab current and emits currentChanged at once,
    // before the document is attached on the next line. Openers therefore call Activate themselves
    // and do not rely on that signal.
    const int index = bar->insertTab(first ? 0 : bar->count(), caption);
    bar->setDocument(index, &m_tab);
    bar->setTabToolTip(index, hint);
    // Set last: until here TabIndex answers -1, so nothing that runs during the insertion takes
    // the tab for a finished one.
    m_hasTab = true;
}

void TDocument::destroyViewAndTab()
{
    // Must be read before m_hasTab is cleared, because TabIndex answers -1 from then on and the
    // tab would stay in the bar.
    const int index = TabIndex();
    m_hasTab = false;
    if (index >= 0) {
        // The bar no longer reaches this document while it goes.
        m_manager->m_bar->setDocument(index, nullptr);
        m_manager->m_bar->removeTab(index);
    }
    if (m_sourceEditorForm) {
        // The member is emptied before the form is deleted, so calls arriving during the deletion
        // find no editor through GetEditor or GetSourceEditorForm.
        TSourceEditorForm *form = m_sourceEditorForm.data();
        m_sourceEditorForm = nullptr;
        delete form;
    }
    if (m_view)
        delete m_view.data();
}

// Decides for the two project-bound kinds whether the user may edit. A linker script is locked
// without a project and when the platform's link mode is 1; a project without a platform leaves it
// editable. Other kinds are not locked by their kind.
bool TDocument::isReadOnlyKind() const
{
    const core::TIDEProject *project = core::CurrentProject();
    switch (m_sourceKind) {
    case skStartupUnit:
        // Generated from the start-up configuration unless the project keeps
        // it by hand; without a project there is nothing to say it does.
        return !project || !project->ManualSysInit();
    case skLinkerScript:
        if (!project)
            return true;
        return project->Platform() && project->Platform()->GetLinkMode() == 1;
    default:
        return false;
    }
}

void TDocument::loadSourceText(const TSourceText &source)
{
    Encoding = source.Encoding;
    LineEnd = source.LineEnd;
    m_sourceEditorForm->SetLineEnd(source.LineEnd);
    m_sourceEditorForm->SetText(source.Text);
}

// Builds form, text and tab for one source document. For a file the caller sets Encoding and
// LineEnd beforehand, as they are passed on with the text. With fromText the text is new and the
// document stays unnamed. Reading the file may throw; the caller must then discard the document
// through documentClosed.
void TDocument::InitSourceEditor(bool fromText, const QString &text, quint8 sourceKind, const QString &fileName)
{
    // 1.
    Named = !fromText;
    FileName = fileName;
    m_documentClass = dcSourceEditor;
    m_sourceKind = sourceKind;

    // 2. The view.
    QStackedWidget *pages = m_manager->WorkArea();
    auto *form = new TSourceEditorForm(pages);
    m_sourceEditorForm = form;
    pages->addWidget(form);
    form->FileName = FileName;
    form->Document = this;
    form->OnModifiedChange = [](TDocument *document, bool modified) {
        if (document)
            document->SetModifiedState(modified);
    };
    TDocumentManager *manager = m_manager;
    // Queued, so the dropped files are opened after the form has finished with its own drop event.
    QObject::connect(form, &TSourceEditorForm::FilesDropped, manager, &TDocumentManager::DocumentDropFiles,
                     Qt::QueuedConnection);
    // The document is found through its form at the moment of the request; the captured form
    // serves for comparison alone.
    QObject::connect(form, &TSourceEditorForm::SaveRequested, manager, [manager, form] {
        for (int i = 0; i < manager->DocumentCount(); ++i)
            if (manager->GetDocument(i)->GetSourceEditorForm() == form)
                manager->GetDocument(i)->Save();
    });

    // 3. The shared editor components.
    emit m_manager->EditorCreated(form);

    // 4. The text.
    TSourceText source;
    source.Text = text;
    source.Encoding = Encoding;
    source.LineEnd = fromText ? TLineEnd::CrLf : LineEnd;
    // An empty text means the caller has none to hand over, so the file is read here and its
    // encoding and line end replace the ones set above.
    if (!fromText && text.isEmpty())
        source = ReadSourceFile(FileName);

    if (sourceKind == skLinkerScript)
        form->UseLinkerScriptHighlighter();
    else
        form->UsePascalHighlighter();
    // For Pascal kinds the callers have just refreshed m_highlight through
    // LoadHighlighterSettings.
    form->ApplyHighlightAppearance(m_manager->m_highlight);
    loadSourceText(source);
    QsciScintilla *e = form->Editor();
    // Loading counts as an edit for Scintilla. Without these two calls a freshly opened file would
    // show as modified, and undo would go back to an empty text.
    e->setModified(false);
    e->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    if (sourceKind != skLinkerScript)
        form->SetupFoldRegions();
    LoadEditorSettings();
    if (sourceKind == skStartupUnit || (sourceKind != skLinkerScript && !fromText))
        form->RestoreUnitInfos(FileName);
    // A file the program cannot write (by its permissions, or on a read-only
    // file system: the system's own access check, which the permission bits
    // alone do not tell) is read-only, whatever its kind.
    const bool unwritable = !fromText && QFileInfo(FileName).isFile() && !QFileInfo(FileName).isWritable();
    // Done after the text is loaded, because a read-only Scintilla document refuses changes. For
    // unwritable files the lock holds even when the kind itself would allow editing.
    if (sourceKind == skStartupUnit || sourceKind == skLinkerScript || unwritable)
        form->SetReadOnly(unwritable || isReadOnlyKind());
    // The tab comes late, so a read that throws leaves no tab behind. Its caption is filled in by
    // UpdateTabCaption, which needs the tab to exist.
    createTab(QString(), fromText ? QString() : FileName);
    // A new text starts modified, with nothing to undo.
    if (fromText) {
        form->MarkUnsaved();
        e->setCursorPosition(0, 0);
    }
    UpdateTabCaption();
    // Changes reported during loading came before there was a tab to mark, so the final state is
    // set once more here.
    SetModifiedState(form->IsModified());
    // The text's temporary copies are gone: their pages go back to the
    // system once the window has settled.
    platform::trimHeapWhenIdle();
}

// Returns false when no factory is registered or the factory gives no view. In both cases no tab
// has been made, and the caller discards the document.
bool TDocument::InitViewer(quint8 documentClass, const QString &fileName)
{
    const TViewerFactory factory = viewerFactories().value(documentClass);
    if (!factory)
        return false;
    FileName = fileName;
    m_documentClass = documentClass;
    QStackedWidget *pages = m_manager->WorkArea();
    QWidget *view = factory(*this, pages);
    if (!view)
        return false;
    m_view = view;
    pages->addWidget(view);
    // The welcome page and web pages take no dropped files.
    if (documentClass != dcWelcomePage && documentClass != dcWebPage) {
        view->setAcceptDrops(true);
        // The view is the filter's parent, so the filter goes when the view does.
        view->installEventFilter(new TFileDropFilter(m_manager, view));
    }
    switch (documentClass) {
    case dcWelcomePage:
        // The welcome page takes the first place in the bar; the other kinds are appended at the
        // end.
        createTab(FileName, FileName, true);
        break;
    case dcWebPage:
        createTab(webPageCaption(FileName), FileName);
        break;
    case dcHelpCenter:
        createTab(HelpCenterName, HelpCenterName);
        break;
    default:
        // The tab starts blank and UpdateTabCaption then fills in both caption and hint from
        // FileName.
        createTab(QString(), QString());
        UpdateTabCaption();
        break;
    }
    return true;
}

void TDocument::Activate()
{
    // Setting the current tab below emits currentChanged, whose handler calls Activate on the same
    // document. The flag ends that second call at once.
    if (m_activating)
        return;
    m_activating = true;
    // Clears the flag when the function is left by any path, an exception included; otherwise the
    // document could not be activated again.
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_activating};

    // 1.
    if (TEditorBar *bar = m_manager->m_bar) {
        const int index = TabIndex();
        // Left alone when the tab is already current, as when the user clicked it and the bar's
        // signal led here.
        if (index >= 0 && bar->currentIndex() != index)
            bar->setCurrentIndex(index);
    }
    // 2.
    if (IBookmarkListView *bookmarks = BookmarkListView())
        bookmarks->ClearBookmarkRows();
    // 3. The code explorer leaves the previous document.
    emit m_manager->DocumentActivating(this);
    // 4.
    QWidget *view = m_sourceEditorForm ? static_cast<QWidget *>(m_sourceEditorForm) : m_view.data();
    if (view && m_manager->m_pages) {
        m_manager->m_pages->setCurrentWidget(view);
        view->show();
    }
    if (auto *welcome = dynamic_cast<IWelcomePageView *>(m_view.data()))
        welcome->RepaintStartPage();

    TStatusPanels *status = m_manager->m_status;
    // Every form is detached first, this one too, so that of all the editors just the active one
    // writes to the shared status panels.
    for (int i = 0; i < m_manager->DocumentCount(); ++i)
        if (TSourceEditorForm *other = m_manager->GetDocument(i)->GetSourceEditorForm())
            other->SetStatusPanels(nullptr);
    if (m_sourceEditorForm) {
        // 5.
        TSourceEditorForm *form = m_sourceEditorForm.data();
        form->SetStatusPanels(status);
        form->RefreshStatus();
        form->EditorChange();
        form->RefreshBookmarkList();
        if (!form->IsReadOnly())
            form->ShowModifiedLines(true);
        form->Editor()->setFocus();
    } else {
        // 6.
        status->clearDocumentPanels();
    }
    // 7.
    status->setText(5, QStringLiteral("  ") + FileName);
    // A document supplied by a plugin is told after its view is on screen and before
    // DocumentActivated goes out.
    if (PluginDocument.Document)
        PluginDocument.Document->Activate();
    emit m_manager->DocumentActivated(this);
}

// The answers are numbers: 6 saves and closes, 7 closes without saving, 2 cancels. Documents
// without a source editor answer 6 unasked, which is harmless since CloseAnswered saves source
// editors alone; an unmodified source answers 7 unasked.
int TDocument::AskToClose()
{
    if (m_documentClass != dcSourceEditor || !m_sourceEditorForm)
        return 6;
    if (!Modified)
        return 7;
    const core::PromptAnswer answer =
        core::ask(core::PromptKind::Confirmation, ApplicationTitle,
                  QStringLiteral("Do you want to save changes to the file \"%1\" ?").arg(fileNameOnly(FileName)),
                  core::PromptButtons::YesNoCancel);
    if (answer == core::PromptAnswer::Cancel)
        return 2;
    return answer == core::PromptAnswer::Yes ? 6 : 7;
}

// Returns 2 when the document stays open, by Cancel or by a failed save. With any other result
// this object no longer exists.
int TDocument::Close()
{
    const int answer = AskToClose();
    return answer == 2 ? 2 : CloseAnswered(answer);
}

// Carries out an answer already given, so CloseAll can ask all its questions first and close
// later. Both callers deal with 2 beforehand; here 2 is returned for a failed save.
int TDocument::CloseAnswered(int answer)
{
    int result = 6;
    if (m_documentClass == dcSourceEditor && m_sourceEditorForm) {
        // Kept even when the changes are dropped, but just for a named document whose file exists,
        // since the information is stored under that file name.
        if (Named && QFileInfo::exists(FileName))
            m_sourceEditorForm->SaveUnitInfos(FileName);
        // A save that did not happen keeps the document.
        if (answer == 6 && Modified && !Save())
            return 2;
        result = answer;
    } else if (m_documentClass == dcWelcomePage) {
        if (IDocumentHost *host = DocumentHost())
            host->WelcomePageClosed();
        emit m_manager->WelcomePageClosed();
    } else if (PluginDocument.Document) {
        // The file manager service writes the document before it is closed; without that service
        // it is closed unsaved.
        if (PluginDocument.FileManager && plugin::hasService(PluginDocument.Services, plugin::stFileManager))
            PluginDocument.FileManager->SaveToFile(FileName);
        PluginDocument.Document->Close();
    }
    // No member may be used after this line, which is why the result is kept in a local variable.
    m_manager->documentClosed(this); // destroys this document
    return result;
}

// Writes the editor's text to FileName and marks it saved. It needs a source form. On failure the
// error is shown and the modified state stays as it was, so a later close asks again.
bool TDocument::writeSource()
{
    TSourceEditorForm *form = m_sourceEditorForm.data();
    QsciScintilla *e = form->Editor();
    // Trimmed in the editor before the text is taken, so that file and editor hold the same text.
    trimTrailingBlanks(e);
    QString text = WholeEditorText(e);
    // The start-up header was stripped when the file was opened and the user does not see it. It
    // goes back into the written text alone, not into the editor.
    if (m_sourceKind == skStartupUnit) {
        QStringList lines = SplitLines(text);
        core::AddSysInitHeader(lines);
        const QString eol = LineEndText(LineEnd);
        // Joining puts line ends between lines and none after the last. Lines A and B with CrLf
        // become A, CR LF, B, and a closing CR LF follows just when the file had a final line end
        // as it was read.
        text = lines.join(eol) + (m_finalLineEnd ? eol : QString());
    }
    // Collected before the write, as writing may replace the links; reported further down, once
    // the write has succeeded.
    const auto links = core::linksAmong({FileName});
    try {
        WriteSourceFile(FileName, text, Encoding);
    } catch (const core::EVelmoraException &error) {
        core::showError(ApplicationTitle, error.message());
        return false;
    }
    form->MarkSaved();
    SetModifiedState(false);
    core::tellReplacedLinks(links);
    return true;
}

// True means closing may go on, so a document with nothing to save also answers true. False means
// the user cancelled, the unit clause is missing, or the write failed.
bool TDocument::Save()
{
    if (m_documentClass != dcSourceEditor || !m_sourceEditorForm)
        return true;
    TSourceEditorForm *form = m_sourceEditorForm.data();
    if (Named) {
        // A locked start-up unit or linker script counts as saved without being written. Other
        // kinds try the write even when read-only, and a refusal is then reported by writeSource.
        if ((m_sourceKind == skStartupUnit || m_sourceKind == skLinkerScript) && form->IsReadOnly())
            return true;
        if (!writeSource())
            return false;
        if (m_sourceKind != skStartupUnit && m_sourceKind != skLinkerScript)
            UpdateTabCaption();
        return true;
    }

    // From here on the text has no file yet and the user chooses a name. An empty choice counts as
    // a cancel.
    QString chosen;
    if (!m_manager->AskSaveAsFileName(FileName, chosen) || chosen.isEmpty())
        return false;
    chosen = DocumentFileName(chosen);
    // The name in a unit's heading has to match its file name, so it is changed before the first
    // write. completeBaseName cuts at the last dot: "Blink.tps" gives Blink, "My.Blink.tps" gives
    // My.Blink. A text without a unit clause is not saved.
    if (m_sourceKind == skUnit) {
        QStringList lines = SplitLines(form->Text());
        const QStringList before = lines;
        if (!RenameUnitClause(lines, QFileInfo(chosen).completeBaseName())) {
            core::inform(ApplicationTitle, UnitClauseMissingText);
            return false;
        }
        // Replaces the one changed line instead of the whole text, which keeps the undo history.
        // The comparison by index relies on RenameUnitClause keeping the number of lines.
        for (int i = 0; i < lines.size(); ++i) {
            if (lines.at(i) == before.at(i))
                continue;
            QsciScintilla *e = form->Editor();
            const long start = e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, long(i));
            const long end = e->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, long(i));
            // The target runs from line start to line end without the line break, so the break
            // survives the replacement.
            e->SendScintilla(QsciScintilla::SCI_SETTARGETRANGE, start, end);
            const QByteArray bytes = lines.at(i).toUtf8();
            // Scintilla counts in bytes, so the length is that of the UTF-8 text, where an
            // accented letter takes two.
            e->SendScintilla(QsciScintilla::SCI_REPLACETARGET, long(bytes.size()), bytes.constData());
            break;
        }
    }
    // writeSource takes its target from FileName, so the new name is set first. When the write
    // fails both fields go back, and the next Save asks for a name again.
    const QString oldName = FileName;
    const bool oldNamed = Named;
    Named = true;
    FileName = chosen;
    if (!writeSource()) {
        Named = oldNamed;
        FileName = oldName;
        return false;
    }
    form->FileName = FileName;
    // The breakpoints of the untitled text go with it.
    if (toolchain::TBreakpointStore *store = toolchain::BreakpointStore()) {
        const QList<toolchain::TBreakPoint *> all = store->Breakpoints();
        for (toolchain::TBreakPoint *bp : all) {
            // Breakpoints refer to their file by name and would lose the text after the rename.
            // The store is told of each changed one.
            if (bp->FileName == oldName) {
                bp->FileName = FileName;
                store->NotifyChanged(bp);
            }
        }
    }
    UpdateTabCaption();
    // The status panel belongs to the active document, so a document saved in the background must
    // not write its name there.
    if (m_manager->ActiveDocument() == this)
        m_manager->m_status->setText(5, QStringLiteral("  ") + FileName);
    return true;
}

void TDocument::GotoLine(int line)
{
    if (m_sourceEditorForm)
        m_sourceEditorForm->GotoLine(line);
}

// Reads the stored settings afresh at each call, so a change made by the user reaches the editor
// without a cache to refresh.
void TDocument::LoadEditorSettings()
{
    if (!m_sourceEditorForm)
        return;
    m_sourceEditorForm->ApplyEditorAppearance(core::EditorAppearance(core::LoadEditorSettings()));
}

// Without a tab just the flag is kept; InitSourceEditor calls this again once the tab exists.
void TDocument::SetModifiedState(bool modified)
{
    Modified = modified;
    const int index = TabIndex();
    if (index >= 0)
        m_manager->m_bar->setTabIcon(index, modified ? modifiedIcon() : QIcon());
}

void TDocument::ShowsAddress(const QString &address)
{
    if (address == FileName)
        return;
    // FileName follows the page, so that FindDocument matches a web document by the address it
    // shows now and not by the one it was opened with.
    FileName = address;
    const int index = TabIndex();
    if (index >= 0) {
        m_manager->m_bar->setTabText(index, webPageCaption(address));
        m_manager->m_bar->setTabToolTip(index, address);
    }
    if (m_manager->ActiveDocument() == this)
        m_manager->m_status->setText(5, QStringLiteral("  ") + FileName);
}

void TDocument::UpdateTabCaption()
{
    const int index = TabIndex();
    if (index < 0)
        return;
    TEditorBar *bar = m_manager->m_bar;
    // A named document shows the bare file name, with the full path as hint. An unnamed one has no
    // path to shorten, so its name serves for both.
    if (Named) {
        bar->setTabToolTip(index, FileName);
        bar->setTabText(index, fileNameOnly(FileName));
    } else {
        bar->setTabToolTip(index, FileName);
        bar->setTabText(index, FileName);
    }
}

// ---------------------------------------------------------------------------
// TDocumentManager

TDocumentManager::TDocumentManager(QObject *parent) : QObject(parent), m_status(new TStatusPanels(this))
{
    // The default way to ask for a file name; chosen is written on acceptance alone. The default
    // suffix completes a name typed without one, so "Blink" comes back as "Blink.tps".
    m_saveAs = [](const QString &fileName, QString &chosen) {
        QFileDialog dialog(QApplication::activeWindow());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({QStringLiteral("Tovalek Pascal Source file (*.tps)"),
                               QStringLiteral("Include file (*.inc)")});
        dialog.setDefaultSuffix(QStringLiteral("tps"));
        dialog.selectFile(fileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        chosen = dialog.selectedFiles().first();
        return true;
    };
}

TDocumentManager::~TDocumentManager()
{
    // Views first, while the work area still exists.
    while (!m_documents.empty())
        m_documents.pop_back();
    // Null when the host supplied the work area, and deleting null does nothing. Otherwise the bar
    // and pages go with it as its children, so it must come after the documents that still use
    // them.
    delete m_ownHost.data();
}

void TDocumentManager::AttachWorkArea(TEditorBar *bar, QStackedWidget *pages, QStatusBar *statusBar)
{
    m_bar = bar;
    m_pages = pages;
    // Without a status bar the panels stay unattached; the panel object exists in either case, so
    // callers need not test it.
    if (statusBar)
        m_status->attach(statusBar);
}

// Runs on the first need of the bar or the pages. Code that reads m_bar directly does not trigger
// it and must allow for null.
void TDocumentManager::ensureWorkArea()
{
    if (m_bar && m_pages)
        return;
    if (IDocumentHost *host = DocumentHost()) {
        AttachWorkArea(host->EditorBar(), host->DocumentPages(), host->DocumentStatusBar());
        return;
    }
    // No host (tests, tools): a work area of our own, wired as the main
    // window wires its tab bar.
    auto *host = new QWidget;
    host->setObjectName(QStringLiteral("WorkArea"));
    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new TEditorBar(host);
    auto *pages = new QStackedWidget(host);
    layout->addWidget(bar);
    layout->addWidget(pages, 1);
    host->resize(900, 600);
    // The bar answers for the document at an index; a tab still being inserted or already detached
    // has none, hence the test.
    connect(bar, &QTabBar::currentChanged, this, [bar](int index) {
        if (IEditorBarDocument *document = bar->document(index))
            document->Activate();
    });
    connect(bar, &QTabBar::tabCloseRequested, this, [bar](int index) {
        if (IEditorBarDocument *document = bar->document(index))
            document->Close();
    });
    // The widget has no parent, so the manager keeps it here and deletes it in its destructor.
    m_ownHost = host;
    AttachWorkArea(bar, pages, nullptr);
}

TEditorBar *TDocumentManager::EditorBar()
{
    ensureWorkArea();
    return m_bar;
}

QStackedWidget *TDocumentManager::WorkArea()
{
    ensureWorkArea();
    return m_pages;
}

// The list owns the document through a unique_ptr, so the returned pointer stays valid while the
// list grows. A caller that cannot finish the set-up must hand it to documentClosed.
TDocument *TDocumentManager::NewDocument()
{
    m_documents.push_back(std::make_unique<TDocument>(this));
    return m_documents.back().get();
}

// Unlike documentClosed this neither destroys the document nor emits AllDocumentsClosed; its view
// and tab stay as they are. An unknown document is ignored.
void TDocumentManager::RemoveDocument(TDocument *document)
{
    for (auto it = m_documents.begin(); it != m_documents.end(); ++it) {
        if (it->get() == document) {
            // The caller keeps the object: release it from the list.
            it->release();
            m_documents.erase(it);
            return;
        }
    }
}

void TDocumentManager::documentClosed(TDocument *document)
{
    for (auto it = m_documents.begin(); it != m_documents.end(); ++it) {
        if (it->get() == document) {
            // Taken out of the list before it is destroyed. Its destructor removes the tab, the
            // bar then selects another and emits currentChanged, and the activation that follows
            // walks m_documents, which must not hold a half-destroyed entry.
            std::unique_ptr<TDocument> gone = std::move(*it);
            m_documents.erase(it);
            gone.reset();
            break;
        }
    }
    // Also reached after a failed opening: when the discarded document was the sole one, the
    // panels are cleared and the signal goes out as well.
    if (m_documents.empty()) {
        m_status->clearAll();
        emit AllDocumentsClosed();
    }
}

// The active document is not stored but derived from the current tab, so the two cannot disagree.
// Null means no bar, no current tab, or a tab without a document.
TDocument *TDocumentManager::ActiveDocument()
{
    if (!m_bar)
        return nullptr;
    const int current = m_bar->currentIndex();
    if (current < 0)
        return nullptr;
    for (const auto &d : m_documents)
        if (d->TabIndex() == current)
            return d.get();
    return nullptr;
}

TDocument *TDocumentManager::FindDocument(const QString &fileName) const
{
    for (const auto &d : m_documents)
        if (SameDocumentName(d->FileName, fileName))
            return d.get();
    return nullptr;
}

void TDocumentManager::reportError(const QString &text)
{
    core::showError(ApplicationTitle, text);
}

// ---------------------------------------------------------------------------
// Opening

void TDocumentManager::DocumentDropFiles(const QStringList &fileNames)
{
    // A source that cannot be read is reported by its opener and does not stop the remaining
    // files.
    for (const QString &fileName : fileNames) {
        switch (DropActionForFile(fileName)) {
        case TDropAction::SourceFile: OpenSource(fileName); break;
        case TDropAction::IncludeFile: OpenIncludeFile(fileName); break;
        case TDropAction::ShellOpen: OpenWithShell(fileName); break;
        case TDropAction::Image: OpenImage(fileName); break;
        case TDropAction::WebPage: OpenWebPage(fileName); break;
        case TDropAction::PlainText: OpenTextFile(fileName, false); break;
        case TDropAction::RichText: OpenTextFile(fileName, true); break;
        case TDropAction::SourceViewer: OpenSourceViewer(fileName); break;
        case TDropAction::SysInitFile: OpenSysInit(fileName); break;
        case TDropAction::Ignore: break;
        }
    }
}

void TDocumentManager::OpenWithShell(const QString &fileName)
{
    // The desktop's viewer; its failures are not reported.
    QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

TDocument *TDocumentManager::openSourceKind(const QString &name, quint8 kind)
{
    const QString fileName = DocumentFileName(name);
    // A file that is already open is activated and not read again, so unsaved changes in its
    // editor are kept.
    if (TDocument *open = FindDocument(fileName)) {
        open->Activate();
        return open;
    }
    // Read before a document exists, so a file that cannot be read leaves nothing to undo.
    TSourceText source;
    try {
        source = ReadSourceFile(fileName);
    } catch (const core::EVelmoraException &error) {
        reportError(error.message());
        return nullptr;
    }
    QString text = source.Text;
    bool finalLineEnd = true;
    switch (kind) {
    // skProgram is the starting guess for a Pascal source: whatever the parser does not find to be
    // a program becomes a unit. Include files, start-up units and linker scripts come with a fixed
    // kind and are not parsed.
    case skProgram: {
        codetools::TPascalSourceParserEngine engine;
        engine.Parse(text);
        kind = engine.IsProgram ? skProgram : skUnit;
        break;
    }
    case skStartupUnit: {
        QStringList lines = SplitLines(text);
        if (!core::HasSysInitHeader(lines)) {
            core::logWarning(QStringLiteral("\"%1\" is no start-up unit file: it is not opened.").arg(fileName));
            return nullptr;
        }
        // Looked at before the text is split and joined again, because the join leaves no closing
        // line end; writeSource puts it back from m_finalLineEnd.
        finalLineEnd = text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'));
        core::StripSysInitHeader(lines);
        text = lines.join(LineEndText(source.LineEnd));
        break;
    }
    default:
        break;
    }
    // Must precede InitSourceEditor, which styles the new form from m_highlight.
    if (kind != skLinkerScript)
        LoadHighlighterSettings();
    TDocument *document = NewDocument();
    // Set before InitSourceEditor, which passes them on to the form with the text; saving later
    // uses them to keep the file's encoding and line ends.
    document->Encoding = source.Encoding;
    document->LineEnd = source.LineEnd;
    document->m_finalLineEnd = finalLineEnd;
    try {
        // An empty file is read again by the editor, with the same result.
        document->InitSourceEditor(false, text, kind, fileName);
    } catch (const core::EVelmoraException &error) {
        // Destroys the half-built document with its form, before the message box starts an event
        // loop in which it could still be reached.
        documentClosed(document);
        reportError(error.message());
        return nullptr;
    }
    document->Activate();
    return document;
}

TDocument *TDocumentManager::OpenSource(const QString &fileName)
{
    // The parse decides between program and unit.
    return openSourceKind(fileName, skProgram);
}

TDocument *TDocumentManager::OpenIncludeFile(const QString &fileName)
{
    return openSourceKind(fileName, skIncludeFile);
}

TDocument *TDocumentManager::OpenSysInit(const QString &fileName)
{
    return openSourceKind(fileName, skStartupUnit);
}

TDocument *TDocumentManager::OpenLinker(const QString &fileName)
{
    return openSourceKind(fileName, skLinkerScript);
}

TDocument *TDocumentManager::openViewer(quint8 documentClass, const QString &name, bool rich)
{
    // Web addresses and the fixed names of the welcome page and help centre are not files, so they
    // are compared and stored unchanged.
    const QString fileName = documentClass == dcWebPage || documentClass == dcWelcomePage ||
                                     documentClass == dcHelpCenter
                                 ? name
                                 : DocumentFileName(name);
    if (TDocument *open = FindDocument(fileName)) {
        open->Activate();
        return open;
    }
    if (!HasDocumentViewer(documentClass)) {
        const QString text = QStringLiteral("\"%1\" cannot be shown: its viewer is not available.").arg(fileName);
        // A missing welcome viewer is just logged, since that page can be shown without the user
        // asking for a file; the other classes tell the user.
        if (documentClass == dcWelcomePage)
            core::logWarning(text);
        else
            core::inform(ApplicationTitle, text);
        return nullptr;
    }
    TDocument *document = NewDocument();
    document->RichText = rich;
    if (!document->InitViewer(documentClass, fileName)) {
        documentClosed(document);
        return nullptr;
    }
    if (documentClass == dcImage) {
        // Shown once the pending events have run.
        QPointer<TDocumentManager> self(this);
        // The document may be closed before the timer fires. The pointer is therefore compared
        // with the live list first and used just when it is still there. Until then the returned
        // document is not yet active.
        QTimer::singleShot(0, this, [self, document] {
            if (!self)
                return;
            for (int i = 0; i < self->DocumentCount(); ++i)
                if (self->GetDocument(i) == document)
                    document->Activate();
        });
    } else {
        document->Activate();
    }
    return document;
}

TDocument *TDocumentManager::OpenWebPage(const QString &address)
{
    // Without a viewer of its own, a web address goes to the desktop's browser.
    if (!HasDocumentViewer(dcWebPage) && !FindDocument(address)) {
        const QUrl url(address.trimmed());
        const QString scheme = url.scheme().toLower();
        if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
            if (!OpenInWebBrowser(url))
                core::logWarning(QStringLiteral("the web browser did not take %1").arg(address));
            return nullptr;
        }
    }
    return openViewer(dcWebPage, address);
}

TDocument *TDocumentManager::OpenImage(const QString &fileName)
{
    return openViewer(dcImage, fileName);
}

TDocument *TDocumentManager::OpenTextFile(const QString &fileName, bool rich)
{
    return openViewer(dcText, fileName, rich);
}

TDocument *TDocumentManager::OpenSourceViewer(const QString &fileName)
{
    return openViewer(dcSourceViewer, fileName);
}

void TDocumentManager::ShowWelcomePage()
{
    // An existing welcome page is left as it is.
    for (const auto &d : m_documents)
        if (d->FileName == WelcomePageName)
            return;
    openViewer(dcWelcomePage, WelcomePageName);
}

void TDocumentManager::ShowHelpCenter(int source, const QString &page, const QString &anchor)
{
    TDocument *document = openViewer(dcHelpCenter, HelpCenterName);
    if (!document)
        return;
    // Done for an already open help centre too, which then turns to the requested page instead of
    // getting a second tab.
    if (auto *help = dynamic_cast<IHelpCenterView *>(document->View()))
        help->ShowPage(source, page, anchor);
}

// ---------------------------------------------------------------------------
// New texts

TDocument *TDocumentManager::newText(quint8 kind, const QString &fileName, const QStringList &lines)
{
    LoadHighlighterSettings();
    TDocument *document = NewDocument();
    // The lines are joined with CR LF below, so the document's line end must say the same for
    // later saves.
    document->LineEnd = TLineEnd::CrLf;
    document->InitSourceEditor(true, lines.join(QStringLiteral("\r\n")), kind, fileName);
    return document;
}

TDocument *TDocumentManager::NewProgramFile(const QString &comment, const QString &fileName)
{
    const QString name = DocumentFileName(fileName);
    TDocument *document = newText(skProgram, name, ProgramTemplate(comment, name));
    // newText leaves the document unnamed. Setting this first makes Save write straight to the
    // given name instead of asking for one.
    document->Named = true;
    // The result is not needed: writeSource has shown a failure, and the document then stays open
    // and marked as modified.
    document->Save();
    document->UpdateTabCaption();
    document->Activate();
    return document;
}

TDocument *TDocumentManager::NewUnit()
{
    const QString name = UntitledName(UntitledCounter, QStringLiteral(".tps"));
    TDocument *document = newText(skUnit, name, UnitTemplate(name));
    document->Activate();
    // Units and include files share one counter: with a start at 1, a new unit uses 1 and an
    // include file after it uses 2. CloseAll sets it back.
    ++UntitledCounter;
    return document;
}

TDocument *TDocumentManager::NewIncludeFile()
{
    const QString name = UntitledName(UntitledCounter, QStringLiteral(".inc"));
    TDocument *document = newText(skIncludeFile, name, QStringList());
    document->Activate();
    ++UntitledCounter;
    return document;
}

// ---------------------------------------------------------------------------
// Closing and saving

bool TDocumentManager::CloseAll(const std::function<bool()> &beforeClosing)
{
    // The questions walk from the last document to the first. The answers
    // the user gave before a Cancel stand (those documents are saved or not
    // and close); the Cancel keeps its document, the ones not asked yet and
    // the ones that needed no question.
    struct TAnswer {
        TDocument *document;
        int answer;
        bool asked;
    };
    // Holds the decisions until all questions are answered, so that no document closes while a
    // Cancel is still possible further on.
    std::vector<TAnswer> answers;
    // A message box or the caller's own question runs an event loop in which a document may go.
    // The stored pointer is compared with the live list before it is used.
    const auto open = [this](TDocument *document) {
        return std::any_of(m_documents.begin(), m_documents.end(),
                           [document](const std::unique_ptr<TDocument> &d) { return d.get() == document; });
    };
    // The saves first: one that fails (the user was told why) closes nothing.
    const auto closeAnswered = [&answers, &open](bool askedOnly) {
        // An answer of 6 from a viewer passes here, since Save has nothing to do for it. For a
        // source the save clears Modified, so CloseAnswered does not write it a second time.
        for (const TAnswer &a : answers)
            if ((a.asked || !askedOnly) && a.answer == 6 && open(a.document) && !a.document->Save())
                return false;
        for (const TAnswer &a : answers)
            if ((a.asked || !askedOnly) && open(a.document))
                a.document->CloseAnswered(a.answer);
        return true;
    };
    for (int i = DocumentCount() - 1; i >= 0; --i) {
        TDocument *document = GetDocument(i);
        if (document->DocumentClass() == dcWelcomePage)
            continue;
        const bool asked = document->Modified;
        const int answer = document->AskToClose();
        if (answer == 2) {
            // With modified texts A, B and C, Yes for C and Cancel for B saves and closes C, while
            // A and B stay open.
            closeAnswered(true);
            return false;
        }
        answers.push_back({document, answer, asked});
    }
    // A Cancel among the caller's own questions keeps every document.
    if (beforeClosing && !beforeClosing())
        return false;
    if (!closeAnswered(false))
        return false;
    // Reached when no untitled text is left from before, so numbering can start again.
    UntitledCounter = 1;
    return true;
}

// Asks and saves but closes nothing. It stops at the first Cancel or failed save, and the saves
// made before that stand. A text answered with No stays modified.
bool TDocumentManager::QuerySaveAll()
{
    for (int i = DocumentCount() - 1; i >= 0; --i) {
        TDocument *document = GetDocument(i);
        if (document->DocumentClass() == dcWelcomePage)
            continue;
        const int answer = document->AskToClose();
        if (answer == 2 || (answer == 6 && document->Modified && !document->Save()))
            return false;
    }
    return true;
}

bool TDocumentManager::SaveAll()
{
    bool saved = true;
    for (int i = 0; i < DocumentCount(); ++i) {
        TDocument *document = GetDocument(i);
        // Save comes first in the expression, so the remaining documents are still saved after one
        // has failed; the failure is remembered in the result.
        if (document->DocumentClass() == dcSourceEditor && document->Modified)
            saved = document->Save() && saved;
    }
    return saved;
}

bool TDocumentManager::AskSaveAsFileName(const QString &fileName, QString &chosen)
{
    // Without a function to ask, the answer is the same as a cancel.
    return m_saveAs && m_saveAs(fileName, chosen);
}

// ---------------------------------------------------------------------------
// Editor settings

void TDocumentManager::LoadHighlighterSettings()
{
    // Read on every open as before, but the open editors are styled again
    // only when the styles changed: restyling every tab on each open made
    // opening many files quadratic.
    core::TEditorAppearance next = core::EditorAppearance(core::LoadEditorSettings());
    // Compared before the move below overwrites m_highlight. The first call has nothing valid to
    // compare with and restyles in any case.
    const bool same = m_highlightLoaded && next.Styles == m_highlight.Styles;
    m_highlight = std::move(next);
    m_highlightLoaded = true;
    if (same)
        return;
    // Linker scripts have a highlighter of their own and are passed over.
    for (const auto &d : m_documents)
        if (TSourceEditorForm *form = d->GetSourceEditorForm())
            if (d->SourceKind() != skLinkerScript)
                form->ApplyHighlightAppearance(m_highlight);
}

void TDocumentManager::ReloadEditorSettings()
{
    for (const auto &d : m_documents)
        if (d->DocumentClass() == dcSourceEditor)
            d->LoadEditorSettings();
}

// ---------------------------------------------------------------------------
// The Messages list's way to the editor

bool TDocumentManager::activateSourceTabByCaption(const QString &caption)
{
    // The caption must match exactly, and with two tabs of the same caption the first one wins. No
    // match returns false and leaves the active tab as it is.
    if (!m_bar)
        return false;
    for (int i = 0; i < m_bar->count(); ++i) {
        IEditorBarDocument *tab = m_bar->document(i);
        if (tab && tab->DocumentClass() == dcSourceEditor && m_bar->tabText(i) == caption) {
            tab->Activate();
            return true;
        }
    }
    return false;
}

bool TDocumentManager::activateSourceTabByFileName(const QString &fileName)
{
    if (!m_bar)
        return false;
    for (int i = 0; i < m_bar->count(); ++i) {
        IEditorBarDocument *tab = m_bar->document(i);
        if (!tab || tab->DocumentClass() != dcSourceEditor)
            continue;
        // The bar's entry does not give the file name, so the owning document is found by its tab
        // index. Names are compared without folder and case: "MAIN.TPS" finds the tab of
        // "Main.tps".
        for (const auto &d : m_documents) {
            if (d->TabIndex() == i &&
                fileNameOnly(d->FileName).compare(fileName, Qt::CaseInsensitive) == 0) {
                d->Activate();
                return true;
            }
        }
    }
    return false;
}

QString TDocumentManager::activeDocumentFileName() const
{
    // ActiveDocument is not declared const but changes nothing, so the cast is sound here.
    TDocument *active = const_cast<TDocumentManager *>(this)->ActiveDocument();
    return active ? fileNameOnly(active->FileName) : QString();
}

void TDocumentManager::showErrorLine(int line)
{
    TDocument *active = ActiveDocument();
    if (!active || !active->GetSourceEditorForm())
        return;
    active->GetEditor()->setTopLine(line - 5);
    active->GetSourceEditorForm()->SetMarkedLine(line);
}

void TDocumentManager::placeCaret(int line, int column)
{
    TDocument *active = ActiveDocument();
    if (!active || !active->GetSourceEditorForm() || line < 1)
        return;
    QsciScintilla *editor = active->GetEditor();
    editor->setCursorPosition(line - 1, qMax(0, column - 1));
    editor->ensureCursorVisible();
    editor->setFocus(Qt::OtherFocusReason);
}

} // namespace velmora::shell
