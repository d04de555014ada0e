/*
 * Exercises the document manager: opening, naming, saving, closing and restoring source texts, and
 * showing viewers in tabs. The fixture builds a temporary tree, puts the shared breakpoint store
 * and project group in place, and only then creates the manager. Tests write files into the work
 * folder, act through the manager or a document, and then compare tab captions, bytes on disk,
 * status panels and the questions the prompter recorded. Answers to prompts and to the save dialog
 * are queued before the action that needs them. The last tests also watch the first paint of an
 * editor, to tell what is ready by then from what follows once events run.
 */
#include "codetools/completion/PascalCodeCompletion.h"
#include "core/settings/EditorSettings.h"
#include "core/data/EmbeddedCompilerUtils.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "shell/codetools/CodeCompletionAdaptor.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/documents/SourceEditorUnit.h"
#include "shell/documents/StatusPanels.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/shell/ShellGlobals.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestSupport.h"
#include "toolchain/breakpoints/BreakpointStore.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/devices/DeviceDefinitionUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <Qsci/qscilexerpascal.h>
#include <QMimeData>
#include <QStackedWidget>
#include <QTest>
#include <QUrl>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::shell;
using core::PromptAnswer;

namespace {

// Member order matters: work is computed from tree, so tree has to be declared first. The store
// and the group are handed out by address, so they are plain members that outlive the destructor
// body, where the manager goes.
class DocumentManagerTest : public ::testing::Test
{
protected:
    test::TempInstallTree tree;
    toolchain::TBreakpointStore store;
    core::RecordingPrompter prompter;
    core::TIDEProjectGroup group;
    std::unique_ptr<TDocumentManager> manager;
    test::TShellGlobals globals;
    // The manager as the program's, for the tests that need it.
    test::TShellGlobals withDocuments;
    QString work = tree.file(QStringLiteral("work"));
    // Paths the save dialog hands out, first one first. An empty list means the user cancels the
    // dialog.
    QStringList saveAsAnswers;

    DocumentManagerTest()
    {
        QDir().mkpath(work);
        // Default settings are written before anything opens, because each open reads them again
        // and a test that compares colours needs a known start.
        core::SaveEditorSettings(core::TEditorSettings{});
        // The store and the group are in place before the manager is built, so whatever it looks
        // up from then on finds them.
        globals.with(&store).with(&group).set();
        manager = std::make_unique<TDocumentManager>();
        // Stands in for the real dialog and ignores the suggested name. Each answer is used up, so
        // one queued path serves one save and the next call is a cancel.
        manager->SetSaveAsDialog([this](const QString &, QString &chosen) {
            if (saveAsAnswers.isEmpty())
                return false;
            chosen = saveAsAnswers.takeFirst();
            return true;
        });
    }
    ~DocumentManagerTest() override
    {
        // Taken down in the reverse order of setting up: the globals that may name the manager go
        // first, then the manager while the store and group are still reachable, then those two.
        withDocuments.clear();
        manager.reset();
        globals.clear();
    }

    // The name may contain a folder, as in gone/Lost.tps, but the test has to make that folder
    // beforehand.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = work + QLatin1Char('/') + name;
        test::writeFile(path, bytes);
        return path;
    }
    // Works on a copy in the work folder, so a test can edit and save without changing the shared
    // test data.
    QString fixture(const QString &name)
    {
        return file(name, test::readFile(test::dataPath(QStringLiteral("documents/") + name)));
    }
    // Read from the tab bar itself, left to right, so a comparison checks the order of the tabs as
    // well as their names.
    QStringList captions() const
    {
        QStringList result;
        TEditorBar *bar = manager->EditorBar();
        for (int i = 0; i < bar->count(); ++i)
            result.append(bar->tabText(i));
        return result;
    }
    // Inserts before the first character, so a saved edit shows as the first bytes of the file.
    // Tests rely on this when they check a file with startsWith.
    static void type(TDocument *document, const QString &text)
    {
        document->GetEditor()->insertAt(text, 0, 0);
    }
};

// A viewer of any class: a label naming its file; help views record pages.
struct FakeHelpView : QLabel, IHelpCenterView {
    // One entry per call, as source:page#anchor. Source 1 with GPIO and GPIO_SetDir gives
    // 1:GPIO#GPIO_SetDir, and source 0 with two empty strings gives 0:#.
    QStringList pages;
    using QLabel::QLabel;
    void ShowPage(int source, const QString &page, const QString &anchor) override
    {
        // Page and anchor go into one arg call, so a place marker inside the page text would not
        // be filled with the anchor.
        pages.append(QStringLiteral("%1:%2#%3").arg(source).arg(page, anchor));
    }
};

// Provides a viewer for one document class as long as the object lives. The destructor registers
// an empty factory and does not bring back an earlier one, so registrations of the same class must
// not be nested. Declared in a test body, it ends before the fixture's destructor runs.
struct ViewerRegistration {
    explicit ViewerRegistration(quint8 documentClass) : m_class(documentClass)
    {
        // The class is captured by value, so the stored factory does not depend on this object's
        // address.
        RegisterDocumentViewer(documentClass, [documentClass](TDocument &document, QWidget *parent) -> QWidget * {
            // Help pages are passed through IHelpCenterView, which a plain label does not
            // implement.
            if (documentClass == dcHelpCenter)
                return new FakeHelpView(document.FileName, parent);
            return new QLabel(document.FileName, parent);
        });
    }
    ~ViewerRegistration() { RegisterDocumentViewer(m_class, {}); }
    quint8 m_class;
};

} // namespace

