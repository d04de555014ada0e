#pragma once

// "Options...": the IDE's own options on six pages (environment, editor, code
// assist, compiler outputs, debugging, external tools), and "Tool Box", the
// dialog for one external tool. The dialog edits copies; the options command
// stores them after "Save and Apply".

#include "core/settings/ApplicationSettings.h"
#include "core/settings/CodeAssistSettings.h"
#include "core/settings/EditorSettings.h"
#include "core/settings/ToolsSettings.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace velmora::toolchain {
class TIDEDebugger;
}

namespace velmora::shell {

class TMainForm;
class TSourceEditorForm;

class TAddToolsForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAddToolsForm(QWidget *parent = nullptr);

    QLineEdit *NameEdit() const { return m_name; }
    QLineEdit *PathEdit() const { return m_path; }
    QLineEdit *ParamsEdit() const { return m_params; }
    QKeySequenceEdit *ShortcutEdit() const { return m_shortcut; }
    QRadioButton *RibbonRadio() const { return m_ribbon; }
    QRadioButton *PopupRadio() const { return m_popup; }
    QListWidget *MacroList() const { return m_macros; }

    void SetTool(const core::TToolObject &tool);
    core::TToolObject Tool() const;
    void SetModifyHeader();
    void OkClick();
    void MacroDoubleClick();

    std::function<QString()> BrowseProgram;
    // Why the chosen shortcut cannot be taken ("" when it can); Ok stays
    // refused while it says why.
    std::function<QString(const QKeySequence &)> CheckShortcut;

private:
    QLabel *m_header;
    QLineEdit *m_name;
    QLineEdit *m_path;
    QLineEdit *m_params;
    QKeySequenceEdit *m_shortcut;
    QRadioButton *m_ribbon;
    QRadioButton *m_popup;
    QListWidget *m_macros;
};

class TAppOptionsForm : public QDialog
{
    Q_OBJECT
public:
    enum { EnvironmentPage, EditorPage, CodeAssistPage, CompilerPage, DebuggingPage, ToolsPage };

    explicit TAppOptionsForm(QWidget *parent = nullptr);

    QTabWidget *Pages() const { return m_pages; }
    // The page a control's tag opens (71..76 give 0..5; else 0).
    static int PageOfTag(int tag);

    // ---- Transfer with the settings object (the J-Link speed included).
    void LoadFrom(const core::TSettings &settings);
    void StoreTo(core::TSettings &settings) const;
    // ---- The three files (beside the program unless told).
    void LoadFiles(const QString &folder = QString());
    // Writes the three files together; "" or "<file>: <reason>".
    QString SaveFiles(const QString &folder = QString()) const;

    // Environment
    QCheckBox *ReloadLastProjectBox, *ShowWelcomePageBox, *PromptSnippetBox, *ShowCompilerWindowBox,
        *SaveBeforeCompilBox, *SaveUserConfigBox, *ReloadLastProjectFilesBox;
    // Editor
    QCheckBox *ShowActiveLineBox, *ShowMarginBox, *ShowGutterBox, *ShowLineNumbersBox, *UseGradientBox,
        *UseFoldingBox, *ShowIndentBox, *FoldCaseSensitiveBox, *ShowCodeHintBox;
    QSpinBox *MarginSpin, *GutterSpin;
    QRadioButton *SlashRadio, *BraceRadio;
    QPushButton *LineColorButton, *BackgroundColorButton, *StartColorButton, *EndColorButton, *FontColorButton,
        *AttrBackgroundButton, *FoldLineColorButton, *FoldButtonColorButton, *CollapsedColorButton;
    QListWidget *AttributesList; // "Text Attributes", in THighlightKind order
    QCheckBox *BoldBox, *ItalicBox, *UnderlineBox, *StrikeOutBox;
    TSourceEditorForm *Preview() const { return m_preview; }
    // A colour button's click: the chooser (tests answer it; an invalid
    // colour is a cancel) and what the colour changes.
    std::function<QColor(const QColor &)> ChooseColor;
    void ColorClick(QPushButton *button);
    // The editor settings as the page's controls show them.
    core::TEditorSettings EditorSettings() const;
    // Code assist
    QCheckBox *AutoCorrectBox, *AutoCompleteBox;
    QTableWidget *AutoCorrectTable, *AutoCompleteTable;
    QLineEdit *OriginalEdit, *ReplacementEdit, *TriggerEdit, *CommentEdit;
    QPlainTextEdit *ValueEdit;
    void AddAutoCorrectClick();
    void RemoveAutoCorrectClick();
    void AddAutoCompleteClick();
    void RemoveAutoCompleteClick();
    // Compiler
    QCheckBox *CreateMapBox, *CreateBinBox, *GenASMBox, *UseAnsiStringBox;
    // Debugging
    QComboBox *DebugSolutionBox, *ProtocolComboBox, *TargetDeviceBox;
    QCheckBox *HardDebugShortCutBox, *UseGUIServerBox, *UseFlashBox, *FlashAfterCompileBox, *ShowToolBarBox,
        *MinimizeJFlashBox;
    QSpinBox *JTagSpeedEdit;
    QLineEdit *JLinkPathEdit, *JLinkTargetEdit;
    QListWidget *SearchPathListBox;
    QTableWidget *TargetValueList;
    QPushButton *ModifyPathButton, *RemovePathButton, *PathUpButton, *PathDownButton;
    void AddTargetClick();
    void RemoveTargetClick();
    void AddPathClick();
    void ModifyPathClick();
    void MovePathClick(int step); // -1 up, +1 down
    // The folder browser of the tool path and the script paths (title, start
    // folder; "" is a cancel). Tests answer it.
    std::function<QString(const QString &, const QString &)> BrowseFolder;
    // One entry per hardware back end of the debugger (display name, short
    // name as data); the two known back ends while it has none.
    void FillDebuggers(const toolchain::TIDEDebugger *debugger);
    // Tools
    QListWidget *ToolsList;
    QLineEdit *ToolNameView, *ToolPathView, *ToolParamsView, *ToolShortcutView, *ToolVisibilityView;
    void AddToolClick();
    void ModifyToolClick();
    void DeleteToolClick();
    const QList<core::TToolObject> &Tools() const { return m_tools; }
    // The tool dialog's run (tests answer it).
    std::function<bool(TAddToolsForm &)> RunToolDialog;

private:
    void toolSelected();
    void attributeSelected();
    void attributeStyleChanged();
    void applyPreview();
    // The line-colour button shows what a save stores: the line's colour
    // while "Show active line" is checked, none otherwise.
    void showLineColor();
    void updatePathButtons();
    QString browseFolder(const QString &title, const QString &start);
    bool m_loading = false;
    TSourceEditorForm *m_preview;
    void refillTools();
    core::TEditorSettings m_editor;
    // The colour the active line gets when it is shown (none: the default).
    core::TColor m_lineColor = core::clNone;
    core::TCodeAssistSettings m_assist;
    QList<core::TToolObject> m_tools;
    QTabWidget *m_pages;
    QLabel *m_description;
};

// The options command: opens the dialog on the page of `tag`, and after
// "Save and Apply" stores the settings, saves the six files, and makes the
// running program use them. True after "Save and Apply".
bool ShowAllOptions(TMainForm *form, int tag, const std::function<bool(TAppOptionsForm &)> &run = {});
void installOptionsCommands(TMainForm *form);

} // namespace velmora::shell
