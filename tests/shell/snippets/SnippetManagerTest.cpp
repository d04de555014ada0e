// The snippet manager on a temporary Snippets.db: adding, editing, opening,
// deleting and moving folders and snippets, and what it refuses.

#include "core/base/Prompter.h"
#include "core/snippets/SnippetDataBase.h"
#include "core/project/ui/IDEInputDialogUnit.h"
#include "shell/snippets/SnippetManagementUnit.h"
#include "tests/platform/ui/WidgetTestHelpers.h"
#include "tests/support/TestSupport.h"

#include <Qsci/qsciscintilla.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using core::PromptAnswer;
using core::TSnippet;
using shell::TAddModifySnippetForm;
using shell::TSnippetManagementForm;

namespace {

// Runs the snippet window against a real database in a temporary folder, with scripted answers in
// place of its dialogs. A test usually calls makeForm, picks a node with select, sets an answer
// and calls the action's method directly, then compares tree, tabs, messages and stored bytes. The
// answers record what the window offered before they overwrite it, so a test can check both
// directions. Messages gather in the prompter until cleared, which is why tests clear it before
// each step they measure.
class SnippetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The input answer captures this fixture, so it is removed before the fixture goes. The form
    // is released here as well, while the prompter and the temporary folder still exist.
    void TearDown() override
    {
        core::setInputQuery({});
        form.reset();
    }
    QString dbFile() const { return dir.filePath(QStringLiteral("Snippets.db")); }
    // A store holding /A/B/S1 ("one"), /A/S2, /C, then the window on it.
    void makeForm(bool filled = true)
    {
        if (filled) {
            // This store lives only inside the block, so it is gone before the window opens the
            // same file.
            core::TSnippetDataBase db;
            db.Open(dbFile());
            db.CreateFolder(QStringLiteral("/A"));
            db.CreateFolder(QStringLiteral("/A/B"));
            db.CreateFolder(QStringLiteral("/C"));
            db.OpenStream(QStringLiteral("/A/B/S1"), core::encodeSnippet({QStringLiteral("first"), QStringLiteral("one;")}));
            db.OpenStream(QStringLiteral("/A/S2"), core::encodeSnippet({QStringLiteral("second"), QStringLiteral("two;")}));
        }
        form = std::make_unique<TSnippetManagementForm>(dbFile());
        // Anything reported while the window was built is dropped, so tests count messages from
        // zero. A test that needs those messages has to build the form itself.
        prompter.clear();
    }
    // An empty or unknown path leaves nothing current and nothing selected, and returns null.
    // Current and selected are separate states in a tree widget, so a found node is given both.
    QTreeWidgetItem *select(const QString &path)
    {
        QTreeWidgetItem *node = path.isEmpty() ? nullptr : form->findNode(path);
        form->MapView->clearSelection();
        form->MapView->setCurrentItem(node);
        if (node)
            node->setSelected(true);
        return node;
    }
    void answerInput(bool ok, const QString &typed)
    {
        core::setInputQuery([this, ok, typed](const QString &caption, const QString &header, int glyph, QString &text) {
            // The offered text is logged before it is replaced, as caption, header, glyph and text
            // joined by "|", for instance a line ending in "|0|Folder 1".
            asked << QStringLiteral("%1|%2|%3|%4").arg(caption, header).arg(glyph).arg(text);
            text = typed;
            return ok;
        });
    }
    // The snippet dialog answers: name, description, code; Ok with its check.
    void answerSnippet(const QString &name, const QString &description, const QString &code, bool throughOk = true)
    {
        // With throughOk the dialog's own check runs, and a refusal leaves its result short of
        // Accepted, so the answer is false as for a cancel. Without it the callback reports
        // acceptance straight away, so bad input gets past the dialog and the window's own check
        // has to catch it.
        form->RunSnippetDialog = [this, name, description, code, throughOk](TAddModifySnippetForm &d) {
            proposed = d.SectionNameEdit->text();
            shownDescription = d.SectionDscrMemo->toPlainText();
            shownCode = d.CodeEditor->text();
            d.SectionNameEdit->setText(name);
            d.SectionDscrMemo->setPlainText(description);
            d.CodeEditor->setText(code);
            if (!throughOk)
                return true;
            d.OkClick();
            return d.result() == QDialog::Accepted;
        };
    }
    // Walks the tree depth first in display order. Folders get a trailing "/", so "/C/" is a
    // folder and "/A/S2" a snippet.
    QStringList treeText() const
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(form->MapView); *it; ++it)
            out << TSnippetManagementForm::NodePath(*it) + (TSnippetManagementForm::isFolder(*it) ? "/" : "");
        return out;
    }
    QStringList tabs() const
    {
        QStringList out;
        for (int i = 0; i < form->SnippetBar->count(); ++i)
            out << form->SnippetBar->tabText(i);
        return out;
    }
    // The result is empty when the bytes do not decode. Callers use it directly, so it suits only
    // entries that hold a valid snippet.
    std::optional<TSnippet> stored(const QString &path) { return core::decodeSnippet(form->DataBase().OpenStream(path)); }

    QTemporaryDir dir;
    core::RecordingPrompter prompter;
    std::unique_ptr<TSnippetManagementForm> form;
    QStringList asked;
    QString proposed, shownDescription, shownCode;
};

} // namespace