TEST_F(DocumentManagerTest, OpeningAnOpenFileActivatesItsTab)
{
    const QString motors = fixture(QStringLiteral("Motors.tps"));
    const QString blink = fixture(QStringLiteral("Blink.tps"));
    TDocument *first = manager->OpenSource(motors);
    ASSERT_NE(first, nullptr);
    manager->OpenSource(blink);
    EXPECT_EQ(manager->ActiveDocument()->FileName, blink);

    // The test makes no folder named sub, so the path has to be cleaned as text, to
    // work/Motors.tps, before it is compared with the open files. Asking the file system to walk
    // through sub would fail.
    TDocument *again = manager->OpenSource(work + QStringLiteral("/sub/../Motors.tps"));
    EXPECT_EQ(again, first);
    EXPECT_EQ(manager->DocumentCount(), 2);
    EXPECT_EQ(manager->ActiveDocument(), first);
    EXPECT_EQ(captions(), (QStringList{"Motors.tps", "Blink.tps"}));
    // The tab shows the bare name while its hint carries the full path, which tells files of the
    // same name apart.
    EXPECT_EQ(first->TabHint(), motors);
    // Another letter case is another file here: it does not exist.
    EXPECT_EQ(manager->OpenSource(work + QStringLiteral("/MOTORS.TPS")), nullptr);
    EXPECT_EQ(manager->DocumentCount(), 2);
    // The only message comes from the missing file. Opening the two fixtures and finding the first
    // again asked nothing.
    ASSERT_EQ(prompter.questions().size(), 1);
    EXPECT_EQ(prompter.questions().first().kind, core::PromptKind::Error);
}

TEST_F(DocumentManagerTest, TheHeadingDecidesTheSourceKind)
{
    // The rows pair a text with the kind expected for it. Odd.pp has neither heading and counts as
    // a unit. Regs.inc starts with a program heading but stays an include file, because
    // OpenIncludeFile settles the kind without the text.
    const struct {
        const char *name;
        QByteArray text;
        bool include;
        quint8 kind;
    } cases[] = {
        {"Demo.tps", "program Demo;\r\nbegin\r\nend.\r\n", false, skProgram},
        {"Lib.pas", "unit Lib;\r\ninterface\r\nimplementation\r\nend.\r\n", false, skUnit},
        {"Odd.pp", "x := 1;\r\n", false, skUnit},
        {"Regs.inc", "program NotReally;\r\n", true, skIncludeFile},
    };
    for (const auto &c : cases) {
        const QString path = file(QString::fromLatin1(c.name), c.text);
        TDocument *document = c.include ? manager->OpenIncludeFile(path) : manager->OpenSource(path);
        ASSERT_NE(document, nullptr) << c.name;
        EXPECT_EQ(document->DocumentClass(), dcSourceEditor) << c.name;
        EXPECT_EQ(document->SourceKind(), c.kind) << c.name;
        EXPECT_TRUE(document->Named) << c.name;
        EXPECT_FALSE(document->Modified) << c.name;
        EXPECT_TRUE(document->GetSourceEditorForm()->HasFoldRegions()) << c.name;
    }
}

// The extension is matched whatever its letter case, so b.PAS opens. The unknown .xyz is passed
// over, and so is a folder even though its name ends in .tps.
TEST_F(DocumentManagerTest, DroppedFilesOpenInDropOrderByExtension)
{
    const QString b = file(QStringLiteral("b.PAS"), "unit b;\r\nend.\r\n");
    const QString c = file(QStringLiteral("c.inc"), "{ c }\r\n");
    const QString a = file(QStringLiteral("a.tps"), "unit a;\r\nend.\r\n");
    const QString other = file(QStringLiteral("x.xyz"), "?");
    QDir().mkpath(work + QStringLiteral("/folder.tps"));
    manager->DocumentDropFiles({b, other, work + QStringLiteral("/folder.tps"), c, a});
    EXPECT_EQ(captions(), (QStringList{"b.PAS", "c.inc", "a.tps"}));
    EXPECT_EQ(manager->GetDocument(1)->SourceKind(), skIncludeFile);
    // Each opened file becomes active in turn, so the last one that could be opened, a.tps, ends
    // up in front.
    EXPECT_EQ(manager->ActiveDocument()->FileName, a);
}

TEST_F(DocumentManagerTest, UntitledTextsAreNumberedUntilAllAreClosed)
{
    TDocument *unit = manager->NewUnit();
    TDocument *include = manager->NewIncludeFile();
    // Units and include files share one counter: the include file is number 2 although it is the
    // first of its kind.
    EXPECT_EQ(captions(), (QStringList{"Untitled1.tps", "Untitled2.inc"}));
    EXPECT_EQ(unit->TabHint(), QStringLiteral("Untitled1.tps"));
    EXPECT_FALSE(unit->Named);
    // A new text counts as modified before anything is typed, so closing it asks whether to save.
    EXPECT_TRUE(unit->Modified);
    EXPECT_TRUE(include->Modified);
    EXPECT_EQ(unit->SourceKind(), skUnit);
    EXPECT_EQ(include->SourceKind(), skIncludeFile);
    EXPECT_EQ(include->GetSourceEditorForm()->Text(), QString());
    EXPECT_TRUE(unit->GetSourceEditorForm()->Text().startsWith(QStringLiteral("unit Untitled1;\r\n\r\ninterface")));

    prompter.queue(PromptAnswer::No);
    prompter.queue(PromptAnswer::No);
    EXPECT_TRUE(manager->CloseAll());
    // CloseAll walks from the last tab to the first, which is why Untitled2.inc is asked about
    // before Untitled1.tps.
    EXPECT_EQ(prompter.texts(), (QStringList{"Do you want to save changes to the file \"Untitled2.inc\" ?",
                                             "Do you want to save changes to the file \"Untitled1.tps\" ?"}));
    EXPECT_EQ(manager->DocumentCount(), 0);
    // With no document left the numbering starts over, so this unit is Untitled1 again and not
    // Untitled3.
    manager->NewUnit();
    EXPECT_EQ(captions(), QStringList{"Untitled1.tps"});
}

