#pragma once

// Editor macros: the recorder that follows the active source editor (a
// QsciMacro of that editor, re-made when another source document becomes
// active) and the macro window (dock "MacroEditorForm") over the files
// User/Macros/<name>.mcr, whose content is the recorder's saved text.

#include "shell/documents/SourceEditorUnit.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QListWidget;
class QsciMacro;
class QToolBar;

namespace velmora::platform::ui {
class TActionUpdater;
}

namespace velmora::shell {

class TDocumentManager;
class TSourceEditorForm;

class TMacroRecorder : public QObject
{
    Q_OBJECT
public:
    explicit TMacroRecorder(QObject *parent = nullptr);
    ~TMacroRecorder() override;

    // Follows that editor: the content goes along; an empty recording is
    // stopped first.
    void Attach(TSourceEditorForm *form);
    void Detach();
    TSourceEditorForm *Form() const { return m_form.data(); }

    bool IsEmpty() const;
    bool IsRecording() const { return m_recording; }
    void Record();
    void Stop();
    // Plays into the attached editor; false when there is none.
    bool Play();
    void Clear();
    QString Save() const;
    bool Load(const QString &content);

private:
    QPointer<TSourceEditorForm> m_form;
    QPointer<QsciMacro> m_macro;
    // Recorded content the editor's macro does not hold (made in another
    // editor, or kept while no editor is attached).
    QString m_prefix;
    bool m_recording = false;
};

// The program's recorder (nullptr before InstallMacroRecorder).
TMacroRecorder *MacroRecorder();
// Makes the recorder (owned by `owner`) and lets it follow the documents.
void InstallMacroRecorder(QObject *owner, TDocumentManager *documents);

// Asks for the name of a new macro; false when the user cancels. The
// program asks with a one-line input dialog.
using TAskMacroName = std::function<bool(QString &name)>;
// nullptr restores the program's dialog.
void setMacroNameAsker(TAskMacroName asker);

class TMacroEditorForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMacroEditorForm(QWidget *parent = nullptr);

    QListWidget *MacroListBox = nullptr;
    QAction *NewMacroAction = nullptr;
    QAction *DeleteMacroAction = nullptr;
    QAction *RecordMacroAction = nullptr;
    QAction *PlayMacroAction = nullptr;
    QAction *StopMacroAction = nullptr;
    bool Recording = false;

    // User/Macros beside the program.
    static QString MacroFolder();
    static QString MacroFileName(const QString &name);
    void UpdateActions();

private:
    void NewMacroActionExecute();
    void DeleteMacroActionExecute();
    void RecordMacroActionExecute();
    void PlayMacroActionExecute();
    void StopMacroActionExecute();
    QString selectedMacro() const;
    bool writeMacro(const QString &name, const QString &content);

    QToolBar *m_toolBar = nullptr;
    platform::ui::TActionUpdater *m_updater = nullptr;
};

} // namespace velmora::shell