TEST_F(SnippetManagerTest, TreeShowsFoldersBeforeSnippets)
{
    makeForm();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Code Snippet Manager"));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(treeText(), (QStringList{"/A/", "/A/B/", "/A/B/S1", "/A/S2", "/C/"}));
    EXPECT_EQ(TSnippetManagementForm::NodePath(nullptr), QString());

    // The empty path stands for no selection, where only a root folder can be added. A folder
    // accepts children and can be deleted but not edited; a snippet can be edited or deleted and
    // takes no children.
    const struct {
        const char *node;
        bool root, folder, snippet, edit, del;
    } rules[] = {
        {"", true, false, false, false, false},
        {"/A", true, true, true, false, true},
        {"/A/S2", false, false, false, true, true},
    };
    for (const auto &r : rules) {
        select(QLatin1String(r.node));
        EXPECT_EQ(form->AddRootFolderAction->isEnabled(), r.root) << r.node;
        EXPECT_EQ(form->AddFolderAction->isEnabled(), r.folder) << r.node;
        EXPECT_EQ(form->AddSnippetAction->isEnabled(), r.snippet) << r.node;
        EXPECT_EQ(form->EditSnippetAction->isEnabled(), r.edit) << r.node;
        EXPECT_EQ(form->DeleteElementAction->isEnabled(), r.del) << r.node;
        EXPECT_TRUE(form->FolderPopupAction->isEnabled());
    }
}

// The name offered is the first free number: "Folder 1" in an empty store, "Folder 2" once that is
// taken. The names typed are then checked in turn as empty, containing a slash, new, and already
// present.
TEST_F(SnippetManagerTest, NewFoldersTakeTheFirstFreeNameAndRefuseBadOnes)
{
    makeForm(false);
    EXPECT_TRUE(treeText().isEmpty());
    answerInput(true, QStringLiteral("Folder 1"));
    form->AddRootFolderActionExecute();
    answerInput(true, QStringLiteral("Folder 2"));
    form->AddRootFolderActionExecute();
    EXPECT_EQ(asked, (QStringList{"Add new root folder|Add a new root folder to the snippet DB|0|Folder 1",
                                  "Add new root folder|Add a new root folder to the snippet DB|0|Folder 2"}));
    EXPECT_EQ(treeText(), (QStringList{"/Folder 1/", "/Folder 2/"}));
    EXPECT_EQ(form->MapView->currentItem()->text(0), QStringLiteral("Folder 2"));

    // Inside a folder; names a user may not give are refused.
    select(QStringLiteral("/Folder 1"));
    asked.clear();
    const struct {
        QString typed;
        QString message;
    } cases[] = {
        {QString(), QStringLiteral("Enter a name please.")},
        {QStringLiteral("a/b"), TSnippetManagementForm::SlashText},
        {QStringLiteral("Inner"), QString()},
        {QStringLiteral("Inner"), TSnippetManagementForm::ExistsText},
    };
    for (const auto &c : cases) {
        prompter.clear();
        // Selected anew each time because a successful add makes the new folder current. Without
        // this, the second "Inner" would go inside the first and meet no clash.
        select(QStringLiteral("/Folder 1"));
        answerInput(true, c.typed);
        form->AddFolderActionExecute();
        // The texts are joined, so an empty expected message also means that nothing at all was
        // reported.
        EXPECT_EQ(prompter.texts().join('|'), c.message) << c.typed.toStdString();
    }
    // "Folder 1" is offered even though the parent has that very name, since names need to be
    // unique only within one folder.
    EXPECT_TRUE(asked.first().startsWith(QStringLiteral("Add new folder|Add a new folder to the snippet DB|0|Folder 1")));
    EXPECT_EQ(form->DataBase().FolderNames(QStringLiteral("/Folder 1")), QStringList{QStringLiteral("Inner")});
    EXPECT_EQ(treeText(), (QStringList{"/Folder 1/", "/Folder 1/Inner/", "/Folder 2/"}));
}