TEST_F(DocumentManagerTest, SavingANewUnitNamesItAfterItsFile)
{
    TDocument *unit = manager->NewUnit();
    const QString target = work + QStringLiteral("/Motors.tps");
    saveAsAnswers = {target};
    ASSERT_TRUE(unit->Save());
    EXPECT_TRUE(unit->Named);
    EXPECT_FALSE(unit->Modified);
    EXPECT_EQ(unit->FileName, target);
    EXPECT_EQ(captions(), QStringList{"Motors.tps"});
    // The unit clause was Untitled1 in the editor and is written as Motors, taken from the chosen
    // file name. The text ends at the final full stop, with no line break added.
    EXPECT_EQ(test::readFile(target), QByteArray("unit Motors;\r\n\r\ninterface\r\n\r\n  // your code here !\r\n\r\n"
                                                 "implementation\r\n\r\n  // your code here !\r\n\r\nend."));
    EXPECT_EQ(unit->GetSourceEditorForm()->FileName, target);

    // A unit without a unit clause is not written.
    TDocument *other = manager->NewUnit();
    // Replacing the whole text removes the clause that saving would rename, so there is nothing to
    // put the new name into.
    other->GetEditor()->setText(QStringLiteral("interface\r\nend."));
    saveAsAnswers = {work + QStringLiteral("/Other.tps")};
    EXPECT_FALSE(other->Save());
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Unable to find \"unit\" clause. Unable to save file."));
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("/Other.tps")));
    EXPECT_FALSE(other->Named);
    EXPECT_TRUE(other->Modified);

    // A cancelled dialog changes nothing.
    EXPECT_FALSE(other->Save());
    // The name still has number 2: the first unit stayed open under its new name, so the counter
    // did not start over.
    EXPECT_EQ(other->FileName, QStringLiteral("Untitled2.tps"));
}

// Close tells its caller what happened: 2 means the document is still open, 7 that it closed
// without being written, and 6 that it was saved and then closed.
TEST_F(DocumentManagerTest, ClosePromptsAnswerCancelNoOrYes)
{
    const QString motors = fixture(QStringLiteral("Motors.tps"));
    TDocument *document = manager->OpenSource(motors);
    type(document, QStringLiteral("{ edited }"));
    ASSERT_TRUE(document->Modified);

    prompter.queue(PromptAnswer::Cancel);
    EXPECT_EQ(document->Close(), 2);
    EXPECT_EQ(manager->DocumentCount(), 1);
    EXPECT_EQ(prompter.texts().last(), QStringLiteral("Do you want to save changes to the file \"Motors.tps\" ?"));
    EXPECT_EQ(prompter.questions().last().buttons, core::PromptButtons::YesNoCancel);

    // The cancelled close left the document open and modified, so the same question comes again
    // and takes the next queued answer.
    prompter.queue(PromptAnswer::No);
    EXPECT_EQ(document->Close(), 7);
    EXPECT_EQ(manager->DocumentCount(), 0);
    EXPECT_FALSE(test::readFile(motors).startsWith("{ edited }"));

    // The earlier pointer belongs to a closed document, so the file is opened again before it is
    // edited.
    document = manager->OpenSource(motors);
    type(document, QStringLiteral("{ edited }"));
    prompter.queue(PromptAnswer::Yes);
    EXPECT_EQ(document->Close(), 6);
    EXPECT_TRUE(test::readFile(motors).startsWith("{ edited }unit Motors;\r\n"));

    // Nothing to save: no question.
    prompter.clear();
    // An unmodified document closes with the same 7 as one answered No. The caller cannot tell
    // these two apart by the result.
    EXPECT_EQ(manager->OpenSource(motors)->Close(), 7);
    EXPECT_TRUE(prompter.questions().isEmpty());
}

TEST_F(DocumentManagerTest, CloseAllStopsAtTheFirstCancelAndKeepsTheAnswersBeforeIt)
{
    // Walking from the last: Plain needs no question, Three is answered No
    // and closes unsaved, Two Cancel: Two and One stay open and modified,
    // and Plain, which nobody was asked about, too.
    QStringList paths;
    for (const char *name : {"One.tps", "Two.tps", "Three.tps", "Plain.tps"}) {
        paths.append(file(QString::fromLatin1(name), "unit X;\r\nend.\r\n"));
        TDocument *document = manager->OpenSource(paths.last());
        // The path was appended just before this test, so sizes 1 to 3 mean One, Two and Three get
        // the edit and Plain stays as written.
        if (paths.size() < 4)
            type(document, QStringLiteral("{ edited }"));
    }
    manager->ShowWelcomePage(); // no viewer: nothing
    prompter.queue(PromptAnswer::No);
    prompter.queue(PromptAnswer::Cancel);
    EXPECT_FALSE(manager->CloseAll());
    // Two questions for three edited files: the Cancel given to Two ends the round before One is
    // reached.
    EXPECT_EQ(prompter.questions().size(), 2);
    EXPECT_EQ(captions(), (QStringList{"One.tps", "Two.tps", "Plain.tps"}));
    // Three was answered No, so its tab is gone while its file keeps the bytes from before the
    // edit.
    EXPECT_EQ(test::readFile(paths.at(2)), QByteArray("unit X;\r\nend.\r\n"));
    for (int i : {0, 1}) {
        TDocument *document = manager->FindDocument(paths.at(i));
        ASSERT_TRUE(document);
        EXPECT_TRUE(document->Modified);
    }

    // A Yes before the Cancel is saved and closes.
    prompter.clear();
    // One, Two and Plain are left. The Yes goes to Two, which is saved and closed, and the Cancel
    // goes to One. Plain needs no question but stays open again, because unmodified documents wait
    // until the questions are answered through.
    prompter.queue(PromptAnswer::Yes);
    prompter.queue(PromptAnswer::Cancel);
    EXPECT_FALSE(manager->CloseAll());
    EXPECT_EQ(captions(), (QStringList{"One.tps", "Plain.tps"}));
    EXPECT_TRUE(test::readFile(paths.at(1)).startsWith("{ edited }"));
    EXPECT_TRUE(manager->FindDocument(paths.at(0))->Modified);

    // Answered through: everything closes.
    prompter.queue(PromptAnswer::No);
    EXPECT_TRUE(manager->CloseAll());
    EXPECT_EQ(manager->DocumentCount(), 0);
    EXPECT_EQ(test::readFile(paths.at(0)), QByteArray("unit X;\r\nend.\r\n"));
}

