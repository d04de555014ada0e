#pragma once

// The open documents: every file, page or tool shown in the main window's
// work area is a document with one tab of the editor bar and one view.
// TDocumentManager keeps them in opening order, opens files by their
// extension, creates new program, unit and include texts, and closes and
// saves documents with the user's consent. The window holding the work area
// (the main window) is reached through IDocumentHost, which it registers.

#include "core/settings/EditorSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/plugin/VelmoraPlugin.h"
#include "shell/documents/DocumentRules.h"
#include "shell/documents/EditorBar.h"
#include "shell/documents/SourceEditorUnit.h"
#include "toolchain/messages/CompilerMsgUnit.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QStackedWidget;
class QStatusBar;
class QWidget;

namespace velmora::shell {

class TDocumentManager;
class TSourceEditor;
class TSourceEditorForm;
class TStatusPanels;

// The view of a document of another class than the source editor, made by
// its viewer's unit for the document (its FileName, and RichText for text
// documents) as a child of the work area.
using TViewerFactory = std::function<QWidget *(class TDocument &document, QWidget *parent)>;
void RegisterDocumentViewer(quint8 documentClass, TViewerFactory factory);
bool HasDocumentViewer(quint8 documentClass);

// A help center view shows a page: source 0 the help store, 1 the library
// documentation; an empty page shows the help store's first page.
class IHelpCenterView
{
public:
    virtual ~IHelpCenterView() = default;
    virtual void ShowPage(int source, const QString &page, const QString &anchor) = 0;
};

// A welcome page view repaints its start page when it is activated.
class IWelcomePageView
{
public:
    virtual ~IWelcomePageView() = default;
    virtual void RepaintStartPage() = 0;
    virtual void RefreshRecentProjects() = 0;
};

// The window that holds the documents' work area (the main window): the
// manager takes its editor bar, its pages and its status bar the first time
// it needs a work area, and tells it when the welcome page was closed.
class IDocumentHost
{
public:
    virtual ~IDocumentHost() = default;
    virtual TEditorBar *EditorBar() const = 0;
    virtual QStackedWidget *DocumentPages() const = 0;
    virtual QStatusBar *DocumentStatusBar() const = 0;
    // The welcome page was closed (its toggle goes off).
    virtual void WelcomePageClosed() = 0;
};

// Asks for the file name of an untitled text being saved; false when the
// user cancels.
using TSaveAsDialog = std::function<bool(const QString &fileName, QString &chosen)>;

class TDocument
{
public:
    explicit TDocument(TDocumentManager *manager);
    ~TDocument();
    TDocument(const TDocument &) = delete;
    TDocument &operator=(const TDocument &) = delete;

    TDocumentManager *Manager() const { return m_manager; }

    quint8 DocumentClass() const { return m_documentClass; }
    quint8 SourceKind() const { return m_sourceKind; }
    QString FileName;
    bool Modified = false;
    bool Named = true;
    bool SearchFromCaret = false;
    // Text documents: rich text rather than plain.
    bool RichText = false;
    // How the file is written back.
    TTextEncoding Encoding = TTextEncoding::Utf8;
    TLineEnd LineEnd = TLineEnd::CrLf;
    // A plug-in's document: Activate and Close reach the plug-in; when its
    // services hold stFileManager it saves the document to FileName first.
    struct TPluginDocument {
        plugin::IIdePluginDocument *Document = nullptr;
        plugin::IIdePluginFileManager *FileManager = nullptr;
        plugin::TServiceTypes Services = 0;
    };
    TPluginDocument PluginDocument;

    // The view: the source editor form for class 1, else the viewer.
    TSourceEditorForm *GetSourceEditorForm() const { return m_sourceEditorForm.data(); }
    TSourceEditor *GetEditor() const;
    QWidget *View() const;

    // The tab: its index in the editor bar (-1 without), caption and hint.
    int TabIndex() const;
    QString TabCaption() const;
    QString TabHint() const;