TEST_F(SnippetManagerTest, UniqueNamesUpToTheLimit)
{
    makeForm();
    // Written straight to the store after the tree was built, so the search for a free name has to
    // consult the store and not just the visible nodes.
    form->DataBase().OpenStream(QStringLiteral("/C/Snippet 1"), core::encodeSnippet({}));
    form->DataBase().OpenStream(QStringLiteral("/C/Snippet 3"), core::encodeSnippet({}));
    EXPECT_EQ(form->UniqueName(QStringLiteral("Snippet "), form->findNode(QStringLiteral("/C"))), QStringLiteral("Snippet 2"));
    // Folders and snippets share the names.
    form->DataBase().CreateFolder(QStringLiteral("/C/Snippet 2"));
    // 1 and 3 are snippets and 2 is now a folder, so 4 is the first number free of both kinds.
    EXPECT_EQ(form->UniqueName(QStringLiteral("Snippet "), form->findNode(QStringLiteral("/C"))), QStringLiteral("Snippet 4"));
    // With 1 to 101 all taken the search gives up and throws instead of counting on.
    for (int n = 1; n <= 101; ++n)
        form->DataBase().CreateFolder(QStringLiteral("/C/Folder %1").arg(n));
    EXPECT_THROW(form->UniqueName(QStringLiteral("Folder "), form->findNode(QStringLiteral("/C"))), core::EVelmoraException);
    select(QStringLiteral("/C"));
    answerInput(true, QStringLiteral("never asked"));
    form->AddFolderActionExecute();
    // The name is looked for before the user is asked, so a failed search ends in a message and
    // the input box never opens.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Unable to find a unique folder name under /C")});
}