TEST_F(DocumentManagerTest, AFailedSaveKeepsTheDocumentModifiedAndSaysWhy)
{
    QDir().mkpath(work + QStringLiteral("/gone"));
    const QString path = file(QStringLiteral("gone/Lost.tps"), "unit Lost;\r\nend.\r\n");
    TDocument *document = manager->OpenSource(path);
    type(document, QStringLiteral("{ keep me }"));
    // The folder disappears after the file was opened, so the text is in the editor but the save
    // has nowhere to write.
    QDir(work + QStringLiteral("/gone")).removeRecursively();

    EXPECT_FALSE(document->Save());
    EXPECT_TRUE(document->Modified);
    // The document and the editor each keep a modified flag. If either were cleared by a failed
    // save, a later close could drop the text without asking.
    EXPECT_TRUE(document->GetEditor()->isModified());
    ASSERT_FALSE(prompter.questions().isEmpty());
    EXPECT_EQ(prompter.questions().last().kind, core::PromptKind::Error);
    EXPECT_TRUE(prompter.texts().last().contains(path));
    EXPECT_EQ(manager->StatusPanels()->text(3), QStringLiteral("Modified"));

    // Closing with Yes after a failed save keeps the document.
    prompter.queue(PromptAnswer::Yes);
    // The answer was Yes, yet the result is 2, as for Cancel, because the save behind it failed
    // and closing would lose the text.
    EXPECT_EQ(document->Close(), 2);
    EXPECT_EQ(manager->DocumentCount(), 1);
}

// A unit on a read-only file system cannot be written although its
// permission bits say it can: it opens read-only and the status says so; one
// on the same disk while it could be written opens for typing.
TEST_F(DocumentManagerTest, AUnitThatCannotBeWrittenOpensReadOnly)
{
    test::SmallDisk disk;
    VELMORA_NEED_SMALL_DISK(disk);
    const QString path = disk.file(QStringLiteral("Motors.tps"));
    test::writeFile(path, "unit Motors;\r\nend.\r\n");
    // Makes sure the owner's write bit is set, so the read-only state found below cannot have come
    // from the permission bits.
    ASSERT_TRUE(QFileInfo(path).permissions() & QFileDevice::WriteOwner);
    const struct
    {
        bool readOnlyDisk;
        const char *panel;
    } rows[] = {{false, "Insert"}, {true, "Read Only"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.panel);
        // Both rows use the same file and change only how the disk is mounted. The document is
        // closed at the end of each round, so the next one opens it afresh under the new mount.
        ASSERT_TRUE(row.readOnlyDisk ? disk.remountReadOnly() : disk.remountWritable());
        TDocument *document = manager->OpenSource(path);
        ASSERT_NE(document, nullptr);
        TSourceEditorForm *form = document->GetSourceEditorForm();
        EXPECT_EQ(manager->StatusPanels()->text(4), QString::fromLatin1(row.panel));
        EXPECT_EQ(form->IsReadOnly(), row.readOnlyDisk);
        form->Editor()->setFocus();
        // A real key press goes the way a user's typing does. The editor is given the focus first
        // so that it receives the key.
        QTest::keyClick(form->Editor(), Qt::Key_X);
        EXPECT_EQ(form->Text().startsWith(QLatin1Char('x')), !row.readOnlyDisk);
        // Needed after the writable round, where the typed x leaves the text modified. In the
        // read-only round nothing has changed, so closing has nothing to ask.
        prompter.queue(PromptAnswer::No);
        document->Close();
        ASSERT_EQ(manager->DocumentCount(), 0);
    }
    EXPECT_TRUE(disk.remountWritable());
}

// A unit holding NUL bytes, or no text at all, is held whole: what is saved
// after an edit is every byte read and the edit.
TEST_F(DocumentManagerTest, EveryByteReadIsSavedNulBytesToo)
{
    // The letter after \0 is not an octal digit, so the escape ends there and gives a single NUL.
    static const char nul[] = "unit nul;\r\ninterface\r\n// before\0after: this must survive\r\nimplementation\r\nend.\r\n";
    QByteArray binary;
    // Runs from 255 down to 0 and starts again, 256 times over: i = 0 gives 255, i = 255 gives 0,
    // i = 256 gives 255. Each byte value occurs, and the data is not valid UTF-8. Blanks and tabs
    // are followed by 31 and 8, not by a line end, so dropping trailing blanks has nothing to take
    // away.
    for (int i = 0; i < 64 * 1024; ++i)
        binary += char(255 - i % 256);
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"nul.tps", QByteArray(nul, sizeof nul - 1)},
        {"binary.tps", binary},
    };
    for (const auto &c : cases) {
        const QString path = file(QString::fromLatin1(c.name), c.bytes);
        TDocument *document = manager->OpenSource(path);
        ASSERT_NE(document, nullptr) << c.name;
        // One character for each byte read: nothing was cut at a NUL, and no lone carriage return
        // or line feed was turned into a pair.
        EXPECT_EQ(document->GetSourceEditorForm()->Text().size(), c.bytes.size()) << c.name;
        type(document, QStringLiteral("x"));
        ASSERT_TRUE(document->Save()) << c.name;
        // Compared as a truth value with only the size reported, so a failure does not print 64 KB
        // of binary data.
        EXPECT_TRUE(test::readFile(path) == "x" + c.bytes) << c.name << ": " << test::readFile(path).size();
        // Saved: it closes without a question.
        EXPECT_NE(document->Close(), 2) << c.name;
        EXPECT_TRUE(prompter.questions().isEmpty()) << c.name;
    }
}

// A unit opened through a link is saved as a file of its own in the link's
// place (what the link named keeps its bytes), and the user is told so once.
TEST_F(DocumentManagerTest, SavingThroughALinkSaysOnceThatTheLinkIsReplaced)
{
    QTemporaryDir outside;
    const QString real = outside.filePath(QStringLiteral("Shared.tps"));
    test::writeFile(real, "unit Shared;\r\nend.\r\n");
    const QString link = work + QStringLiteral("/Shared.tps");
    // The first argument is the existing file and the second the link to be made, so the link lies
    // in the work folder and points outside it.
    ASSERT_TRUE(QFile::link(real, link));
    TDocument *document = manager->OpenSource(link);
    ASSERT_NE(document, nullptr);
    type(document, QStringLiteral("{ mine }"));
    ASSERT_TRUE(document->Save());
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(test::readFile(link), QByteArray("{ mine }unit Shared;\r\nend.\r\n"));
    EXPECT_EQ(test::readFile(real), QByteArray("unit Shared;\r\nend.\r\n"));
    // The one message has to name both paths, so the user can see which file was left as it was.
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().first().contains(link) && prompter.texts().first().contains(real))
        << prompter.texts().first().toStdString();
    // The path is an ordinary file by now, so the second save replaces no link and the number of
    // messages stays at one.
    type(document, QStringLiteral("{ again }"));
    ASSERT_TRUE(document->Save());
    EXPECT_EQ(prompter.texts().size(), 1);
}