    // Sets the document up as a source editor. Not from text, an empty
    // text reads the file.
    void InitSourceEditor(bool fromText, const QString &text, quint8 sourceKind, const QString &fileName);
    // Sets the document up with its viewer; false when there is none.
    bool InitViewer(quint8 documentClass, const QString &fileName);

    void Activate();
    // 2 cancelled, 6 saved or nothing to save, 7 the user declined to save.
    int Close();
    // Close in two steps: the question alone (2 cancel, 6 save, 7 close
    // without saving; nothing is asked when there is nothing to save), then
    // the close with that answer (2 when the save failed and the document
    // stays).
    int AskToClose();
    int CloseAnswered(int answer);
    // Writes the text to its file (a save dialog for an untitled text).
    // False when nothing was written because the user cancelled or the
    // write failed (the user was told why); the document stays modified.
    bool Save();
    void GotoLine(int line);
    void LoadEditorSettings();
    void SetModifiedState(bool modified);
    void UpdateTabCaption();
    // A web page document now shows another page: its address (a local
    // file's path) becomes the document's name, tab and status bar.
    void ShowsAddress(const QString &address);

private:
    friend class TDocumentManager;
    // What the editor bar sees of the document.
    class TTabLink : public IEditorBarDocument
    {
    public:
        explicit TTabLink(TDocument *document) : m_document(document) {}
        int DocumentClass() const override { return m_document->DocumentClass(); }
        void Activate() override { m_document->Activate(); }
        void Close() override;
        void RefreshRecentProjects() override;
        int SourceKind() const override { return m_document->SourceKind(); }
        QString FileName() const override { return m_document->FileName; }

    private:
        TDocument *m_document;
    };

    void createTab(const QString &caption, const QString &hint, bool first = false);
    void destroyViewAndTab();
    bool writeSource();
    bool isReadOnlyKind() const;
    void loadSourceText(const TSourceText &source);

    TDocumentManager *m_manager;
    quint8 m_documentClass = 0;
    quint8 m_sourceKind = 0;
    QPointer<TSourceEditorForm> m_sourceEditorForm;
    QPointer<QWidget> m_view;
    TTabLink m_tab{this};
    bool m_hasTab = false;
    bool m_activating = false;
    // A start-up unit file ended with a line break after its trailer.
    bool m_finalLineEnd = true;
};

class TDocumentManager : public QObject, public core::IProjectDocuments, public toolchain::ISourceNavigator
{
    Q_OBJECT
public:
    explicit TDocumentManager(QObject *parent = nullptr);
    ~TDocumentManager() override;

    // The tab bar, the pages and the status bar the documents go to. Without
    // them the document host's are used, or, without a host, a hidden work
    // area of the manager's own.
    void AttachWorkArea(TEditorBar *bar, QStackedWidget *pages, QStatusBar *statusBar = nullptr);
    TEditorBar *EditorBar();
    QStackedWidget *WorkArea();
    TStatusPanels *StatusPanels() const { return m_status; }

    // ---- The list
    TDocument *NewDocument();
    void RemoveDocument(TDocument *document);
    TDocument *GetDocument(int index) const { return m_documents.at(size_t(index)).get(); }
    int DocumentCount() const { return int(m_documents.size()); }
    TDocument *ActiveDocument();
    // The open document of that name (same-document rule), or nullptr.
    TDocument *FindDocument(const QString &fileName) const;
    int UntitledCounter = 1;