TEST_F(SnippetManagerTest, AddSnippetWritesItsBytesAndRefusesAnExistingName)
{
    makeForm();
    select(QStringLiteral("/A"));
    answerSnippet(QStringLiteral("Blink"), QStringLiteral("Toggles a pin"), QStringLiteral("a;\nb;"));
    form->AddSnippetActionExecute();
    EXPECT_EQ(proposed, QStringLiteral("Snippet 1"));
    // The layout is a 14-byte signature, a 4-byte length with the low byte first, the description,
    // another length, and the code. "Toggles a pin" is 13 bytes, and the code is 6 because its
    // line break is stored as CR LF. The size is passed explicitly because the literal contains
    // zero bytes, which would otherwise end it early.
    EXPECT_EQ(form->DataBase().OpenStream(QStringLiteral("/A/Blink")),
              QByteArray("\rEMBED_SNIPPET\x0d\0\0\0Toggles a pin\x06\0\0\0a;\r\nb;", 14 + 4 + 13 + 4 + 6));
    EXPECT_EQ(form->MapView->currentItem(), form->findNode(QStringLiteral("/A/Blink")));

    // An existing name (either kind), an empty name or one with "/": the
    // dialog says so and stays open; nothing is overwritten.
    const QString names[] = {QStringLiteral("S2"), QStringLiteral("B"), QString(), QStringLiteral("x/y")};
    const QString messages[] = {TSnippetManagementForm::ExistsText, TSnippetManagementForm::ExistsText,
                                QStringLiteral("Enter a name please."), TSnippetManagementForm::SlashText};
    for (int i = 0; i < 4; ++i) {
        // Each bad name is tried through the dialog's check and again around it. Either way
        // exactly one message must appear.
        for (bool throughOk : {true, false}) {
            prompter.clear();
            select(QStringLiteral("/A"));
            answerSnippet(names[i], QStringLiteral("new"), QStringLiteral("new;"), throughOk);
            form->AddSnippetActionExecute();
            EXPECT_EQ(prompter.texts(), QStringList{messages[i]}) << i;
        }
    }
    EXPECT_EQ(stored(QStringLiteral("/A/S2"))->Code, QStringLiteral("two;"));
    // Blink follows S2 although it sorts before it: a newly added snippet goes behind the existing
    // ones.
    EXPECT_EQ(treeText(), (QStringList{"/A/", "/A/B/", "/A/B/S1", "/A/S2", "/A/Blink", "/C/"}));
}

// A rename leaves the new path in the store and the old one gone, and the open tab takes over the
// new name, description and code.
TEST_F(SnippetManagerTest, EditRenamesWritesFirstAndUpdatesTheOpenTab)
{
    makeForm();
    select(QStringLiteral("/A/S2"));
    form->MapViewDblClick();
    ASSERT_EQ(tabs(), QStringList{QStringLiteral("S2")});

    answerSnippet(QStringLiteral("Two"), QStringLiteral("changed"), QStringLiteral("x;\ny;"));
    form->EditSnippetActionExecute();
    EXPECT_EQ(shownDescription, QStringLiteral("second"));
    EXPECT_EQ(shownCode, QStringLiteral("two;"));
    EXPECT_FALSE(form->DataBase().Exists(QStringLiteral("/A/S2")));
    EXPECT_EQ(stored(QStringLiteral("/A/Two"))->Code, QStringLiteral("x;\r\ny;"));
    EXPECT_EQ(tabs(), QStringList{QStringLiteral("Two")});
    auto *box = qobject_cast<QScrollArea *>(form->SnippetArea->currentWidget());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->findChild<QLabel *>(QStringLiteral("SnippetHeader"))->text(), QStringLiteral("Two"));
    EXPECT_EQ(box->findChild<QPlainTextEdit *>(QStringLiteral("SnippetDescription"))->toPlainText(), QStringLiteral("changed"));
    EXPECT_EQ(box->findChild<QsciScintilla *>(QStringLiteral("SnippetCode"))->text(), QStringLiteral("x;\r\ny;"));

    // Onto another snippet's name: refused, nothing lost.
    form->DataBase().OpenStream(QStringLiteral("/A/Other"), core::encodeSnippet({QStringLiteral("o"), QStringLiteral("o;")}));
    for (bool throughOk : {true, false}) {
        prompter.clear();
        select(QStringLiteral("/A/Two"));
        answerSnippet(QStringLiteral("Other"), QStringLiteral("lost?"), QStringLiteral("lost;"), throughOk);
        form->EditSnippetActionExecute();
        EXPECT_EQ(prompter.texts(), QStringList{TSnippetManagementForm::ExistsText});
    }
    EXPECT_EQ(stored(QStringLiteral("/A/Other"))->Code, QStringLiteral("o;"));
    EXPECT_EQ(stored(QStringLiteral("/A/Two"))->Code, QStringLiteral("x;\r\ny;"));

    // A write that fails after the new entry went in: the old one stays, the
    // node keeps its name.
    {
        // A second named connection to the same file plants the trigger. The block destroys the
        // connection object and its query before removeDatabase, which expects that nothing still
        // uses the connection.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("saboteur"));
        other.setDatabaseName(dbFile());
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        // The trigger aborts any deletion of an entry while insertions still work, so a rename
        // fails at the step that removes the old path.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON entries "
                                          "BEGIN SELECT RAISE(ABORT, 'disk refused'); END")));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("saboteur"));
    prompter.clear();
    select(QStringLiteral("/A/Two"));
    answerSnippet(QStringLiteral("Three"), QStringLiteral("d"), QStringLiteral("c;"));
    form->EditSnippetActionExecute();
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().first().contains(QStringLiteral("disk refused")));
    // A plain delete of the new entry would be stopped by the same trigger, so once written it can
    // disappear only by being rolled back.
    EXPECT_FALSE(form->DataBase().Exists(QStringLiteral("/A/Three")));
    EXPECT_EQ(stored(QStringLiteral("/A/Two"))->Code, QStringLiteral("x;\r\ny;"));
    EXPECT_NE(form->findNode(QStringLiteral("/A/Two")), nullptr);
    EXPECT_EQ(tabs(), QStringList{QStringLiteral("Two")});
}