TEST_F(DocumentManagerTest, SavedFilesKeepTheirEncodingLineEndsAndLoseTrailingBlanks)
{
    // The byte E9 followed by a plain t is not valid UTF-8, so the text is read as Latin-1. The
    // three blanks after the brace are there to be dropped on saving.
    const QString latin = file(QStringLiteral("Latin.tps"), "unit Latin;\n{ \xE9t\xE9 }   \nend.\n");
    TDocument *document = manager->OpenSource(latin);
    EXPECT_EQ(document->Encoding, TTextEncoding::Latin1);
    EXPECT_EQ(document->LineEnd, TLineEnd::Lf);
    // Positions count from 0, so this is the third line just behind its full stop. The inserted
    // text makes a fourth line, whose two leading blanks have to survive, since only blanks at the
    // end of a line go.
    document->GetEditor()->setCursorPosition(2, 4);
    document->GetEditor()->insert(QStringLiteral("\n  x"));
    ASSERT_TRUE(document->Save());
    EXPECT_EQ(test::readFile(latin), QByteArray("unit Latin;\n{ \xE9t\xE9 }\nend.\n  x\n"));

    const QString program = work + QStringLiteral("/Blink/Blink.tps");
    QDir().mkpath(work + QStringLiteral("/Blink"));
    // Unlike NewUnit, this writes the file at once, so the document is named and unmodified from
    // the start. The program is called Blink after the file, and the device name goes into a
    // comment below the heading.
    TDocument *created = manager->NewProgramFile(QStringLiteral("LPC1768"), program);
    EXPECT_TRUE(created->Named);
    EXPECT_FALSE(created->Modified);
    EXPECT_EQ(created->SourceKind(), skProgram);
    EXPECT_EQ(test::readFile(program),
              QByteArray("program Blink;\r\n\r\n{ LPC1768 }\r\n\r\nuses\r\n  SysInit, GlobalTypes;\r\n\r\nbegin\r\n"
                         "  // your code here !\r\n\r\nend."));
    EXPECT_EQ(manager->ActiveDocument(), created);
}

