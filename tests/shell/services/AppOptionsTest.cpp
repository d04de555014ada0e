// The IDE options dialog and its command: pages by tag, every value through
// a save and a second opening, Cancel leaving the files alone.

#include "core/settings/ApplicationSettings.h"
#include "core/settings/EditorSettings.h"
#include "core/base/Prompter.h"
#include "core/settings/ToolsSettings.h"
#include "shell/services/AppOptionsUnit.h"
#include "shell/main/ApplicationContext.h"
#include "shell/main/MainUnit.h"
#include "shell/documents/SourceEditorUnit.h"
#include "toolchain/devices/DeviceDefinitionUtils.h"
#include "toolchain/debug/EmbeddedDebuggerUtils.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <Qsci/qscilexer.h>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using shell::TAppOptionsForm;

namespace {

// Maps each settings file's name to its bytes and leaves out files that do not exist. Comparing
// two such maps therefore notices a created or deleted file as well as a changed one.
QMap<QString, QByteArray> settingsFiles(const test::TempInstallTree &tree)
{
    QMap<QString, QByteArray> files;
    for (const char *name : {"Settings.xml", "CompilerSettings.xml", "DebuggerSettings.xml", "Tools.xml",
                             "EditorSettings.xml", "CodeAssist.xml"})
        if (QFileInfo::exists(tree.file(QString::fromLatin1(name))))
            files.insert(QString::fromLatin1(name), test::readFile(tree.file(QString::fromLatin1(name))));
    return files;
}

// Takes a picture only when VELMORA_SHOTS names a folder; otherwise it does nothing. The result of
// saving is ignored, so a folder that cannot be written never fails a test.
void shot(QWidget &w, const QString &name)
{
    if (const QString dir = qEnvironmentVariable("VELMORA_SHOTS"); !dir.isEmpty())
        w.grab().save(dir + QLatin1Char('/') + name);
}

// A hardware back end that is only listed and selected.
class TListedBackEnd : public toolchain::TEmbeddedDebugger
{
public:
    TListedBackEnd(toolchain::TIDEDebugger *owner, int id, const QString &shortName, const QString &displayName)
        : TEmbeddedDebugger(owner, id, shortName, displayName, true, true)
    {
    }
    // Empty because the tests here only list and select this back end and never start a session
    // with it.
    QString RemoteTarget() const override { return {}; }
};

// Texts are in row order, so comparing the result with a list checks the order of the entries as
// well as their content.
QStringList listTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

TEST(AppOptions, TagsOpenTheirPages)
{
    // Tags 71 to 76 give pages 0 to 5, that is the tag minus 71: 74 opens page 3. The last three
    // rows check that values just outside the range, and 0, fall back to the first page.
    const struct {
        int tag;
        int page;
    } cases[] = {{71, 0}, {72, 1}, {73, 2}, {74, 3}, {75, 4}, {76, 5}, {0, 0}, {70, 0}, {77, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(TAppOptionsForm::PageOfTag(c.tag), c.page) << c.tag;
}

// Opens the dialog three times on one window: cancelled, saved with every page changed, then
// opened again to read the values back. The callback plays the user, and its return value stands
// for OK (true) or Cancel (false), which ShowAllOptions hands on.
TEST(AppOptions, SaveAndApplyKeepsEveryValueAndCancelWritesNothing)
{
    // Locals are destroyed in reverse order, so the form and the context go before the temporary
    // tree their files live in. Keep the tree first.
    test::TempInstallTree tree;
    auto context = std::make_unique<shell::TApplicationContext>();
    core::RecordingPrompter prompter;
    core::TSettings *settings = core::IDESettings();
    ASSERT_NE(settings, nullptr);
    // Set and saved before the dialog opens, so that finding 4000 in the speed box below shows a
    // stored value.
    settings->DebuggerSettings.Speed = 4000;
    settings->SaveDebuggerSettings();
    const QString tool = test::dataPath(QStringLiteral("tools/record-args.sh"));
    shell::TMainForm form;

    // Cancel: no file changes.
    const auto before = settingsFiles(tree);
    EXPECT_FALSE(shell::ShowAllOptions(&form, 74, [](TAppOptionsForm &d) {
        EXPECT_EQ(d.Pages()->currentIndex(), TAppOptionsForm::CompilerPage);
        // A change is made on purpose: without one, unchanged files would prove nothing about
        // Cancel.
        d.CreateMapBox->setChecked(true);
        return false;
    }));
    EXPECT_EQ(settingsFiles(tree), before);

    // Every page changed, then saved.
    ASSERT_TRUE(shell::ShowAllOptions(&form, 75, [&](TAppOptionsForm &d) {
        EXPECT_EQ(d.JTagSpeedEdit->value(), 4000);
        EXPECT_TRUE(d.JTagSpeedEdit->isEnabled());
        // Walks through the pages before anything is edited, so the pictures show the dialog as it
        // opened.
        for (int page = 0; page < d.Pages()->count(); ++page) {
            d.Pages()->setCurrentIndex(page);
            shot(d, QStringLiteral("options-page-%1.png").arg(page));
        }
        // Another box depends on this one: while it is off, reloading the last files is neither
        // ticked nor available. OpenLastFiles must therefore be false in the saved settings as
        // well.
        d.SaveUserConfigBox->setChecked(false);
        EXPECT_FALSE(d.ReloadLastProjectFilesBox->isChecked());
        EXPECT_FALSE(d.ReloadLastProjectFilesBox->isEnabled());
        d.PromptSnippetBox->setChecked(false);
        d.BraceRadio->setChecked(true);
        d.CreateMapBox->setChecked(true);
        d.UseAnsiStringBox->setChecked(true);
        d.JTagSpeedEdit->setValue(1200);
        d.ProtocolComboBox->setCurrentText(QStringLiteral("SWD"));
        // The setting stores the back end's short name, not this index; entry 1 is read back below
        // as "OCD".
        d.DebugSolutionBox->setCurrentIndex(1);
        d.UseFlashBox->setChecked(true);
        d.JLinkPathEdit->setText(QStringLiteral("/opt/jlink"));
        d.SearchPathListBox->addItem(QStringLiteral("/opt/scripts"));
        // The device goes in before the J-Link name, because choosing another device empties the
        // name field.
        d.TargetDeviceBox->setCurrentText(QStringLiteral("LPC1768"));
        // Pairs are stored as "device=name", so a name holding "=" could not be told apart from
        // the separator. It is refused with a message and no row is added.
        d.JLinkTargetEdit->setText(QStringLiteral("LPC1768=x"));
        d.AddTargetClick(); // "=" refused
        EXPECT_EQ(d.TargetValueList->rowCount(), 0);
        d.JLinkTargetEdit->setText(QStringLiteral("LPC1768"));
        d.AddTargetClick();
        d.ShowLineNumbersBox->setChecked(true);
        d.MarginSpin->setValue(100);
        d.AutoCorrectBox->setChecked(true);
        // The misspelt word is the key of the table. Adding "teh" a second time with "THE" must
        // leave one row holding the newer replacement.
        d.OriginalEdit->setText(QStringLiteral("teh"));
        d.ReplacementEdit->setText(QStringLiteral("the"));
        d.AddAutoCorrectClick();
        d.ReplacementEdit->setText(QStringLiteral("THE"));
        d.AddAutoCorrectClick(); // same original: replaced
        EXPECT_EQ(d.AutoCorrectTable->rowCount(), 1);
        // This hook takes the place of running the tool dialog: it gets the form, fills it in and
        // returns true as if it had been accepted. The dialog's values then become the new tool.
        d.RunToolDialog = [&](shell::TAddToolsForm &t) {
            t.NameEdit()->setText(QStringLiteral("Rec"));
            // With the path still empty, OK must only prompt. Rejected is also the result of a
            // dialog that was never accepted, so this shows that it did not close with success.
            t.OkClick(); // no path
            EXPECT_EQ(t.result(), QDialog::Rejected);
            t.PathEdit()->setText(tool);
            t.ParamsEdit()->setText(QStringLiteral("out.txt"));
            // A double-click appends the selected macro after a blank, so "out.txt" becomes
            // "out.txt %DEVICE_NAME%". The parameters are typed first because setText would
            // overwrite the macro.
            t.MacroList()->setCurrentRow(5);
            t.MacroDoubleClick();
            t.ShortcutEdit()->setKeySequence(QKeySequence(Qt::CTRL | Qt::Key_F12));
            t.PopupRadio()->setChecked(true);
            shot(t, QStringLiteral("options-tool-dialog.png"));
            return true;
        };
        d.AddToolClick();
        return true;
    }));
    // The count covers the cancelled opening too, so it also shows that Cancel raised no message.
    EXPECT_EQ(prompter.texts().size(), 2); // the "=" refusal and the missing path
    // The running window uses the saved code-assist lists at once.
    ASSERT_EQ(form.CodeAssist().AutoCorrect.size(), 1);
    EXPECT_EQ(form.CodeAssist().AutoCorrect[0].ReplacementValue, QStringLiteral("THE"));
    EXPECT_TRUE(form.CodeAssist().AutoCorrectActive);
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("You must fill in all fields !"));

    // A fresh settings object reads what was saved; a second opening shows it.
    core::TSettings fresh;
    // Three loads are needed because general, compiler and debugger values are read separately.
    // Using a new object keeps values still held in memory by the running settings from hiding a
    // failed save.
    fresh.LoadSettings();
    fresh.LoadCompilerSettings();
    fresh.LoadDebuggerSettings();
    EXPECT_FALSE(fresh.SaveUserConfig);
    EXPECT_FALSE(fresh.OpenLastFiles);
    // 1 is the brace style picked through BraceRadio.
    EXPECT_EQ(fresh.CommentStyle, 1);
    EXPECT_TRUE(fresh.CreateMapFile);
    EXPECT_EQ(fresh.DebuggerSettings.Speed, 1200);
    EXPECT_EQ(fresh.DebuggerSettings.Protocol, QStringLiteral("SWD"));
    EXPECT_EQ(fresh.DebuggerSettings.SolutionName, QStringLiteral("OCD"));
    // The device comes first and the J-Link name second; they are equal here because the same text
    // was entered for both.
    EXPECT_EQ(fresh.DebuggerSettings.TargetCorrespondence, QStringList{QStringLiteral("LPC1768=LPC1768")});
    const QList<core::TToolObject> tools = core::LoadTools(tree.file(QStringLiteral("Tools.xml")));
    ASSERT_EQ(tools.size(), 1);
    EXPECT_EQ(tools[0].Params, QStringLiteral("out.txt %DEVICE_NAME%"));
    EXPECT_EQ(tools[0].Shortcut, QStringLiteral("Ctrl+F12"));
    // 1 stands for the editor's popup menu, chosen through PopupRadio; the third opening checks
    // its wording.
    EXPECT_EQ(tools[0].Visibility, 1);

    // Only reads, so it is cancelled. Tag 71 also shows that the page follows the tag and not the
    // page used last.
    EXPECT_FALSE(shell::ShowAllOptions(&form, 71, [&](TAppOptionsForm &d) {
        EXPECT_EQ(d.Pages()->currentIndex(), TAppOptionsForm::EnvironmentPage);
        EXPECT_FALSE(d.PromptSnippetBox->isChecked());
        EXPECT_TRUE(d.BraceRadio->isChecked());
        EXPECT_TRUE(d.UseAnsiStringBox->isChecked());
        EXPECT_EQ(d.JTagSpeedEdit->value(), 1200);
        EXPECT_EQ(d.ProtocolComboBox->currentText(), QStringLiteral("SWD"));
        EXPECT_TRUE(d.UseFlashBox->isChecked());
        EXPECT_EQ(d.JLinkPathEdit->text(), QStringLiteral("/opt/jlink"));
        EXPECT_EQ(d.SearchPathListBox->count(), 1);
        EXPECT_EQ(d.TargetValueList->rowCount(), 1);
        EXPECT_TRUE(d.ShowLineNumbersBox->isChecked());
        EXPECT_EQ(d.GutterSpin->minimum(), 75);
        EXPECT_EQ(d.MarginSpin->value(), 100);
        EXPECT_TRUE(d.AutoCorrectBox->isChecked());
        // Column 1 holds the replacement.
        EXPECT_EQ(d.AutoCorrectTable->item(0, 1)->text(), QStringLiteral("THE"));
        d.Pages()->setCurrentIndex(TAppOptionsForm::ToolsPage);
        // No row is clicked first: the details of the only tool must already be shown when the
        // page opens.
        EXPECT_EQ(d.ToolNameView->text(), QStringLiteral("Rec"));
        EXPECT_EQ(d.ToolVisibilityView->text(), QStringLiteral("Show on the Editor's popup"));
        return false;
    }));
}

// The editor page: colour buttons, the attribute list and the style boxes
// reach the preview at once and the file on saving; an attribute change
// with no attribute selected changes nothing.
TEST(AppOptions, EditorPageDrivesThePreviewAndTheFile)
{
    // The folder is empty, so LoadFiles has no stored settings to read and the dialog starts from
    // its defaults.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TAppOptionsForm d;
    d.LoadFiles(dir.path());
    QsciScintilla *preview = d.Preview()->Editor();
    ASSERT_NE(preview->lexer(), nullptr);
    EXPECT_TRUE(preview->text().contains(QStringLiteral("program TestProj;")));
    // There is one row per attribute kind, in the order of the hk constants. The steps below rely
    // on this when they pass such a constant as a row number.
    EXPECT_EQ(d.AttributesList->count(), int(core::hkCount));

    QColor answer;
    // Stands in for the colour chooser. It captures answer by reference, so each step sets answer
    // before calling ColorClick; an invalid QColor plays a cancelled chooser.
    d.ChooseColor = [&](const QColor &) { return answer; };

    // No attribute selected: the font colour and the style boxes change nothing.
    d.AttributesList->setCurrentRow(-1);
    answer = QColor(0x12, 0x34, 0x56);
    d.ColorClick(d.FontColorButton);
    d.BoldBox->setChecked(true);
    for (int k = 0; k < core::hkCount; ++k) {
        EXPECT_FALSE(d.EditorSettings().Attributes[k].Bold) << k;
        // Stored colours keep red in the lowest byte and blue in the highest, so the chosen 0x12,
        // 0x34, 0x56 would appear as 0x563412. Finding that value in any attribute would mean the
        // click was applied without a selection.
        EXPECT_NE(d.EditorSettings().Attributes[k].Foreground, 0x563412) << k;
    }

    // The comment attribute: shown on selection, changed by its controls.
    d.AttributesList->setCurrentRow(core::hkComment);
    // The box was ticked by hand while nothing was selected, so it must be cleared here to match
    // the attribute.
    EXPECT_FALSE(d.BoldBox->isChecked()); // selection shows the attribute's own styles
    d.BoldBox->setChecked(true);
    d.ItalicBox->setChecked(true);
    answer = QColor(0x12, 0x34, 0x56);
    d.ColorClick(d.FontColorButton);
    EXPECT_TRUE(preview->lexer()->font(core::plsComment).bold());
    EXPECT_TRUE(preview->lexer()->font(core::plsComment).italic());
    EXPECT_EQ(preview->lexer()->color(core::plsComment), QColor(0x12, 0x34, 0x56));
    answer = QColor(); // a cancelled chooser
    d.ColorClick(d.FontColorButton);
    EXPECT_EQ(d.EditorSettings().Attributes[core::hkComment].Foreground, 0x563412);
    // Another attribute shows its own styles and leaves the comment's.
    d.AttributesList->setCurrentRow(core::hkKey);
    // Coming back must reload the comment's bold flag into the box. Passing through the other
    // attribute must not have written its own styles over it.
    d.AttributesList->setCurrentRow(core::hkComment);
    EXPECT_TRUE(d.BoldBox->isChecked());

    // Active line: the button's colour while checked, none otherwise.
    answer = QColor(0xAA, 0xBB, 0xCC);
    d.ColorClick(d.LineColorButton);
    d.ShowActiveLineBox->setChecked(true);
    EXPECT_TRUE(preview->SendScintilla(QsciScintilla::SCI_GETCARETLINEVISIBLE));
    // Scintilla uses the same byte order as the settings: 0xAA, 0xBB, 0xCC reads back as 0xCCBBAA.
    EXPECT_EQ(long(preview->SendScintilla(QsciScintilla::SCI_GETCARETLINEBACK)), 0xCCBBAA);
    d.ShowActiveLineBox->setChecked(false);
    EXPECT_FALSE(preview->SendScintilla(QsciScintilla::SCI_GETCARETLINEVISIBLE));
    // Switching the line off stores clNone in place of the colour, so the setting itself no longer
    // holds 0xCCBBAA.
    EXPECT_EQ(d.EditorSettings().ActiveLineColor, core::clNone);
    // Ticked again without choosing a colour. The saved 0xCCBBAA checked further down shows that
    // the dialog remembered the earlier choice while the box was off.
    d.ShowActiveLineBox->setChecked(true);

    // Margin and line numbers at once.
    d.ShowMarginBox->setChecked(true);
    d.MarginSpin->setValue(120);
    // Asks the editor itself, since the preview has to follow the spin box without a save.
    EXPECT_EQ(long(preview->SendScintilla(QsciScintilla::SCI_GETEDGECOLUMN)), 120);
    d.ShowLineNumbersBox->setChecked(true);
    EXPECT_EQ(preview->marginType(shell::TSourceEditor::mgLineNumbers), QsciScintilla::NumberMargin);

    // Folding colours and the gradient reach the file.
    answer = QColor(0x01, 0x02, 0x03);
    // Each click reads the current answer, so the two buttons get different colours: 0x030201 here
    // and 0x302010 for the gradient once the bytes are reversed.
    d.ColorClick(d.FoldLineColorButton);
    answer = QColor(0x10, 0x20, 0x30);
    d.ColorClick(d.StartColorButton);
    d.Pages()->setCurrentIndex(TAppOptionsForm::EditorPage);
    d.resize(900, 700);
    shot(d, QStringLiteral("options-editor-preview.png"));

    // An empty text means the save reported no error. It is an ASSERT because everything below
    // reads the file it writes.
    ASSERT_EQ(d.SaveFiles(dir.path()), QString());
    const core::TEditorSettings saved =
        core::LoadEditorSettings(dir.filePath(QString::fromLatin1(core::kEditorSettingsFile)));
    EXPECT_TRUE(saved.Attributes[core::hkComment].Bold);
    EXPECT_TRUE(saved.Attributes[core::hkComment].Italic);
    EXPECT_EQ(saved.Attributes[core::hkComment].Foreground, 0x563412);
    // This attribute was selected for a moment between the changes to the comment; its italic flag
    // must not have picked up the comment's.
    EXPECT_FALSE(saved.Attributes[core::hkKey].Italic);
    EXPECT_TRUE(saved.HighlightActiveLine);
    EXPECT_EQ(saved.ActiveLineColor, 0xCCBBAA);
    EXPECT_EQ(saved.RightMarginPosition, 120);
    EXPECT_EQ(saved.FoldingBarLinesColor, 0x030201);
    EXPECT_EQ(saved.GradientStartColor, 0x302010);

    // A second dialog shows the saved colours and styles.
    TAppOptionsForm again;
    // Goes through the file alone, as the second dialog shares no state with the first. The lexer
    // check at the end shows that loading also styles the preview, not just the settings.
    again.LoadFiles(dir.path());
    again.AttributesList->setCurrentRow(core::hkComment);
    EXPECT_TRUE(again.BoldBox->isChecked());
    EXPECT_EQ(again.EditorSettings().Attributes[core::hkComment].Foreground, 0x563412);
    EXPECT_EQ(again.EditorSettings().ActiveLineColor, 0xCCBBAA);
    EXPECT_TRUE(again.Preview()->Editor()->lexer()->font(core::plsComment).bold());
}

// The line-colour button shows what a save stores: a colour kept while
// the active line is off shows once the box is ticked.
TEST(AppOptions, TheLineColourButtonShowsWhatASaveStores)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    core::TEditorSettings stored;
    // The file holds a colour although the highlight is off. The dialog has to remember that
    // colour and yet show and save none until the box is ticked.
    stored.HighlightActiveLine = false;
    stored.ActiveLineColor = 0xE0E0E0;
    const QString file = dir.filePath(QString::fromLatin1(core::kEditorSettingsFile));
    core::SaveEditorSettings(stored, file);
    TAppOptionsForm d;
    d.LoadFiles(dir.path());
    d.Pages()->setCurrentIndex(TAppOptionsForm::EditorPage);
    // The box is worked with real mouse clicks, so the window must be on screen before the steps
    // begin.
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // Samples the middle of the button's 28 by 14 icon, (14, 7), away from any border. A
    // transparent pixel there means that no colour is shown.
    const auto swatch = [&] { return d.LineColorButton->icon().pixmap(28, 14).toImage().pixelColor(14, 7); };
    // Saves and reads back on every step. The first step already writes clNone over the stored
    // colour, so the second can only get 0xE0E0E0 from the dialog's own memory.
    const auto saved = [&] {
        EXPECT_EQ(d.SaveFiles(dir.path()), QString());
        return core::LoadEditorSettings(file);
    };
    // One row per step: whether to click the box, whether it should then be ticked, and the colour
    // a save should write. The box goes from off to on and back to off, and only the middle step
    // saves 0xE0E0E0.
    struct Step {
        bool click;
        bool shown;
        core::TColor color;
    } steps[] = {{false, false, core::clNone}, {true, true, 0xE0E0E0}, {true, false, core::clNone}};
    for (const Step &step : steps) {
        // Clicks near the left edge, on the tick mark itself: a check box can be wider than its
        // text, and a click in the empty part does not toggle it.
        if (step.click)
            QTest::mouseClick(d.ShowActiveLineBox, Qt::LeftButton, {}, QPoint(6, d.ShowActiveLineBox->height() / 2));
        SCOPED_TRACE(step.shown);
        ASSERT_EQ(d.ShowActiveLineBox->isChecked(), step.shown);
        EXPECT_EQ(d.LineColorButton->isEnabled(), step.shown);
        EXPECT_EQ(swatch().alpha() != 0, step.shown);
        if (step.shown)
            EXPECT_EQ(swatch(), QColor(0xE0, 0xE0, 0xE0));
        const core::TEditorSettings written = saved();
        EXPECT_EQ(written.HighlightActiveLine, step.shown);
        EXPECT_EQ(written.ActiveLineColor, step.color);
    }
}

// The debugging page: script folders added, modified and moved with the
// buttons' states following the selection; the device list; the back ends
// of the debugger in the solution list, the chosen one selected after OK.
TEST(AppOptions, DebuggingPageListsAndSelection)
{
    test::TempInstallTree tree;
    auto context = std::make_unique<shell::TApplicationContext>();
    core::RecordingPrompter prompter;
    toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger();
    ASSERT_NE(debugger, nullptr);
    // The short name is what the settings store and the display name is what the list shows; the
    // checks below use both, so the two must differ.
    debugger->AddBackEnd(new TListedBackEnd(debugger, 1, QStringLiteral("JLINK"), QStringLiteral("Segger probe")));
    debugger->AddBackEnd(new TListedBackEnd(debugger, 2, QStringLiteral("OCD"), QStringLiteral("Open probe")));
    // Names the second back end, so a list that merely preselects its first entry would fail.
    core::IDESettings()->DebuggerSettings.SolutionName = QStringLiteral("OCD");
    core::IDESettings()->SaveDebuggerSettings();
    // The built resource library gives the device list.
    const bool haveLibrary = QFile::link(QStringLiteral(VELMORA_INSTALL_TREE "/libvexa.rcc"),
                                         tree.file(QStringLiteral("libvexa.rcc")));
    shell::TMainForm form;

    ASSERT_TRUE(shell::ShowAllOptions(&form, 75, [&](TAppOptionsForm &d) {
        // Hardware back ends only, by display name; the setting's one selected.
        EXPECT_EQ(d.DebugSolutionBox->count(), 2);
        EXPECT_EQ(d.DebugSolutionBox->itemText(0), QStringLiteral("Segger probe"));
        EXPECT_EQ(d.DebugSolutionBox->currentText(), QStringLiteral("Open probe"));

        // Every target device is offered; another device empties the J-Link name.
        const QStringList devices =
            toolchain::GetTargetDevices().split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Without the linked library the device list may be short or empty; then only the equal
        // counts below are checked.
        if (haveLibrary) {
            EXPECT_GT(devices.size(), 1);
        }
        EXPECT_EQ(d.TargetDeviceBox->count(), devices.size());
        // Both sides are read at position 1, so two entries are needed. The count is compared
        // again because a failed EXPECT does not stop the test.
        if (devices.size() > 1 && d.TargetDeviceBox->count() == devices.size()) {
            EXPECT_EQ(d.TargetDeviceBox->itemText(1), devices.at(1));
            // Starts on entry 0 so that moving to entry 1 is a real change; a combo box sends no
            // change signal when the same entry is set again.
            d.TargetDeviceBox->setCurrentIndex(0);
            d.JLinkTargetEdit->setText(QStringLiteral("X"));
            d.TargetDeviceBox->setCurrentIndex(1);
            EXPECT_EQ(d.JLinkTargetEdit->text(), QString());
        }

        // Script folders.
        QStringList titles, starts;
        QString answer;
        // Replaces the folder browser. It notes the title and start folder of each call and
        // returns whatever answer holds at that moment, an empty text meaning cancelled.
        d.BrowseFolder = [&](const QString &title, const QString &start) {
            titles << title;
            starts << start;
            return answer;
        };
        for (const char *dir : {"/a", "/b", "/c", "/b"}) { // the second "/b" is refused
            // Clears the selection so that each addition starts without one, as the browser
            // otherwise begins at the selected folder.
            d.SearchPathListBox->setCurrentRow(-1);
            answer = QString::fromLatin1(dir);
            d.AddPathClick();
        }
        EXPECT_EQ(listTexts(d.SearchPathListBox), (QStringList{"/a", "/b", "/c"}));
        // The last addition was refused after the selection had been cleared, so nothing is
        // selected and there is nothing to modify.
        EXPECT_FALSE(d.ModifyPathButton->isEnabled());
        // The first entry cannot go up and the last cannot go down; only the middle one can do
        // both.
        const struct {
            int row;
            bool up, down;
        } states[] = {{0, false, true}, {1, true, true}, {2, true, false}};
        for (const auto &c : states) {
            d.SearchPathListBox->setCurrentRow(c.row);
            EXPECT_EQ(d.PathUpButton->isEnabled(), c.up) << c.row;
            EXPECT_EQ(d.PathDownButton->isEnabled(), c.down) << c.row;
        }
        d.SearchPathListBox->setCurrentRow(2);
        // "/b" moves from row 2 to row 1 and trades places with "/c". The selection has to follow
        // it, or a second click would move a different entry.
        d.PathUpButton->click();
        EXPECT_EQ(listTexts(d.SearchPathListBox), (QStringList{"/a", "/c", "/b"}));
        EXPECT_EQ(d.SearchPathListBox->currentRow(), 1);
        d.SearchPathListBox->setCurrentRow(0);
        d.PathDownButton->click();
        EXPECT_EQ(listTexts(d.SearchPathListBox), (QStringList{"/c", "/a", "/b"}));
        EXPECT_TRUE(d.PathUpButton->isEnabled()); // the moved entry stays selected
        answer = QStringLiteral("/z");
        // Replaces the entry in its place: "/c", "/a", "/b" becomes "/c", "/z", "/b". The browser
        // starts at the old folder.
        d.ModifyPathClick(); // the selected "/a"
        EXPECT_EQ(titles.last(), QStringLiteral("Modify a search path"));
        EXPECT_EQ(starts.last(), QStringLiteral("/a"));
        answer.clear();
        d.AddPathClick(); // a cancelled browser adds nothing; it starts at the selection
        EXPECT_EQ(titles.last(), QStringLiteral("Add search path"));
        EXPECT_EQ(starts.last(), QStringLiteral("/z"));
        EXPECT_EQ(listTexts(d.SearchPathListBox), (QStringList{"/c", "/z", "/b"}));
        d.Pages()->setCurrentIndex(TAppOptionsForm::DebuggingPage);
        if (auto *tabs = d.Pages()->currentWidget()->findChild<QTabWidget *>()) {
            // The tabs are switched only for the pictures, so a page without a tab widget just
            // skips them.
            tabs->setCurrentIndex(2);
            shot(d, QStringLiteral("options-debug-scripts.png"));
            tabs->setCurrentIndex(3);
            shot(d, QStringLiteral("options-debug-targets.png"));
        }

        // Entry 0 is "Segger probe"; after OK its short name JLINK must be in the settings and its
        // back end selected in the debugger.
        d.DebugSolutionBox->setCurrentIndex(0);
        return true;
    }));
    EXPECT_EQ(core::IDESettings()->DebuggerSettings.ScriptPaths, (QStringList{"/c", "/z", "/b"}));
    EXPECT_EQ(core::IDESettings()->DebuggerSettings.SolutionName, QStringLiteral("JLINK"));
    ASSERT_NE(debugger->SelectedDebugger(), nullptr);
    EXPECT_EQ(debugger->SelectedDebugger()->ShortName(), QStringLiteral("JLINK"));
}

// Feeds names through the same fields and button as a user would. An accepted name adds one row
// and no message; a refused one adds no row and exactly one message that quotes it.
TEST(AppOptions, JLinkTargetNamesHoldOnlyWhatADeviceNameCan)
{
    test::TempInstallTree tree;
    auto context = std::make_unique<shell::TApplicationContext>();
    core::RecordingPrompter prompter;
    TAppOptionsForm d;
    // Each refused name breaks the rule in its own way: a semicolon, a leading "-", a blank,
    // brackets, a quote and an accented letter. "-if" fails only for its first sign, as "-" is
    // allowed further in. The first accepted name uses all four permitted signs.
    const struct {
        const char *name;
        bool accepted;
    } cases[] = {
        {"LPC1768 -x;rm -rf", false}, {"-if", false},        {"LPC 1768", false},
        {"LPC1768$(id)", false},      {"LPC1768\"", false},  {"LPC1768\u00e9", false},
        {"NXP/LPC11xx.x_1-2", true},  {"ATSAM3X8E", true},
    };
    for (const auto &c : cases) {
        // Messages and rows are cleared on every round, so the counts below belong to one name and
        // a row left by an accepted one is not counted again.
        prompter.clear();
        d.TargetValueList->setRowCount(0);
        // Set before the name, since a change of device empties the name field.
        d.TargetDeviceBox->setCurrentText(QStringLiteral("LPC1768"));
        d.JLinkTargetEdit->setText(QString::fromUtf8(c.name));
        d.AddTargetClick();
        EXPECT_EQ(d.TargetValueList->rowCount(), c.accepted ? 1 : 0) << c.name;
        EXPECT_EQ(prompter.texts().size(), c.accepted ? 0 : 1) << c.name;
        // The emptiness check keeps first() from being called on an empty list when the count
        // above has already failed.
        if (!c.accepted && !prompter.texts().isEmpty()) {
            EXPECT_EQ(prompter.texts().first(),
                      QStringLiteral("\"%1\" is no J-Link device name: it holds only letters, digits and the signs _ - . / "
                                     "and does not begin with -.")
                          .arg(QString::fromUtf8(c.name)));
        }
    }
}

// The installation's own settings files (no debugger settings among them:
// every debugger value is its default) and OK without touching the
// debugging page: no debugging solution was chosen, none is saved or
// selected; one chosen later is kept through another OK.
TEST(AppOptions, NoSolutionChosenStaysNone)
{
    test::TempInstallTree tree;
    const QDir installed(QStringLiteral(VELMORA_INSTALL_TREE));
    for (const QString &name : installed.entryList({QStringLiteral("*.xml")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(installed.filePath(name), tree.file(name))) << name.toStdString();
    // The whole test rests on this: with a debugger file present, the values would no longer be
    // the defaults.
    ASSERT_FALSE(QFileInfo::exists(tree.file(QStringLiteral("DebuggerSettings.xml"))));
    // Built only after the copies are in place, so anything it reads at start comes from them.
    auto context = std::make_unique<shell::TApplicationContext>();
    core::RecordingPrompter prompter;
    toolchain::TIDEDebugger *debugger = toolchain::IDEDebugger();
    ASSERT_NE(debugger, nullptr);
    ASSERT_EQ(debugger->SelectedDebugger(), nullptr);
    shell::TMainForm form;
    // Reads the file into a new object each time, so a solution changed only in memory would not
    // pass as saved.
    const auto saved = [&] {
        core::TSettings fresh;
        fresh.LoadDebuggerSettings();
        return fresh.DebuggerSettings.SolutionName;
    };

    ASSERT_TRUE(shell::ShowAllOptions(&form, 75, [&](TAppOptionsForm &d) {
        EXPECT_GE(d.DebugSolutionBox->count(), 2);
        // Filling an empty combo box selects its first entry by itself, so the dialog has to clear
        // that selection; otherwise a plain OK would save a solution nobody chose.
        EXPECT_EQ(d.DebugSolutionBox->currentIndex(), -1);
        return true;
    }));
    EXPECT_TRUE(QFileInfo::exists(tree.file(QStringLiteral("DebuggerSettings.xml"))));
    // The file is written by OK all the same; it just names no solution. The settings in memory
    // and the debugger must agree with it.
    EXPECT_EQ(saved(), QString());
    EXPECT_EQ(core::IDESettings()->DebuggerSettings.SolutionName, QString());
    EXPECT_EQ(debugger->SelectedDebugger(), nullptr);

    ASSERT_TRUE(shell::ShowAllOptions(&form, 75, [&](TAppOptionsForm &d) {
        // Looks the entry up by its data, the short name, so the test does not depend on the order
        // or wording of the list.
        d.DebugSolutionBox->setCurrentIndex(d.DebugSolutionBox->findData(QStringLiteral("OCD")));
        return true;
    }));
    ASSERT_TRUE(shell::ShowAllOptions(&form, 75, [&](TAppOptionsForm &d) {
        // The third opening changes nothing: the stored solution must come up selected, and OK
        // must write the same one back.
        EXPECT_EQ(d.DebugSolutionBox->currentData().toString(), QStringLiteral("OCD"));
        return true;
    }));
    EXPECT_EQ(saved(), QStringLiteral("OCD"));
    ASSERT_NE(debugger->SelectedDebugger(), nullptr);
    EXPECT_EQ(debugger->SelectedDebugger()->ShortName(), QStringLiteral("OCD"));
}