TEST_F(SnippetManagerTest, BrokenSnippetsAreRefused)
{
    makeForm();
    const QByteArray sig("\rEMBED_SNIPPET");
    // The three are a text without the signature, a description length of 5 with only the two
    // bytes "ab" behind it, and a valid one-byte description followed by a code length of 65535
    // with a single byte left.
    const QByteArray broken[] = {QByteArray("plain text"), sig + QByteArray("\x05\0\0\0ab", 6),
                                 sig + QByteArray("\x01\0\0\0x\xff\xff\0\0z", 10)};
    for (const QByteArray &bytes : broken) {
        form->DataBase().OpenStream(QStringLiteral("/C/Bad"), bytes);
        // Only the first round needs a new window, to give the entry a node. Later rounds
        // overwrite the same path, whose node is already there.
        if (!form->findNode(QStringLiteral("/C/Bad"))) {
            // Released first, because the assignment alone would build the new window while the
            // old one still had the file open.
            form.reset();
            form = std::make_unique<TSnippetManagementForm>(dbFile());
        }
        for (int step = 0; step < 2; ++step) {
            prompter.clear();
            select(QStringLiteral("/C/Bad"));
            bool ran = false;
            form->RunSnippetDialog = [&ran](TAddModifySnippetForm &) { return ran = true; };
            // Opening and editing decode the bytes separately, so both are tried. Each must give
            // the same message, start no dialog and add no tab.
            if (step == 0)
                form->MapViewDblClick();
            else
                form->EditSnippetActionExecute();
            EXPECT_EQ(prompter.texts(), QStringList{TSnippetManagementForm::NotValidText});
            EXPECT_FALSE(ran);
            EXPECT_EQ(form->SnippetBar->count(), 0);
        }
    }
}

TEST_F(SnippetManagerTest, OpenSelectsAnOpenTabAndClosingHidesTheArea)
{
    makeForm();
    select(QStringLiteral("/A/B/S1"));
    form->MapViewDblClick();
    select(QStringLiteral("/A/S2"));
    form->MapViewDblClick();
    EXPECT_EQ(tabs(), (QStringList{"S1", "S2"}));
    EXPECT_FALSE(form->SnippetArea->isHidden());
    select(QStringLiteral("/A/B/S1"));
    form->MapViewDblClick();
    EXPECT_EQ(tabs(), (QStringList{"S1", "S2"}));
    EXPECT_EQ(form->SnippetBar->currentIndex(), 0);
    EXPECT_EQ(form->SnippetArea->currentWidget(), form->bridgeOf(form->findNode(QStringLiteral("/A/B/S1")))->Box);
    // The code is read-only, on the snippet view's colour.
    QsciScintilla *code = form->SnippetArea->currentWidget()->findChild<QsciScintilla *>(QStringLiteral("SnippetCode"));
    EXPECT_TRUE(code->isReadOnly());
    EXPECT_EQ(code->text(), QStringLiteral("one;"));
    EXPECT_EQ(code->marginWidth(0), 10);

    // Emitted by hand in place of a click on the tab's close button.
    emit form->SnippetBar->tabCloseRequested(0);
    EXPECT_EQ(tabs(), QStringList{QStringLiteral("S2")});
    EXPECT_EQ(form->bridgeOf(form->findNode(QStringLiteral("/A/B/S1"))), nullptr);
    EXPECT_FALSE(form->SnippetArea->isHidden());
    // Index 0 again, since S2 moved down when S1 was closed.
    emit form->SnippetBar->tabCloseRequested(0);
    // isHidden reads the widget's own state, so the check does not depend on whether the window
    // around it is shown.
    EXPECT_TRUE(form->SnippetArea->isHidden());
    EXPECT_TRUE(form->bridges().isEmpty());
}