TEST_F(DocumentManagerTest, StartupUnitFilesAreEditableOnlyWhenTheProjectKeepsThemByHand)
{
    QStringList lines{"unit SysInit;", "", "interface", "", "implementation", "", "end."};
    // Puts the header onto the lines, as a generated start-up unit has it. OpenSysInit refuses a
    // file without it, as the bare one below shows.
    core::AddSysInitHeader(lines);
    const QByteArray original = lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
    const QString path = file(QStringLiteral("Blink.sysinit"), original);
    const QString bare = file(QStringLiteral("Bare.sysinit"), "unit SysInit;\r\nend.\r\n");

    EXPECT_EQ(manager->OpenSysInit(bare), nullptr);
    EXPECT_EQ(manager->DocumentCount(), 0);

    // No project: read-only, nothing written.
    TDocument *document = manager->OpenSysInit(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->SourceKind(), skStartupUnit);
    // The file begins with the header but the editor begins with the unit clause, so the header is
    // taken off for display and has to be put back on saving.
    EXPECT_TRUE(document->GetSourceEditorForm()->Text().startsWith(QStringLiteral("unit SysInit;")));
    EXPECT_TRUE(document->GetSourceEditorForm()->IsReadOnly());
    // Saving a read-only start-up unit reports success without writing, so a caller that saves
    // before going on is not held up by it.
    EXPECT_TRUE(document->Save());
    EXPECT_EQ(test::readFile(path), original);
    EXPECT_EQ(document->Close(), 7);

    core::TIDEProject *project = group.AddNewProject();
    core::setCurrentProject(project);
    // Set before the file is opened again, because opening is where the editor becomes read-only
    // or not.
    project->SetManualSysInit(true);
    document = manager->OpenSysInit(path);
    EXPECT_FALSE(document->GetSourceEditorForm()->IsReadOnly());
    document->GetEditor()->insertAt(QStringLiteral("{ mine }\r\n"), 1, 0);
    ASSERT_TRUE(document->Save());
    // The expected file is built from the edited lines with a header added afresh, so the save has
    // to produce the header that belongs to the new text.
    QStringList expected{"unit SysInit;", "{ mine }", "", "interface", "", "implementation", "", "end."};
    core::AddSysInitHeader(expected);
    EXPECT_EQ(test::readFile(path), expected.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
}

TEST_F(DocumentManagerTest, ViewersOpenWhenTheirUnitProvidesThem)
{
    const QString picture = file(QStringLiteral("board.png"), "not really");
    // No viewer is registered for pictures in this test, so opening one gives null, adds no tab
    // and reports the path.
    EXPECT_EQ(manager->OpenImage(picture), nullptr);
    EXPECT_EQ(manager->DocumentCount(), 0);
    ASSERT_EQ(prompter.questions().size(), 1);
    EXPECT_TRUE(prompter.texts().first().contains(picture));

    ViewerRegistration web(dcWebPage);
    ViewerRegistration welcome(dcWelcomePage);
    ViewerRegistration help(dcHelpCenter);
    manager->OpenSource(fixture(QStringLiteral("Blink.tps")));
    const QString page = file(QStringLiteral("page.html"), "<p>x</p>");
    manager->OpenWebPage(QStringLiteral("https://example.org/datasheet"));
    manager->OpenWebPage(page);
    manager->ShowWelcomePage();
    manager->ShowWelcomePage();
    // The welcome page stands first although it was opened last, and asking for it twice gives one
    // tab. A web address is its own caption, while a local page shows only its file name and keeps
    // the path for the hint.
    EXPECT_EQ(captions(), (QStringList{"Welcome Page", "Blink.tps", "https://example.org/datasheet", "page.html"}));
    EXPECT_EQ(manager->GetDocument(2)->TabHint(), page);

    manager->ShowHelpCenter(1, QStringLiteral("GPIO"), QStringLiteral("GPIO_SetDir"));
    // The second call goes to the tab already open, so there are five documents and one view that
    // has recorded both pages.
    manager->ShowHelpCenter(0, QString(), QString());
    EXPECT_EQ(captions().last(), QStringLiteral("Help Center"));
    EXPECT_EQ(manager->DocumentCount(), 5);
    // View() hands out a plain widget. The cast checks that it is the view the registration made
    // before its pages are read.
    auto *helpView = dynamic_cast<FakeHelpView *>(manager->GetDocument(4)->View());
    ASSERT_NE(helpView, nullptr);
    EXPECT_EQ(helpView->pages, (QStringList{"1:GPIO#GPIO_SetDir", "0:#"}));

    // Device documents reach the web view through the opener.
    withDocuments.with(manager.get()).set();
    manager->GetDocument(1)->Activate();
    // Panel 5 shows the active document's path behind two blanks.
    EXPECT_EQ(manager->StatusPanels()->text(5), QStringLiteral("  ") + manager->GetDocument(1)->FileName);
    // Closing every document leaves the welcome page and empties nothing else.
    prompter.clear();
    // Reports success although a tab remains: the welcome page does not count as something left
    // open.
    EXPECT_TRUE(manager->CloseAll());
    EXPECT_EQ(captions(), QStringList{"Welcome Page"});
}

TEST_F(DocumentManagerTest, TheMessagesListAndTheProjectGroupReachTheDocuments)
{
    withDocuments.with(manager.get()).set();
    // Setting the one global makes the manager serve two callers: the messages list, which jumps
    // to source lines, and the project group, which reopens files.
    ASSERT_EQ(toolchain::SourceNavigator(), manager.get());
    ASSERT_EQ(core::projectDocuments(), manager.get());

    const QString motors = fixture(QStringLiteral("Motors.tps"));
    const QString blink = fixture(QStringLiteral("Blink.tps"));
    core::TIDEProject *project = group.AddNewProject();
    core::setCurrentProject(project);
    group.AddOpenedFile(motors);
    group.AddOpenedFile(blink);
    // Remembered as opened but not on disk. Reopening passes over it and still opens the other
    // two.
    group.AddOpenedFile(work + QStringLiteral("/missing.tps"));
    group.ReopenFiles();
    EXPECT_EQ(captions(), (QStringList{"Motors.tps", "Blink.tps"}));

    EXPECT_TRUE(manager->activateSourceTabByCaption(QStringLiteral("Motors.tps")));
    EXPECT_EQ(manager->activeDocumentFileName(), QStringLiteral("Motors.tps"));
    // Looking up a tab by caption respects letter case, while the search by file name below does
    // not: BLINK.TPS finds Blink.tps even without a folder.
    EXPECT_FALSE(manager->activateSourceTabByCaption(QStringLiteral("motors.tps")));
    EXPECT_TRUE(manager->activateSourceTabByFileName(QStringLiteral("BLINK.TPS")));
    EXPECT_EQ(manager->activeDocumentFileName(), QStringLiteral("Blink.tps"));

    TDocument *active = manager->ActiveDocument();
    // Acts on whichever document is active, here Blink.tps. The line counts from 1, as the form's
    // own line numbers do.
    manager->showErrorLine(14);
    EXPECT_EQ(active->GetSourceEditorForm()->MarkedLine(), 14);
    EXPECT_EQ(active->GetSourceEditorForm()->LineLook(14).Background, MarkedLineColour);

    const QString script = file(QStringLiteral("Blink.ld"), "MEMORY\r\n{\r\n}\r\n");
    manager->OpenLinkerScript(script);
    TDocument *ld = manager->ActiveDocument();
    EXPECT_EQ(ld->SourceKind(), skLinkerScript);
    // A linker script is not Pascal, so it gets no fold regions, unlike the source kinds checked
    // earlier.
    EXPECT_FALSE(ld->GetSourceEditorForm()->HasFoldRegions());
    // No start-up configuration says the script is kept by hand.
    EXPECT_FALSE(ld->GetSourceEditorForm()->IsReadOnly());
}

TEST_F(DocumentManagerTest, ClosingKeepsTheEditorStateForTheNextOpening)
{
    core::TIDEProject *project = group.AddNewProject();
    // The state below is expected to come back through the project's records, so a current project
    // has to be there before the first opening.
    core::setCurrentProject(project);
    const QString motors = fixture(QStringLiteral("Motors.tps"));
    TDocument *document = manager->OpenSource(motors);
    TSourceEditorForm *form = document->GetSourceEditorForm();
    form->AddBookmark(20, QStringLiteral("method"), QString());
    form->ToggleBreakpoint(23);
    document->GotoLine(26);
    // Bookmarks, breakpoints and caret moves do not change the text, so the document closes
    // without a question.
    EXPECT_EQ(document->Close(), 7);
    // The store is empty once the document is closed, so the breakpoint found after reopening must
    // have been put back from the kept state and is not a leftover.
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(manager->StatusPanels()->text(5), QString());

    document = manager->OpenSource(motors);
    form = document->GetSourceEditorForm();
    ASSERT_EQ(form->Bookmarks().size(), 1);
    EXPECT_EQ(form->Bookmarks().first().Line, 20);
    ASSERT_NE(store.FindBreakpoint(23, motors), nullptr);
    int line = 0;
    int index = 0;
    document->GetEditor()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 25);
    EXPECT_EQ(index, 0);
}