    // ---- Opening. Each returns the document (activated), or nullptr when
    // nothing was opened; a file that cannot be read is reported.
    void DocumentDropFiles(const QStringList &fileNames);
    void OpenSourceFile(const QString &fileName) override { OpenSource(fileName); }
    TDocument *OpenSource(const QString &fileName);
    TDocument *OpenIncludeFile(const QString &fileName);
    void OpenSysInitFile(const QString &fileName) override { OpenSysInit(fileName); }
    TDocument *OpenSysInit(const QString &fileName);
    void OpenLinkerScript(const QString &fileName) override { OpenLinker(fileName); }
    TDocument *OpenLinker(const QString &fileName);
    TDocument *OpenWebPage(const QString &address);
    TDocument *OpenImage(const QString &fileName);
    TDocument *OpenTextFile(const QString &fileName, bool rich);
    TDocument *OpenSourceViewer(const QString &fileName);
    // The same for the project manager (core::IProjectDocuments).
    void OpenIncludeSource(const QString &fileName) override { OpenIncludeFile(fileName); }
    void OpenImageFile(const QString &fileName) override { OpenImage(fileName); }
    void OpenWebAddress(const QString &address) override { OpenWebPage(address); }
    void OpenTextDocument(const QString &fileName, bool rich) override { OpenTextFile(fileName, rich); }
    void OpenInSourceViewer(const QString &fileName) override { OpenSourceViewer(fileName); }
    void OpenWithShell(const QString &fileName) override;
    void ShowWelcomePage();
    void ShowHelpCenter(int source, const QString &page, const QString &anchor);

    // ---- New texts
    TDocument *NewProgramFile(const QString &comment, const QString &fileName);
    TDocument *NewUnit();
    TDocument *NewIncludeFile();

    // ---- Closing and saving
    // Asks every question before closing anything; a Cancel, or
    // beforeClosing (the project questions) returning false, or a failed
    // save leaves every document open. False then.
    bool CloseAll(const std::function<bool()> &beforeClosing = {});
    // The save question of every changed document, without closing any:
    // Yes saves it; false on a Cancel or a save that failed.
    bool QuerySaveAll();
    // False when a document was not saved (the user was told why).
    bool SaveAll();

    // ---- Editor settings
    void LoadHighlighterSettings();
    void ReloadEditorSettings();
    const core::TEditorAppearance &HighlighterAppearance() const { return m_highlight; }

    // The save dialog of untitled texts (a file dialog by default).
    void SetSaveAsDialog(TSaveAsDialog dialog) { m_saveAs = std::move(dialog); }
    bool AskSaveAsFileName(const QString &fileName, QString &chosen);

    // ---- The Messages list's way to the editor
    bool activateSourceTabByCaption(const QString &caption) override;
    bool activateSourceTabByFileName(const QString &fileName) override;
    QString activeDocumentFileName() const override;
    void openSource(const QString &path) override { OpenSource(path); }
    void openStartupUnit(const QString &path) override { OpenSysInit(path); }
    void showErrorLine(int line) override;
    void placeCaret(int line, int column) override;

signals:
    // A source editor was made: the shared editor components attach to it.
    void EditorCreated(velmora::shell::TSourceEditorForm *form);
    // A document is about to become the active one (before its view shows).
    void DocumentActivating(velmora::shell::TDocument *document);
    // A document became the active one.
    void DocumentActivated(velmora::shell::TDocument *document);
    // The welcome page was closed (its toggle goes off).
    void WelcomePageClosed();
    // The last document was closed.
    void AllDocumentsClosed();

private:
    friend class TDocument;
    TDocument *openViewer(quint8 documentClass, const QString &fileName, bool rich = false);
    TDocument *openSourceKind(const QString &fileName, quint8 kind);
    TDocument *newText(quint8 kind, const QString &fileName, const QStringList &lines);
    void documentClosed(TDocument *document);
    void ensureWorkArea();
    void reportError(const QString &text);

    std::vector<std::unique_ptr<TDocument>> m_documents;
    QPointer<TEditorBar> m_bar;
    QPointer<QStackedWidget> m_pages;
    QPointer<QWidget> m_ownHost;
    TStatusPanels *m_status = nullptr;
    core::TEditorAppearance m_highlight;
    bool m_highlightLoaded = false;
    TSaveAsDialog m_saveAs;
};

// The program's document manager (nullptr while there is none; it forgets a
// manager that is destroyed). The application context sets it together with
// what reaches the documents through it (the project group's documents, the
// Messages list's navigator, the devices' web page opener).
TDocumentManager *DocumentManager();
void setDocumentManager(TDocumentManager *manager);

// The window holding the documents' work area (nullptr while there is none;
// the main window sets it with itself and clears it when it goes).
IDocumentHost *DocumentHost();
void setDocumentHost(IDocumentHost *host);

} // namespace velmora::shell