// The first answer is No and must leave the store alone. The second is Yes and removes the folder
// with its contents, closes the tab of the snippet inside it and keeps the tab of the one outside.
TEST_F(SnippetManagerTest, DeleteAsksAndClosesTheFolderTabs)
{
    makeForm();
    select(QStringLiteral("/A/B/S1"));
    form->MapViewDblClick();
    select(QStringLiteral("/A/S2"));
    form->MapViewDblClick();
    select(QStringLiteral("/A/B"));
    prompter.queue(PromptAnswer::No);
    form->DeleteElementActionExecute();
    ASSERT_EQ(prompter.questions().size(), 1);
    EXPECT_EQ(prompter.questions()[0].text, QStringLiteral("Are you sure you want to delete this element ?"));
    EXPECT_EQ(prompter.questions()[0].buttons, core::PromptButtons::YesNo);
    EXPECT_TRUE(form->DataBase().Exists(QStringLiteral("/A/B/S1")));

    select(QStringLiteral("/A/B"));
    prompter.queue(PromptAnswer::Yes);
    form->DeleteElementActionExecute();
    EXPECT_FALSE(form->DataBase().Exists(QStringLiteral("/A/B")));
    EXPECT_FALSE(form->DataBase().Exists(QStringLiteral("/A/B/S1")));
    EXPECT_EQ(tabs(), QStringList{QStringLiteral("S2")});
    EXPECT_EQ(form->bridges().size(), 1);
    EXPECT_EQ(treeText(), (QStringList{"/A/", "/A/S2", "/C/"}));
    EXPECT_FALSE(form->SnippetArea->isHidden());
}