TEST_F(DocumentManagerTest, FilesDroppedOnAViewerOpenAsDocuments)
{
    ViewerRegistration image(dcImage);
    ViewerRegistration web(dcWebPage);
    TDocument *picture = manager->OpenImage(file(QStringLiteral("board.png"), "png"));
    TDocument *page = manager->OpenWebPage(QStringLiteral("https://example.org"));
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(page, nullptr);
    const QString unit = fixture(QStringLiteral("Blink.tps"));

    // Drops arrive only during a real drag: hand the event to what the view
    // filters its events through, as the application would.
    const auto drop = [&unit](QWidget *view) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(unit)});
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // The event starts out ignored, so finding it accepted afterwards proves that a filter
        // accepted it.
        event.ignore();
        bool taken = false;
        // The objects that watch a view are looked for among its direct children. The call stands
        // before the ||, so each one sees the event even after another has taken it.
        for (QObject *filter : view->findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly))
            taken = filter->eventFilter(view, &event) || taken;
        // All three are needed: without acceptDrops on the view, a real drag would not deliver the
        // event however the filter answered.
        return taken && event.isAccepted() && view->acceptDrops();
    };
    EXPECT_FALSE(drop(page->View())); // web pages take no files
    // Lets the event loop run before counting, so a file opened by a delayed call would still be
    // noticed.
    test::waitMs(10);
    EXPECT_EQ(manager->DocumentCount(), 2);
    EXPECT_TRUE(drop(picture->View()));
    test::waitMs(10);
    EXPECT_EQ(manager->DocumentCount(), 3);
    EXPECT_EQ(manager->ActiveDocument()->FileName, unit);
}

// Every open reads the editor settings again: a style changed on disk reaches
// the editors already open as well as the new one, and further opens with
// the same settings leave them styled so.
TEST_F(DocumentManagerTest, OpeningRestylesTheOpenEditorsWhenTheStylesChanged)
{
    const auto keywordColour = [](TDocument *document) {
        return document->GetEditor()->lexer()->color(QsciLexerPascal::Keyword);
    };
    TDocument *first = manager->OpenSource(file(QStringLiteral("First.pas"), "unit First;\r\ninterface\r\nimplementation\r\nend.\r\n"));
    ASSERT_TRUE(first);
    const QColor before = keywordColour(first);

    core::TEditorSettings settings;
    // The low byte is red in this order, so 0x0000FF corresponds to QColor(255, 0, 0) below.
    settings.Attributes[core::hkKey].Foreground = 0x0000FF; // red, as BGR
    core::SaveEditorSettings(settings);
    // Nothing tells the first editor that the settings changed. Opening the second file is what
    // carries the new colour to both.
    TDocument *second = manager->OpenSource(file(QStringLiteral("Second.pas"), "unit Second;\r\ninterface\r\nimplementation\r\nend.\r\n"));
    ASSERT_TRUE(second);
    const QColor red(255, 0, 0);
    // If the default were already red, the two checks below would pass without any restyling.
    ASSERT_NE(before, red);
    EXPECT_EQ(keywordColour(first), red);
    EXPECT_EQ(keywordColour(second), red);

    TDocument *third = manager->OpenSource(file(QStringLiteral("Third.pas"), "unit Third;\r\ninterface\r\nimplementation\r\nend.\r\n"));
    ASSERT_TRUE(third);
    for (TDocument *document : {first, second, third})
        EXPECT_EQ(keywordColour(document), red);
}

namespace {

// A unit of about 3,000 lines: routines, a web link near the top and one in
// the middle, where the project's saved state puts the view.
QString bigUnit()
{
    QString text = QStringLiteral("unit Big;\r\n// see http://example.org/top\r\ninterface\r\nimplementation\r\n");
    for (int i = 0; i < 750; ++i) {
        text += QStringLiteral("procedure P%1;\r\nbegin\r\n  X := %1;\r\nend;\r\n").arg(i);
        if (i == 375)
            text += QStringLiteral("// and http://example.org/middle\r\n");
    }
    return text + QStringLiteral("end.\r\n");
}

// What the editor of a document showed at the first paint of its viewport:
// its top and caret lines, the lines in view whose fold levels differ from
// a whole pass, and the marks of a few lines.
struct TFirstPaintLook : QObject {
    QList<TFoldLevel> expected;
    QList<int> markLines;
    bool painted = false;
    int top = 0;
    int caret = 0;
    int shownLines = 0;
    int headersShown = 0;
    QList<int> wrongLevels;
    QList<unsigned> marks;
    int linkValue = 0;
    // A byte position in the UTF-8 text. Left at -1, the link is not looked up.
    int linkPosition = -1;

    explicit TFirstPaintLook(const QString &text) : expected(ComputeFoldLevels(text, false))
    {
        // Installed on the application, so it sees a paint before the editor does and reads
        // exactly the state that paint is about to draw. The object has to exist before the editor
        // it should watch is shown.
        qApp->installEventFilter(this);
    }
    ~TFirstPaintLook() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Paint events go to the viewport, whose parent is the editor. A watched object without a
        // parent gives a null cast and is passed over.
        auto *editor = qobject_cast<TSourceEditor *>(watched->parent());
        if (painted || event->type() != QEvent::Paint || !editor || editor->viewport() != watched)
            return false;
        // Only the first paint is recorded, whichever editor it belongs to, so later paints cannot
        // cover up what was missing in it.
        painted = true;
        top = editor->topLine();
        int index = 0;
        editor->getCursorPosition(&caret, &index);
        // The editor counts lines from 0. Adding one makes the caret comparable with the top line
        // and the saved state.
        ++caret;
        shownLines = int(editor->SendScintilla(QsciScintilla::SCI_LINESONSCREEN));
        // Bounded by the text as well as the screen, since a view near the end can have more rows
        // than lines left.
        for (int l = top - 1; l < top - 1 + shownLines && l < expected.size(); ++l) {
            // Scintilla stores a level as base 0x400 plus the depth, with 0x2000 set on lines that
            // start a fold. Depth 1 on such a line gives 0x2401.
            const int level = (0x400 + expected.at(l).Depth) | (expected.at(l).Header ? 0x2000 : 0);
            headersShown += expected.at(l).Header;
            if (int(editor->SendScintilla(QsciScintilla::SCI_GETFOLDLEVEL, long(l))) != level)
                wrongLevels.append(l + 1);
        }
        for (int line : markLines)
            marks.append(editor->markersAtLine(line - 1));
        // Asks for the value of indicator 23 at the link's position. The test expects 1 there, and
        // it would be 0 where the indicator is not set.
        if (linkPosition >= 0)
            linkValue = int(editor->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT, 23L, long(linkPosition)));
        // Lets the event go on, so the editor paints as usual while it is being watched.
        return false;
    }
};

// Every line's fold level as a whole pass gives it: the 1-based lines that differ.
QList<int> wrongFoldLevels(TSourceEditor *editor, const QList<TFoldLevel> &expected)
{
    QList<int> wrong;
    // Covers the whole text and not just the view, so it holds only once the second step of
    // opening is done.
    for (int l = 0; l < expected.size(); ++l) {
        const int level = (0x400 + expected.at(l).Depth) | (expected.at(l).Header ? 0x2000 : 0);
        if (int(editor->SendScintilla(QsciScintilla::SCI_GETFOLDLEVEL, long(l))) != level)
            wrong.append(l + 1);
    }
    return wrong;
}

} // namespace

// A unit is opened in two steps: what its first paint shows is in place
// for that paint (the caret and top line of the project's saved state, the
// fold boxes of the lines in view, their web links, the project's
// breakpoint and bookmark), the rest just after it (the fold levels and
// links of the whole text). The completion engine knows the editor and
// keeps no copy of its text.
TEST_F(DocumentManagerTest, AnOpenedUnitShowsItsViewAtTheFirstPaintAndTheRestJustAfter)
{
    codetools::TCodeCompletionEngine engine;
    codetools::setCodeCompletionEngine(&engine);
    AttachCodeCompletion(manager.get());
    core::TIDEProject *project = group.AddNewProject();
    core::setCurrentProject(project);
    const QString text = bigUnit();
    const QString big = file(QStringLiteral("Big.tps"), text.toUtf8());
    // The record is filled before the file is opened, because opening is what reads the saved
    // view, breakpoint and bookmark.
    core::TPascalUnitInfos *infos = group.GetUnitInfos(big);
    infos->FileName = big;
    infos->TopLine = 1500;
    infos->CaretY = 1510;
    infos->CaretX = 3;
    infos->LineInfos.append(core::TLineInfo::CreateBreakpoint(1505, 1, 0, 0, project->GUID(), QString(), QString()));
    infos->LineInfos.append(core::TLineInfo::CreateBookmark(1507, project->GUID(), QStringLiteral("here")));

    QWidget *host = manager->WorkArea()->window();
    host->resize(1000, 700);
    host->show();
    // A hidden window gets no paint events, so the wait for the first paint could not end without
    // this.
    ASSERT_TRUE(test::waitExposed(host));

    TFirstPaintLook look(text);
    look.markLines = {1505, 1507};
    // Taken from the UTF-8 bytes because the editor's positions count bytes, not characters.
    look.linkPosition = int(text.toUtf8().indexOf("example.org/middle"));
    TDocument *document = manager->OpenSource(big);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(test::waitUntil([&look] { return look.painted; }));
    EXPECT_EQ(look.top, 1500);
    EXPECT_EQ(look.caret, 1510);
    // Guards the level check: with few rows or no fold headers in view, an empty list of wrong
    // levels would prove little.
    ASSERT_GT(look.shownLines, 10);
    EXPECT_GT(look.headersShown, 2);
    EXPECT_EQ(look.wrongLevels, QList<int>());
    ASSERT_EQ(look.marks.size(), 2);
    // The breakpoint's marker number is one above diBreakpoint, and the bookmark uses marker 0,
    // hence the lowest bit in the next check.
    EXPECT_TRUE(look.marks.at(0) & (1u << (1 + diBreakpoint))) << look.marks.at(0);
    EXPECT_TRUE(look.marks.at(1) & 1u) << look.marks.at(1);
    EXPECT_EQ(look.linkValue, 1);

    // Just after the paint: the whole text.
    TSourceEditorForm *form = document->GetSourceEditorForm();
    // IsOpening stays true until the second step is done, so it is the sign that the whole text
    // may be compared.
    ASSERT_TRUE(test::waitUntil([form] { return !form->IsOpening(); }, 2000));
    QCoreApplication::processEvents();
    EXPECT_EQ(wrongFoldLevels(form->Editor(), look.expected), QList<int>());
    EXPECT_EQ(form->LinkAt(int(text.toUtf8().indexOf("example.org/top"))), QStringLiteral("http://example.org/top"));
    EXPECT_EQ(engine.LastEditor, form);
    EXPECT_TRUE(engine.SourceText.isEmpty());
    codetools::setCodeCompletionEngine(nullptr);
}

// A unit opened behind another has its fold boxes in view when it is shown;
// one folded before any event ran folds at once.
TEST_F(DocumentManagerTest, AUnitOpenedBehindAnotherOrFoldedAtOnceHasItsFoldRegions)
{
    const QString text = bigUnit();
    const QString big = file(QStringLiteral("Big.tps"), text.toUtf8());
    const QString small = fixture(QStringLiteral("Motors.tps"));
    QWidget *host = manager->WorkArea()->window();
    host->resize(1000, 700);
    host->show();
    ASSERT_TRUE(test::waitExposed(host));

    TDocument *behind = manager->OpenSource(big);
    // Opened with no event handled in between, so the big unit goes behind this one before it can
    // be painted.
    ASSERT_NE(manager->OpenSource(small), nullptr);
    test::waitMs(20);
    // Created only now, after the wait, so that paints of the small unit during it are not taken
    // for the first one.
    TFirstPaintLook look(text);
    behind->Activate();
    ASSERT_TRUE(test::waitUntil([&look] { return look.painted; }));
    EXPECT_GT(look.headersShown, 2);
    EXPECT_EQ(look.wrongLevels, QList<int>());
    ASSERT_TRUE(test::waitUntil([behind] { return !behind->GetSourceEditorForm()->IsOpening(); }, 2000));
    EXPECT_EQ(wrongFoldLevels(behind->GetEditor(), look.expected), QList<int>());

    EXPECT_EQ(behind->Close(), 7);
    // No events run between this opening and the fold below, so the fold cannot count on the later
    // step having computed the levels.
    TDocument *document = manager->OpenSource(big);
    TSourceEditor *editor = document->GetEditor();
    // The last routine's "begin", far from the view.
    int header = int(look.expected.size());
    while (header > 0 && !look.expected.at(header - 1).Header)
        --header;
    // Also catches a search that found no header at all and ended at 0.
    ASSERT_GT(header, 2900);
    editor->setLineFolded(header, true);
    EXPECT_EQ(editor->collapsedLines(), QList<int>{header});
    EXPECT_FALSE(editor->isLineVisible(header + 1));
}