TEST_F(SnippetManagerTest, DropsAreCheckedAndMoveTheStore)
{
    makeForm();
    form->DataBase().CreateFolder(QStringLiteral("/C/b"));
    // The folder was added to the store behind the window's back, and a new window is needed for
    // the tree to show it.
    form.reset();
    form = std::make_unique<TSnippetManagementForm>(dbFile());
    const auto node = [this](const char *p) { return form->findNode(QLatin1String(p)); };
    // A drop on nothing is ignored silently. Dropping /A/B on itself or on its present parent
    // counts as the same place, and a top-level folder cannot be moved. /C refuses B because it
    // already holds b, so the clash ignores case.
    const struct {
        const char *dragged;
        const char *target;
        const char *message;
    } refused[] = {
        {"/A/B", nullptr, ""},
        {"/A/B", "/A/S2", "You cant drop this node here !"},
        {"/A/B", "/A/B", "Destination node is the same as the source node"},
        {"/A/B", "/A", "Destination node is the same as the source node"},
        {"/A", "/C", "Cant drag/drop the root."},
        {"/A/B", "/C", "A node with this name already exists !"},
    };
    const QStringList before = treeText();
    for (const auto &r : refused) {
        prompter.clear();
        form->MapViewDragDrop(node(r.dragged), r.target ? node(r.target) : nullptr);
        EXPECT_EQ(prompter.texts().join('|'), QLatin1String(r.message)) << r.dragged << " on " << (r.target ? r.target : "nothing");
        EXPECT_EQ(treeText(), before);
    }
    // Parent onto child.
    form->DataBase().CreateFolder(QStringLiteral("/A/B/D"));
    form.reset();
    form = std::make_unique<TSnippetManagementForm>(dbFile());
    prompter.clear();
    // Going through would place the folder inside its own subtree, so the drop is refused.
    form->MapViewDragDrop(node("/A/B"), node("/A/B/D"));
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Cant drop parent onto child.")});

    // /A/B onto /C/b: moved in the store; its open snippet stays open.
    select(QStringLiteral("/A/B/S1"));
    form->MapViewDblClick();
    prompter.clear();
    // /C/b has no child called B, so this drop passes where the one on /C failed. The whole
    // subtree moves, D and S1 included.
    form->MapViewDragDrop(node("/A/B"), node("/C/b"));
    EXPECT_TRUE(prompter.texts().isEmpty());
    EXPECT_TRUE(form->DataBase().IsSnippet(QStringLiteral("/C/b/B/S1")));
    EXPECT_TRUE(form->DataBase().Exists(QStringLiteral("/C/b/B/D")));
    EXPECT_FALSE(form->DataBase().Exists(QStringLiteral("/A/B")));
    EXPECT_EQ(treeText(), (QStringList{"/A/", "/A/S2", "/C/", "/C/b/", "/C/b/B/", "/C/b/B/D/", "/C/b/B/S1"}));
    EXPECT_EQ(tabs(), QStringList{QStringLiteral("S1")});
    // The open tab belongs to the snippet and not to its old path, so it is found through the node
    // at the new place.
    EXPECT_NE(form->bridgeOf(node("/C/b/B/S1")), nullptr);
    EXPECT_TRUE(node("/C/b")->isExpanded());
    // A snippet moves into another folder too.
    form->MapViewDragDrop(node("/A/S2"), node("/C"));
    EXPECT_TRUE(form->DataBase().IsSnippet(QStringLiteral("/C/S2")));
    EXPECT_EQ(treeText().last(), QStringLiteral("/C/S2"));
}

TEST_F(SnippetManagerTest, DamagedDataBaseIsReportedAndKept)
{
    // The file starts with the words that open an SQLite file but carries on with 4000 filler
    // bytes, so it is present yet unreadable as a database.
    const QByteArray junk = QByteArray("SQLite format 3").append(QByteArray(4000, '\x7f'));
    test::writeFile(dbFile(), junk);
    // Built here and not through makeForm, which would clear the very message being checked.
    form = std::make_unique<TSnippetManagementForm>(dbFile());
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().first().startsWith(dbFile())) << prompter.texts().first().toStdString();
    EXPECT_TRUE(treeText().isEmpty());
    EXPECT_FALSE(form->AddRootFolderAction->isEnabled());
    // Called directly, past the disabled action. The file must still match byte for byte, so the
    // damaged data is neither replaced nor repaired.
    form->AddRootFolderActionExecute();
    EXPECT_EQ(test::readFile(dbFile()), junk);
}

TEST(SnippetManagerWindow, OneAtATimeAndFreedWithTheMainWindow)
{
    test::TempInstallTree tree;
    auto main = std::make_unique<QWidget>();
    // A QPointer turns null when its object is destroyed, which is how the test sees both windows
    // go.
    QPointer<TSnippetManagementForm> first = shell::ShowSnippetManager(main.get());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->DataBase().fileName(), tree.file(QStringLiteral("User/Snippets.db")));
    EXPECT_EQ(shell::ShowSnippetManager(main.get()), first.data());
    // Closing destroys it; the next command makes a new one.
    first->close();
    // The window is destroyed some time after close returns, so the test waits for it, for 2000 at
    // most.
    test::waitUntil([&first] { return first.isNull(); }, 2000);
    EXPECT_TRUE(first.isNull());
    QPointer<TSnippetManagementForm> second = shell::ShowSnippetManager(main.get());
    ASSERT_TRUE(second);
    // No waiting here: destroying the main widget takes the snippet window with it at once.
    main.reset();
    EXPECT_TRUE(second.isNull());
}
