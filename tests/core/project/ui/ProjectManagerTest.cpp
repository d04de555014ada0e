// The project manager on a two-project group: what the tree shows, the
// section commands and their refusals, drops, opening by node, and the
// model keeping every edit for the save.

#include "core/base/Prompter.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/project/ui/EditorTabDrag.h"
#include "core/project/ui/IDEInputDialogUnit.h"
#include "core/project/ui/ProjectManagerUnit.h"
#include "core/theme/ui/ThemeStyle.h"
#include "tests/support/LinkingPlatform.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;
using namespace velmora::core;

namespace {

// Drives a TProjectManagerForm over TIDEProject objects that are first saved to a temporary
// directory and then loaded back through a project group. Prompts, document opening and text input
// go to recording or scripted objects, so a test can run a command, a drop or a mouse press and
// then compare three things: the tree, the sections in the model and the messages raised. Several
// of these hooks are process-wide (project group, documents, input query, platform factory,
// application style), so whoever installs one has to clear or replace it afterwards. Nodes are
// mostly compared as "kind:caption" strings, and are found by caption or link address.
const QString kLongLink = QStringLiteral("https://www.example.org/a/very/long/path/to/the/datasheet/of/the/board.html");

// Turns each open request into one line, a verb followed by the bare file name, so expectations do
// not depend on where the temporary directory lies. Opening notes.txt as plain text, for example,
// gives "text notes.txt". The order of the list is the order of the calls.
class RecordingDocuments : public IProjectDocuments
{
public:
    RecordingDocuments() { setProjectDocuments(this); }
    // Unregisters the object, because the global pointer would otherwise dangle once the fixture
    // is destroyed.
    ~RecordingDocuments() override { setProjectDocuments(nullptr); }
    void OpenSourceFile(const QString &f) override { calls << QStringLiteral("source ") + QFileInfo(f).fileName(); }
    void OpenSysInitFile(const QString &f) override { calls << QStringLiteral("sysinit ") + QFileInfo(f).fileName(); }
    void OpenLinkerScript(const QString &f) override { calls << QStringLiteral("ld ") + QFileInfo(f).fileName(); }
    void OpenIncludeSource(const QString &f) override { calls << QStringLiteral("include ") + QFileInfo(f).fileName(); }
    void OpenImageFile(const QString &f) override { calls << QStringLiteral("image ") + QFileInfo(f).fileName(); }
    // The address is kept whole; reducing it to a file name as the other calls do would hide a
    // changed host or path.
    void OpenWebAddress(const QString &a) override { calls << QStringLiteral("web ") + a; }
    void OpenTextDocument(const QString &f, bool rich) override
    {
        calls << QString::fromLatin1(rich ? "rich " : "text ") + QFileInfo(f).fileName();
    }
    void OpenInSourceViewer(const QString &f) override { calls << QStringLiteral("viewer ") + QFileInfo(f).fileName(); }
    void OpenWithShell(const QString &f) override { calls << QStringLiteral("shell ") + QFileInfo(f).fileName(); }
    QStringList calls;
};

using test::LinkingPlatform;

// Takes the extension from the last dot, with the dot and the case kept: "board.PNG" gives ".PNG".
// The file name needs a dot, and the file itself need not exist, which is how a missing unit gets
// listed.
TProjectSectionEntry fileEntry(const QString &path)
{
    TProjectSectionEntry e;
    e.FileName = path;
    e.Extension = path.mid(path.lastIndexOf(QLatin1Char('.')));
    return e;
}

// Leaves FileName empty and puts the address in Link. The ".html" extension is fixed whatever the
// address ends in, and the tree test reads it back from the node.
TProjectSectionEntry linkEntry(const QString &link)
{
    TProjectSectionEntry e;
    e.Link = link;
    e.Extension = QStringLiteral(".html");
    return e;
}

// Alpha (LPC1768, version 1.2.3 build 4): "Docs" with an existing text
// file, a missing unit, a web link and a foreign link; "Sources" with a
// unit, a manual, a picture, a ".sysinit" and a ".xyz". Beta (LPC1788):
// "Other", empty.
class ProjectManagerTest : public ::testing::Test
{
public:
    // Declared first and so destroyed last: the directory is deleted with this object, after the
    // form, the recorders and the group have gone.
    QTemporaryDir dir;
    TIDEProjectGroup group;
    RecordingPrompter prompter;
    RecordingDocuments documents;
    std::unique_ptr<TProjectManagerForm> form;
    // Both pointers come from the group and are valid only while the project stays in it. A test
    // that removes a project and loads it again must assign the new pointer, since alphaNode() and
    // betaNode() read the GUID through it.
    TIDEProject *alpha = nullptr;
    TIDEProject *beta = nullptr;

    QString path(const QString &name) const { return dir.filePath(name); }

    void SetUp() override
    {
        setProjectGroup(&group);
        // Some names are left out on purpose. Without gone.pas its entry loads as a missing file,
        // and without Beta.sysinit opening Beta's SysInit node reports an error. P.sysinit does
        // exist, so its refusal can only come from its type.
        for (const char *name : {"notes.txt", "unit.pas", "manual.pdf", "board.PNG", "Alpha.sysinit", "P.sysinit",
                                 "data.xyz", "Alpha.tps", "Beta.tps"})
            test::writeFile(path(QLatin1String(name)), "x");
        {
            // A local project is used only to write the file and is gone at the end of the block.
            // The group then loads its own object from disk, so the tests start from what
            // LoadFromFile-style reading yields and not from values set in memory.
            TIDEProject p;
            p.Clear();
            p.SetDevice(QStringLiteral("LPC1768"));
            p.SetUseVersion(true);
            p.SetMajorVersion(QStringLiteral("1"));
            p.SetMinorVersion(QStringLiteral("2"));
            p.SetReleaseVersion(QStringLiteral("3"));
            p.SetBuildNumber(QStringLiteral("4"));
            p.SetSections({{QStringLiteral("Docs"),
                            {fileEntry(path("notes.txt")), fileEntry(path("gone.pas")), linkEntry(kLongLink),
                             linkEntry(QStringLiteral("file:///etc/passwd"))}},
                           {QStringLiteral("Sources"),
                            {fileEntry(path("unit.pas")), fileEntry(path("manual.pdf")), fileEntry(path("board.PNG")),
                             fileEntry(path("P.sysinit")), fileEntry(path("data.xyz"))}}});
            p.SaveToFile(path("Alpha.kvproj"));
        }
        {
            TIDEProject p;
            p.Clear();
            p.SetDevice(QStringLiteral("LPC1788"));
            p.SetSections({{QStringLiteral("Other"), {}}});
            p.SaveToFile(path("Beta.kvproj"));
        }
        group.Reset();
        alpha = group.AddProjectFromFile(path("Alpha.kvproj"));
        beta = group.AddProjectFromFile(path("Beta.kvproj"));
        // A fatal failure in SetUp skips the test body but still runs TearDown. The form is null
        // at that point, which resetting a unique_ptr accepts.
        ASSERT_TRUE(alpha && beta);
        group.SetMultiProject(true);
        group.MarkOpened();
        group.SelectProject(alpha->GUID());
        // Cleared after the selection and the other group calls, so that a later Modified() check
        // reflects only what the test itself did.
        alpha->SetModified(false);
        beta->SetModified(false);

        // The tree is filled by hand in the order group, projects, active mark: projects hang
        // under the group node, and the mark is looked up by the GUID of a node that must already
        // be there. Alpha goes in before Beta, and the caption searches rely on that order.
        form = std::make_unique<TProjectManagerForm>();
        form->resize(320, 600);
        form->AddGroupNode(QStringLiteral("ProjectGroup1.kvprojgrp"));
        form->AddProjectNode(alpha, true);
        form->AddProjectNode(beta, true);
        form->MarkActiveProject(alpha->GUID());
        form->GroupNode()->setExpanded(true);
        // Drops whatever was prompted during loading, so tests can compare the full list of texts.
        prompter.clear();
    }

    void TearDown() override
    {
        // The input function is global and would leak into the next test. The form is destroyed
        // next, while the projects it shows still exist, then the group is emptied, and only then
        // is it unregistered.
        setInputQuery(nullptr);
        form.reset();
        group.Reset();
        setProjectGroup(nullptr);
    }

    // The node of that caption under `parent` (searched in depth).
    QTreeWidgetItem *node(const QString &caption, QTreeWidgetItem *under = nullptr) const
    {
        // Walks the tree from the top and returns the first exact, case-sensitive match. A caption
        // found in both projects, such as "Main Units", therefore yields Alpha's node unless
        // `under` narrows the search.
        for (QTreeWidgetItemIterator it(form->Tree()); *it; ++it)
            if ((*it)->text(0) == caption && (!under || IsAncestorOf(under, *it)))
                return *it;
        return nullptr;
    }
    // Climbs from b to the root. The walk starts at b itself, so a node counts as its own ancestor
    // and node() can return `under` when its caption matches.
    static bool IsAncestorOf(const QTreeWidgetItem *a, const QTreeWidgetItem *b)
    {
        for (const QTreeWidgetItem *n = b; n; n = n->parent())
            if (n == a)
                return true;
        return false;
    }
    QTreeWidgetItem *alphaNode() const { return form->FindProjectNode(alpha->GUID()); }
    QTreeWidgetItem *betaNode() const { return form->FindProjectNode(beta->GUID()); }
    // Compares the address stored in the node and not the caption, because a long link is
    // shortened for display and could not be found by its text.
    QTreeWidgetItem *linkNode(const QString &link) const
    {
        for (QTreeWidgetItemIterator it(form->Tree()); *it; ++it)
            if (projectNodeOf(*it).Link == link)
                return *it;
        return nullptr;
    }
    // The captions and kinds of a node's children.
    static QStringList children(const QTreeWidgetItem *n)
    {
        // The kinds seen in the expectations are 1 project, 2 version, 3 device, 4 main units, 5
        // main program, 6 SysInit, 7 section, 8 existing file, 9 missing file and 11 linker
        // script. "9:gone.pas" is thus a missing file. A null node gives an empty list instead of
        // a crash, so a failed lookup shows up as a mismatch.
        QStringList out;
        for (int i = 0; n && i < n->childCount(); ++i)
            out << QStringLiteral("%1:%2").arg(projectNodeOf(n->child(i)).NodeKind).arg(n->child(i)->text(0));
        return out;
    }
    // Answers every later input request until it is called again or TearDown clears it. The lambda
    // copies its arguments because it runs after this method has returned. It writes the text even
    // when ok is false, so a cancel test proves that the form obeys the return value and not the
    // text.
    void answerInput(bool ok, const QString &text)
    {
        setInputQuery([ok, text](const QString &, const QString &, int, QString &value) {
            value = text;
            return ok;
        });
    }
};

} // namespace

TEST_F(ProjectManagerTest, TheTreeShowsTheGroupItsProjectsAndTheirSections)
{
    QTreeWidget *tree = form->Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("ProjectGroup1.kvprojgrp"));
    EXPECT_EQ(children(tree->topLevelItem(0)), (QStringList{"1:Alpha.kvproj", "1:Beta.kvproj"}));
    EXPECT_EQ(children(alphaNode()), (QStringList{"2:Version: 1.2.3 Build 4", "3:Device Target: LPC1768",
                                                  "4:Main Units", "7:Docs", "7:Sources"}));
    EXPECT_EQ(children(node(QStringLiteral("Main Units"), alphaNode())), (QStringList{"5:Alpha.tps", "6:SysInit"}));
    QTreeWidgetItem *docs = node(QStringLiteral("Docs"));
    // Fatal on a wrong count, because child(2) is dereferenced below.
    ASSERT_EQ(docs->childCount(), 4);
    // Only the first two captions are compared; the third depends on the font's widths and is
    // checked by its limits instead.
    EXPECT_EQ(children(docs).mid(0, 2), (QStringList{"8:notes.txt", "9:gone.pas"}));
    // A long link is cut to 140 pixels of the tree's font.
    const QString caption = docs->child(2)->text(0);
    EXPECT_TRUE(caption.endsWith(QLatin1String("..."))) << caption.toStdString();
    EXPECT_LE(QFontMetrics(tree->font()).horizontalAdvance(caption), 140);
    EXPECT_EQ(projectNodeOf(docs->child(2)).Link, kLongLink);
    EXPECT_EQ(projectNodeOf(docs->child(2)).Extension, QStringLiteral(".html"));
    // Beta was saved without SetUseVersion, so there is no version node and the device comes
    // first.
    EXPECT_EQ(children(betaNode()), (QStringList{"3:Device Target: LPC1788", "4:Main Units", "7:Other"}));
    // Every node of a project carries its GUID; the active one is marked.
    EXPECT_EQ(projectNodeOf(docs->child(0)).ProjectGuid, alpha->GUID());
    EXPECT_TRUE(projectNodeOf(alphaNode()).Active);
    EXPECT_FALSE(projectNodeOf(betaNode()).Active);
    // The popup lists the projects in the order they were added, so index 0 is Alpha and index 1
    // is Beta.
    EXPECT_EQ(form->ProjectListPopup()->actions().size(), 2);
    EXPECT_EQ(form->ProjectListPopup()->actions().at(1)->text(), QStringLiteral("Beta - LPC1788"));
    EXPECT_TRUE(form->ProjectListPopup()->actions().at(0)->isChecked());
}

TEST_F(ProjectManagerTest, ProjectFilesWithMissingOrBrokenSectionsShowTheFixedNodes)
{
    // Each text is placed between the TARGET element and the closing tag of an otherwise valid
    // project file. In the last row SECTION_1 stands before SECTION_0 in the file, yet the tree
    // shows "Undefined" and then "B": the number sets the order, and the missing name is replaced.
    const struct {
        const char *sections;
        QStringList expected;
    } cases[] = {
        {"", {"3:Device Target: LPC1768", "4:Main Units"}},
        {"<PROJECT_SECTIONS/>", {"3:Device Target: LPC1768", "4:Main Units"}},
        // Numbering gaps and junk children; a section without a name.
        {"<PROJECT_SECTIONS><JUNK/><SECTION_1 Name=\"B\"><File0>x.pas</File0></SECTION_1><SECTION_0/>"
         "</PROJECT_SECTIONS>",
         {"3:Device Target: LPC1768", "4:Main Units", "7:Undefined", "7:B"}},
    };
    for (const auto &c : cases) {
        const QString file = path("Broken.kvproj");
        test::writeFile(file, QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<PROJECT_FILE Version=\"1\">"
                                         "<TARGET Device=\"LPC1768\"/>") +
                                  c.sections + "</PROJECT_FILE>");
        TIDEProject *broken = group.AddProjectFromFile(file);
        ASSERT_NE(broken, nullptr) << c.sections;
        QTreeWidgetItem *n = form->AddProjectNode(broken, true);
        EXPECT_EQ(children(n), c.expected) << c.sections;
        // The node goes first, while the project can still supply its GUID, and then the project
        // leaves the group. The next round writes the same file name again and needs neither left
        // over; n and broken are both dead after these two lines.
        form->RemoveProjectNode(broken->GUID());
        group.RemoveProject(broken->GUID());
    }
}

TEST_F(ProjectManagerTest, SectionNamesAreRefusedWhenAnyChildOfTheProjectHasThem)
{
    // The rows run in sequence on one tree, so their order matters. "docs" is refused for the
    // section "Docs" itself, which shows that the comparison ignores case and does not exempt the
    // section being renamed. The fixed captions count too, as "main units" shows. The accepted
    // rename comes last because the earlier rename rows look the section up as "Docs".
    const struct {
        TProjectManagerCommand command;
        const char *typed;
        const char *message; // "" when accepted
    } cases[] = {
        // Enter with an empty edit closes the input with Ok and no text.
        {TProjectManagerCommand::AddSection, "", "Enter a name please."},
        {TProjectManagerCommand::RenameSection, "", "Enter a name please."},
        {TProjectManagerCommand::AddSection, "main units", "Section already exists."},
        {TProjectManagerCommand::AddSection, "DOCS", "Section already exists."},
        {TProjectManagerCommand::AddSection, "Device Target: lpc1768", "Section already exists."},
        {TProjectManagerCommand::AddSection, "Manuals", ""},
        {TProjectManagerCommand::RenameSection, "docs",
         "Unable to rename the current section : section already exists."},
        {TProjectManagerCommand::RenameSection, "SOURCES",
         "Unable to rename the current section : section already exists."},
        {TProjectManagerCommand::RenameSection, "Papers", ""},
    };
    for (const auto &c : cases) {
        prompter.clear();
        const bool rename = c.command == TProjectManagerCommand::RenameSection;
        // Looked up again for each row. A rename acts on the selected section, while an add uses
        // the selection to tell which project gets the new one.
        form->SetSelectedNode(node(rename ? QStringLiteral("Docs") : QStringLiteral("Sources")));
        answerInput(true, QLatin1String(c.typed));
        form->RunCommand(c.command);
        EXPECT_EQ(prompter.texts().join('|'), QLatin1String(c.message)) << c.typed;
    }
    // The model holds what the tree shows, in the same order.
    QStringList names;
    for (const TProjectSection &s : alpha->Sections())
        names << s.Name;
    EXPECT_EQ(names, (QStringList{"Papers", "Sources", "Manuals"}));
    // Skips the version, device and "Main Units" nodes, which come before the sections.
    EXPECT_EQ(children(alphaNode()).mid(3), (QStringList{"7:Papers", "7:Sources", "7:Manuals"}));
    EXPECT_TRUE(alpha->Modified());
    EXPECT_FALSE(beta->Modified());
    // Cancel changes nothing.
    answerInput(false, QStringLiteral("Ignored"));
    form->SetSelectedNode(node(QStringLiteral("Papers")));
    form->RunCommand(TProjectManagerCommand::AddSection);
    EXPECT_EQ(alpha->Sections().size(), 3);
}

TEST_F(ProjectManagerTest, RemovingASectionAsksOnlyWhenItHoldsFiles)
{
    // "Other" is empty, so it is removed at once and no answer needs to be queued.
    form->SetSelectedNode(node(QStringLiteral("Other")));
    form->RunCommand(TProjectManagerCommand::RemoveSection);
    EXPECT_TRUE(prompter.questions().isEmpty());
    EXPECT_TRUE(beta->Sections().isEmpty());
    EXPECT_EQ(node(QStringLiteral("Other")), nullptr);

    // Yes comes last because it deletes the section the other rounds need. No and Cancel must both
    // leave it in place.
    for (PromptAnswer answer : {PromptAnswer::No, PromptAnswer::Cancel, PromptAnswer::Yes}) {
        prompter.clear();
        prompter.queue(answer);
        form->SetSelectedNode(node(QStringLiteral("Docs")));
        form->RunCommand(TProjectManagerCommand::RemoveSection);
        EXPECT_EQ(prompter.texts(), QStringList{"Are you sure you want to Delete this section ?"});
        // Compares two booleans: the node must be gone after Yes and must still be there after
        // either other answer.
        EXPECT_EQ(node(QStringLiteral("Docs")) == nullptr, answer == PromptAnswer::Yes);
    }
    EXPECT_EQ(alpha->Sections().size(), 1);
    EXPECT_EQ(alpha->Sections().first().Name, QStringLiteral("Sources"));
    // Files stay on disk.
    EXPECT_TRUE(QFileInfo::exists(path("notes.txt")));
}

TEST_F(ProjectManagerTest, DropsMoveFilesBetweenSectionsOnly)
{
    QTreeWidgetItem *notes = node(QStringLiteral("notes.txt"));
    // Three messages are told apart. The section the file already lies in has its own text; a file
    // dropped on anything but a section, even on a file inside one, is refused for the target; a
    // dragged node that may not move is refused for the source. The missing gone.pas belongs to
    // the last group even though "Other" is a valid target.
    const struct {
        const char *dragged;
        const char *target;
        const char *message;
    } refused[] = {
        {"notes.txt", "Docs", "Destination node is the same as the source node"},
        {"notes.txt", "unit.pas", "You cant drop this file here !"},
        {"notes.txt", "Main Units", "You cant drop this file here !"},
        {"notes.txt", "Alpha.kvproj", "You cant drop this file here !"},
        {"Sources", "Other", "You cant drop this node here !"},
        {"Alpha.tps", "Other", "You cant drop this node here !"},
        {"gone.pas", "Other", "You cant drop this node here !"},
    };
    for (const auto &c : refused) {
        prompter.clear();
        EXPECT_FALSE(form->DropNode(node(QLatin1String(c.dragged)), node(QLatin1String(c.target)))) << c.dragged;
        EXPECT_EQ(prompter.texts(), QStringList{QLatin1String(c.message)}) << c.dragged << " on " << c.target;
    }
    EXPECT_FALSE(alpha->Modified());
    // The same pointer as before, so the refused drops neither removed nor recreated the node.
    EXPECT_EQ(node(QStringLiteral("notes.txt")), notes);

    // Across projects: out of Alpha's "Docs", onto the end of Beta's "Other".
    prompter.clear();
    EXPECT_TRUE(form->DropNode(notes, node(QStringLiteral("Other"))));
    EXPECT_TRUE(prompter.questions().isEmpty());
    // Searched afresh, as the drop need not keep the old item; the earlier pointer is not used
    // again.
    QTreeWidgetItem *moved = node(QStringLiteral("notes.txt"));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->parent(), node(QStringLiteral("Other")));
    EXPECT_EQ(projectNodeOf(moved).ProjectGuid, beta->GUID());
    // "Docs" started with four entries. This move leaves three, and moving the link below leaves
    // two.
    EXPECT_EQ(alpha->Sections().at(0).Entries.size(), 3);
    ASSERT_EQ(beta->Sections().at(0).Entries.size(), 1);
    EXPECT_EQ(beta->Sections().at(0).Entries.at(0).FileName, path("notes.txt"));
    EXPECT_TRUE(alpha->Modified());
    EXPECT_TRUE(beta->Modified());

    // Within a project, a link keeps its address.
    QTreeWidgetItem *link = linkNode(kLongLink);
    // The target section belongs to the same project, and the entry is appended at its end.
    EXPECT_TRUE(form->DropNode(link, node(QStringLiteral("Sources"))));
    EXPECT_EQ(alpha->Sections().at(1).Entries.last().Link, kLongLink);
    EXPECT_EQ(alpha->Sections().at(0).Entries.size(), 2);
}

TEST_F(ProjectManagerTest, EditorTabsDropOnSectionsAsFileEntries)
{
    QTreeWidget *tree = form->Tree();
    // The window must be shown and the branches open, because a row inside a closed branch has an
    // empty rectangle and the drop point would miss it.
    form->show();
    tree->expandAll();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Plays a whole drag by hand: enter, move, drop, all at the centre of the target row. The
    // events go to the viewport, which is where a scroll area receives its mouse and drag input.
    // sendEvent returns only after delivery, so the payload and the events may be locals.
    const auto dropOn = [&](QTreeWidgetItem *target, const TEditorTabDragData &tab) {
        std::unique_ptr<QMimeData> mime(CreateEditorTabMimeData(tab));
        const QPoint at = tree->visualItemRect(target).center();
        QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &drop);
    };
    // This file exists while Untitled1.tps does not, and that is the difference between the
    // accepted row and the one asking for a save.
    test::writeFile(path("Saved.tps"), "unit Saved;");
    // entriesAfter is a running total, since the rows share one section: four refusals keep it at
    // 0, then the two accepted tabs make it 1 and 2. Only the unsaved file raises a message; the
    // wrong document kinds and the wrong target are ignored silently.
    const struct {
        const char *target;
        int documentClass;
        int sourceKind;
        const char *file;
        const char *message;
        int entriesAfter; // in Beta's "Other"
    } cases[] = {
        {"Other", 1, 3, "Untitled1.tps", "Please save your file before to place it in this section.", 0},
        {"Other", 1, 5, "Saved.tps", "", 0},   // an include file
        {"Other", 5, 0, "Saved.tps", "", 0},   // a text document
        {"Main Units", 1, 3, "Saved.tps", "", 0},
        {"Other", 1, 3, "Saved.tps", "", 1},
        {"Other", 1, 1, "Alpha.tps", "", 2},   // a program
    };
    for (const auto &c : cases) {
        prompter.clear();
        // Limited to Beta, because "Main Units" exists in both projects and the plain search would
        // return Alpha's.
        QTreeWidgetItem *target = node(QLatin1String(c.target), betaNode());
        ASSERT_NE(target, nullptr);
        dropOn(target, {c.documentClass, c.sourceKind, path(QLatin1String(c.file))});
        EXPECT_EQ(prompter.texts().join('|'), QLatin1String(c.message)) << c.file;
        EXPECT_EQ(beta->Sections().at(0).Entries.size(), c.entriesAfter) << c.file;
    }
    EXPECT_EQ(children(node(QStringLiteral("Other"))), (QStringList{"8:Saved.tps", "8:Alpha.tps"}));
    EXPECT_TRUE(beta->Modified());

    // A damaged payload is no tab.
    for (const QByteArray &bytes : {QByteArray(), QByteArray("\x56\x45\x54"), QByteArray(64, '\xff')}) {
        // Tries an empty payload, a short one and a longer one of equal bytes. The reader must
        // return no value for each, and the drop sent afterwards must leave the section's two
        // entries as they are.
        QMimeData mime;
        mime.setData(QLatin1String(EditorTabMimeType), bytes);
        EXPECT_FALSE(ReadEditorTabMimeData(&mime).has_value());
        const QPoint at = tree->visualItemRect(node(QStringLiteral("Other"))).center();
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &drop);
    }
    EXPECT_EQ(beta->Sections().at(0).Entries.size(), 2);
}

TEST_F(ProjectManagerTest, NodesOpenByTheirKindAndExtension)
{
    // The node's kind is decided before the extension: a .sysinit file listed in a section is
    // refused, while the SysInit node under "Main Units" opens one. A section opens nothing and
    // raises no message.
    const struct {
        // A plain function pointer, so the lambdas cannot capture and receive the fixture as an
        // argument. They run row by row, after SetUp has built the tree. The fixture's members are
        // public because a derived test class may not reach protected ones through a base
        // reference.
        QTreeWidgetItem *(*find)(ProjectManagerTest &);
        const char *opened;  // the document call, "" for none
        const char *message; // "" for none
    } cases[] = {
        {[](ProjectManagerTest &t) { return t.node("notes.txt"); }, "text notes.txt", ""},
        {[](ProjectManagerTest &t) { return t.node("unit.pas"); }, "source unit.pas", ""},
        {[](ProjectManagerTest &t) { return t.node("manual.pdf"); }, "shell manual.pdf", ""},
        // Extensions pick the opener ignoring case.
        {[](ProjectManagerTest &t) { return t.node("board.PNG"); }, "image board.PNG", ""},
        {[](ProjectManagerTest &t) { return t.node("P.sysinit"); }, "", "Velmora does not support this file type."},
        {[](ProjectManagerTest &t) { return t.node("data.xyz"); }, "", "Velmora does not support this file type."},
        {[](ProjectManagerTest &t) { return t.node("gone.pas"); }, "", "Unable to find this file."},
        {[](ProjectManagerTest &t) { return t.linkNode(kLongLink); }, "web https://www.example.org/a/very/long/path/to/the/datasheet/of/the/board.html", ""},
        {[](ProjectManagerTest &t) { return t.linkNode(QStringLiteral("file:///etc/passwd")); }, "",
         "Only http and https addresses can be opened."},
        {[](ProjectManagerTest &t) { return t.node("Alpha.tps"); }, "source Alpha.tps", ""},
        {[](ProjectManagerTest &t) { return t.node("SysInit", t.alphaNode()); }, "sysinit Alpha.sysinit", ""},
        {[](ProjectManagerTest &t) { return t.node("SysInit", t.betaNode()); }, "", "Unable to find SysInit file."},
        {[](ProjectManagerTest &t) { return t.node("Docs"); }, "", ""},
    };
    int row = 0;
    for (const auto &c : cases) {
        documents.calls.clear();
        prompter.clear();
        QTreeWidgetItem *n = c.find(*this);
        // The row number identifies the case, since a function pointer says nothing useful in a
        // failure message.
        ASSERT_NE(n, nullptr) << row;
        form->SetSelectedNode(n);
        form->OpenSelectedNode();
        EXPECT_EQ(documents.calls.join('|'), QLatin1String(c.opened)) << row;
        EXPECT_EQ(prompter.texts().join('|'), QLatin1String(c.message)) << row;
        ++row;
    }
}

TEST_F(ProjectManagerTest, TwoPressesOpenOnlyWithin200Milliseconds)
{
    QTreeWidget *tree = form->Tree();
    form->show();
    tree->expandAll();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTreeWidgetItem *unit = node(QStringLiteral("unit.pas"));
    const QPoint at = tree->visualItemRect(unit).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    // Longer than the 200 ms limit, so the next click starts anew and opens nothing.
    QTest::qWait(300);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(documents.calls.isEmpty());
    EXPECT_EQ(form->SelectedNode(), unit);
    EXPECT_EQ(form->CurrentContainer(), node(QStringLiteral("Sources")));
    // Separates the coming pair from the click before it; without the pause the first click of the
    // pair could already count as the second press.
    QTest::qWait(300);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    // The last argument is a delay in milliseconds before the click, so the two presses lie about
    // 30 ms apart, well within the limit. Exactly one open is expected.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at, 30);
    EXPECT_EQ(documents.calls, QStringList{"source unit.pas"});
}

TEST_F(ProjectManagerTest, ArrowsAndDoubleClicksOpenAndCloseBranches)
{
    QTreeWidget *tree = form->Tree();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Closes everything and then opens just the group and Alpha, so the three rows tested below
    // are visible and start out closed.
    tree->collapseAll();
    tree->expandItem(form->GroupNode());
    tree->expandItem(alphaNode());
    // An item's rectangle begins to the right of its branch arrow, so half an indentation to the
    // left hits the arrow. With a left edge of 40 and an indentation of 20, the click lands at x =
    // 30. The position is computed for each click, because opening a branch shifts the rows below
    // it.
    const auto arrowOf = [tree](QTreeWidgetItem *item) {
        const QRect rect = tree->visualItemRect(item);
        return QPoint(rect.left() - tree->indentation() / 2, rect.center().y());
    };
    // A click on the arrow of the project, "Main Units" or a section toggles it.
    for (QTreeWidgetItem *item : {node(QStringLiteral("Main Units"), alphaNode()), node(QStringLiteral("Docs")),
                                  betaNode()}) {
        SCOPED_TRACE(item->text(0).toStdString());
        const bool was = item->isExpanded();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, arrowOf(item));
        EXPECT_EQ(item->isExpanded(), !was);
        // Outlasts the 200 ms double-press limit, so the second click on the arrow is a fresh one
        // and not the end of a pair.
        QTest::qWait(250);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, arrowOf(item));
        EXPECT_EQ(item->isExpanded(), was);
        QTest::qWait(250);
    }
    // A double-click on a section's caption toggles it too; one on a file still opens it.
    const auto doubleClick = [tree](QTreeWidgetItem *item) {
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        // Two clicks 30 ms apart make the pair; the wait after them keeps the next call from
        // joining it.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at, 30);
        QTest::qWait(250);
    };
    QTreeWidgetItem *sources = node(QStringLiteral("Sources"));
    ASSERT_FALSE(sources->isExpanded());
    doubleClick(sources);
    EXPECT_TRUE(sources->isExpanded());
    doubleClick(sources);
    EXPECT_FALSE(sources->isExpanded());
    // The file's row needs a visible rectangle before it can be clicked.
    tree->expandItem(sources);
    doubleClick(node(QStringLiteral("unit.pas")));
    EXPECT_EQ(documents.calls, QStringList{"source unit.pas"});
    EXPECT_TRUE(sources->isExpanded());
}

TEST_F(ProjectManagerTest, CommandsAreEnabledByTheSelectedNode)
{
    using C = TProjectManagerCommand;
    // The position in this list is the position of the letter in the `enabled` strings below.
    // "x-----xx" for Beta's project node therefore means AddSection, Select and Clean. Alpha is
    // the active project, so its own rows have Select off, while "Other" in Beta has it on.
    const C commands[] = {C::AddSection, C::RenameSection, C::RemoveSection, C::AddFiles,
                          C::RemoveFile, C::AddWebLink,    C::Select,        C::Clean};
    const struct {
        const char *selected;
        const char *enabled; // one letter per command above
    } cases[] = {
        {"", "--------"},
        {"ProjectGroup1.kvprojgrp", "--------"},
        {"Alpha.kvproj", "x------x"},
        {"Beta.kvproj", "x-----xx"},
        {"Docs", "xxxx-x-x"},
        {"notes.txt", "x---x--x"},
        {"gone.pas", "x---x--x"},
        {"Other", "xxxx-xxx"},
    };
    for (const auto &c : cases) {
        form->SetSelectedNode(*c.selected ? node(QLatin1String(c.selected)) : nullptr);
        QString enabled;
        for (C command : commands)
            enabled += form->IsCommandEnabled(command) ? QLatin1Char('x') : QLatin1Char('-');
        EXPECT_EQ(enabled, QLatin1String(c.enabled)) << c.selected;
    }
    // The project list needs several projects; options and backup wait for
    // their windows.
    EXPECT_TRUE(form->IsCommandEnabled(C::ProjectList));
    EXPECT_FALSE(form->IsCommandEnabled(C::Options));
    EXPECT_FALSE(form->IsCommandEnabled(C::Backup));
    EXPECT_FALSE(form->CommandAction(C::Backup)->isVisible());
}

TEST_F(ProjectManagerTest, SelectingAProjectMakesItCurrent)
{
    int selections = 0;
    // The callback refers to a local variable, so it is removed at the end of the test, before the
    // variable goes out of scope and TearDown resets the group.
    group.OnSelectionChange = [&](void *) { ++selections; };
    // A section is enough to choose a project: Select acts on the project the selected node
    // belongs to.
    form->SetSelectedNode(node(QStringLiteral("Other")));
    form->RunCommand(TProjectManagerCommand::Select);
    EXPECT_EQ(CurrentProject(), beta);
    EXPECT_TRUE(projectNodeOf(betaNode()).Active);
    EXPECT_FALSE(projectNodeOf(alphaNode()).Active);
    EXPECT_EQ(form->ActiveProjectNode(), betaNode());
    EXPECT_TRUE(form->ProjectListPopup()->actions().at(1)->isChecked());
    EXPECT_FALSE(form->ProjectListPopup()->actions().at(0)->isChecked());
    // The project list does the same; choosing the active one does nothing.
    form->ProjectListEntryChosen(beta->GUID());
    // Still one, because Beta was already active when it was chosen from the list.
    EXPECT_EQ(selections, 1);
    form->ProjectListEntryChosen(alpha->GUID());
    EXPECT_EQ(CurrentProject(), alpha);
    EXPECT_TRUE(form->ProjectListPopup()->actions().at(0)->isChecked());
    EXPECT_EQ(selections, 2);
    group.OnSelectionChange = nullptr;
}

TEST_F(ProjectManagerTest, CleanProjectManagerRemovesEveryMissingFile)
{
    // The file must exist when it is added, so that it enters the section as an ordinary file and
    // turns into a missing one only after the reload.
    test::writeFile(path("gone2.pas"), "x");
    form->SetSelectedNode(node(QStringLiteral("Other")));
    QStringList picked{path("gone2.pas"), path("notes.txt")};
    // Takes the place of the file dialog and also checks what the form asks of it: the expected
    // filter and permission to pick several files.
    form->Hooks.FileDialog = [&picked](const QString &filter, bool multi) {
        EXPECT_EQ(filter, TProjectManagerForm::FileListFilter);
        EXPECT_TRUE(multi);
        return picked;
    };
    form->RunCommand(TProjectManagerCommand::AddFiles);
    EXPECT_EQ(children(node(QStringLiteral("Other"))), (QStringList{"8:gone2.pas", "8:notes.txt"}));
    // Reloading Beta makes the deleted file a missing one.
    QFile::remove(path("gone2.pas"));
    beta->SaveToFile(beta->FileName());
    // Copied, because the GUID is needed after the node is gone and the project object itself does
    // not survive the removal.
    const QString betaGuid = beta->GUID();
    form->RemoveProjectNode(betaGuid);
    group.RemoveProject(betaGuid);
    beta = group.AddProjectFromFile(path("Beta.kvproj"));
    form->AddProjectNode(beta, true);
    // The file additions and the reload may have set these flags; clearing them lets the checks
    // below speak for the clean alone.
    alpha->SetModified(false);
    beta->SetModified(false);

    prompter.queue(PromptAnswer::No);
    form->CleanProjectManager();
    EXPECT_EQ(prompter.texts(), QStringList{"Are you sure you want to clean project manager and delete lost files ?"});
    EXPECT_NE(node(QStringLiteral("gone.pas")), nullptr);
    EXPECT_FALSE(alpha->Modified());

    prompter.queue(PromptAnswer::Yes);
    form->CleanProjectManager();
    EXPECT_EQ(node(QStringLiteral("gone.pas")), nullptr);
    EXPECT_EQ(node(QStringLiteral("gone2.pas")), nullptr);
    EXPECT_EQ(children(node(QStringLiteral("Other"))), QStringList{"8:notes.txt"});
    // Only gone.pas left "Docs", from four entries to three: the web links name no file and are
    // not counted as lost. Beta changes as well, so one clean covers the whole group.
    EXPECT_EQ(alpha->Sections().at(0).Entries.size(), 3);
    EXPECT_EQ(beta->Sections().at(0).Entries.size(), 1);
    EXPECT_TRUE(alpha->Modified());
    EXPECT_TRUE(beta->Modified());
}

// A file deleted while the project is open is lost too: the clean takes its
// node at once, without a reload first.
TEST_F(ProjectManagerTest, CleanProjectManagerRemovesAFileDeletedDuringTheSession)
{
    test::writeFile(path("brief.txt"), "x");
    form->SetSelectedNode(node(QStringLiteral("Other")));
    form->Hooks.FileDialog = [this](const QString &, bool) { return QStringList{path("brief.txt"), path("notes.txt")}; };
    form->RunCommand(TProjectManagerCommand::AddFiles);
    ASSERT_EQ(children(node(QStringLiteral("Other"))), (QStringList{"8:brief.txt", "8:notes.txt"}));
    const int entries = beta->Sections().at(0).Entries.size();
    // The node was created while the file existed and still shows kind 8, so the clean has to look
    // at the disk and not at the kind stored in the tree.
    ASSERT_TRUE(QFile::remove(path("brief.txt")));
    prompter.queue(PromptAnswer::Yes);
    form->CleanProjectManager();
    EXPECT_EQ(children(node(QStringLiteral("Other"))), QStringList{"8:notes.txt"});
    EXPECT_EQ(beta->Sections().at(0).Entries.size(), entries - 1);
    EXPECT_TRUE(QFileInfo::exists(path("notes.txt")));
}

TEST_F(ProjectManagerTest, EditsReachTheProjectFileWithTheWindowGone)
{
    form->SetSelectedNode(node(QStringLiteral("Docs")));
    answerInput(true, QStringLiteral("http://example.com/"));
    form->RunCommand(TProjectManagerCommand::AddWebLink);
    form->SetSelectedNode(node(QStringLiteral("gone.pas")));
    form->RunCommand(TProjectManagerCommand::RemoveFile);
    form->SetSelectedNode(node(QStringLiteral("unit.pas")));
    answerInput(true, QStringLiteral("Extra"));
    form->RunCommand(TProjectManagerCommand::AddSection);
    // The new section was appended to Alpha as its third, so it is found at index 2 and holds just
    // the moved unit.
    EXPECT_TRUE(form->DropNode(node(QStringLiteral("unit.pas")), node(QStringLiteral("Extra"))));
    // A copy to compare with later. "Docs" has four entries again: four at first, plus the web
    // link, minus gone.pas.
    const QList<TProjectSection> expected = alpha->Sections();
    ASSERT_EQ(expected.size(), 3);
    EXPECT_EQ(expected.at(0).Entries.size(), 4);
    EXPECT_EQ(expected.at(0).Entries.last().Link, QStringLiteral("http://example.com/"));
    EXPECT_EQ(expected.at(2).Entries.size(), 1);

    // With the form destroyed before the save, whatever reaches the file can only come from the
    // project itself.
    form.reset();
    const QString copy = path("Copy.kvproj");
    alpha->SaveToFile(copy);
    TIDEProject reloaded;
    reloaded.Clear();
    reloaded.LoadFromFile(copy);
    EXPECT_EQ(reloaded.Sections(), expected);
}

TEST_F(ProjectManagerTest, RenamingAProjectMovesItsFixedNodesFiles)
{
    // A project whose linker-script mode is on shows the linker-script node.
    setProjectPlatformFactory([](TIDEProject *) { return std::make_unique<LinkingPlatform>(); });
    // Must run while the factory is installed, since the platform is supplied when the project is
    // created. The factory is global and is cleared right after, so no later project gets it.
    TIDEProject *linked = group.AddProjectFromFile(path("Beta.kvproj"));
    setProjectPlatformFactory(nullptr);
    ASSERT_NE(linked, nullptr);
    // The project was loaded from Beta's file, so a name of its own keeps its captions distinct
    // from those of the Beta already in the tree.
    linked->SetFileName(path("Linked.kvproj"));
    QTreeWidgetItem *n = form->AddProjectNode(linked, true);
    QTreeWidgetItem *mainUnits = node(QStringLiteral("Main Units"), n);
    EXPECT_EQ(children(mainUnits), (QStringList{"5:Linked.tps", "6:SysInit", "11:Linker Script"}));

    const QString renamed = dir.filePath(QStringLiteral("sub/Renamed.kvproj"));
    form->RenameProjectNodes(linked->GUID(), renamed);
    EXPECT_EQ(n->text(0), QStringLiteral("Renamed.kvproj"));
    EXPECT_EQ(projectNodeOf(n).FileName, renamed);
    // Only the program's caption contains the project name. The other two captions are fixed, so
    // their move shows up only in the stored file names checked next.
    EXPECT_EQ(children(mainUnits), (QStringList{"5:Renamed.tps", "6:SysInit", "11:Linker Script"}));
    EXPECT_EQ(projectNodeOf(mainUnits->child(0)).FileName, dir.filePath(QStringLiteral("sub/Renamed.tps")));
    EXPECT_EQ(projectNodeOf(mainUnits->child(1)).FileName, dir.filePath(QStringLiteral("sub/Renamed.sysinit")));
    EXPECT_EQ(projectNodeOf(mainUnits->child(2)).FileName, dir.filePath(QStringLiteral("sub/Renamed.ld")));

    // The linker-script node comes and goes with the mode; the version node
    // with version numbering.
    form->DeleteLinkerScriptNode(linked);
    form->AddLinkerScriptNode(linked);
    form->AddLinkerScriptNode(linked);
    // Two nodes remain after the deletion and the first add makes three; the second add must not
    // create a duplicate.
    EXPECT_EQ(mainUnits->childCount(), 3);
    linked->SetUseVersion(true);
    form->UpdateVersionNode(linked);
    // The file holds no version values, so all parts read 0. The node is inserted above the
    // device, which is first again once it is deleted.
    EXPECT_EQ(n->child(0)->text(0), QStringLiteral("Version: 0.0.0 Build 0"));
    form->DeleteVersionNode(linked);
    EXPECT_EQ(projectNodeOf(n->child(0)).NodeKind, TProjectNode::nkDevice);
}

TEST_F(ProjectManagerTest, ClearingTheTreeForgetsEveryNode)
{
    // A node is selected first, so that clearing the tree also has to drop the form's own
    // reference to it.
    form->SetSelectedNode(node(QStringLiteral("notes.txt")));
    form->ClearTree();
    EXPECT_EQ(form->Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(form->SelectedNode(), nullptr);
    EXPECT_EQ(form->ActiveProjectNode(), nullptr);
    EXPECT_FALSE(form->HasGroupNode());
    EXPECT_TRUE(form->ProjectListPopup()->actions().isEmpty());
    EXPECT_EQ(form->SelectedProject(), nullptr);
    // The sections stay with the projects.
    EXPECT_EQ(alpha->Sections().size(), 2);
}

namespace {

// The theme's application style, counting the standard icons asked of it.
class CountingStyle : public TThemeStyle
{
public:
    CountingStyle() : TThemeStyle(nullptr) {}
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        ++asked[int(icon)];
        // The picture still comes from the base class, so counting does not change what is drawn.
        return TThemeStyle::standardIcon(icon, option, widget);
    }
    // Mutable because standardIcon is const; the key is the standard icon's number and the value
    // the number of requests.
    mutable QHash<int, int> asked;
};

} // namespace

TEST_F(ProjectManagerTest, CommandIconsAreLookedUpWhenFirstDrawnAndLookLikeTheStylesOwn)
{
    // The application takes ownership of the style in setStyle and deletes it when another is set,
    // so this pointer must not be used after the last line of the test.
    auto *style = new CountingStyle;
    QApplication::setStyle(style);
    // The fixture's form was built before the counting style was installed, so a second one is
    // needed to observe construction.
    auto fresh = std::make_unique<TProjectManagerForm>();
    // The tool bar's own extension button aside, nothing was looked up.
    style->asked.remove(QStyle::SP_ToolBarHorizontalExtensionButton);
    style->asked.remove(QStyle::SP_ToolBarVerticalExtensionButton);
    EXPECT_TRUE(style->asked.isEmpty()) << style->asked.keys().value(0) << " looked up while the window was made";

    // An icon not drawn yet is no null icon (buttons and menus keep room for it).
    QAction *remove = fresh->CommandAction(TProjectManagerCommand::RemoveProject);
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->icon().isNull());
    EXPECT_EQ(style->asked.value(QStyle::SP_TrashIcon), 0);

    // Drawn, it is the style's picture, looked up once.
    const QImage drawn = remove->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(style->asked.value(QStyle::SP_TrashIcon), 1);
    // Another size must not cause a second lookup: the style's icon is fetched once and then
    // serves every size.
    remove->icon().pixmap(24, 24);
    EXPECT_EQ(style->asked.value(QStyle::SP_TrashIcon), 1);
    // The qualified call skips the counting override and fetches the reference picture directly
    // from the base style.
    EXPECT_EQ(drawn, style->TThemeStyle::standardIcon(QStyle::SP_TrashIcon, nullptr, nullptr).pixmap(16, 16).toImage());

    // The tool bar's buttons ask for theirs as they paint.
    fresh->resize(320, 400);
    // Renders the window into a pixmap, which makes the buttons paint without showing it on
    // screen.
    fresh->grab();
    EXPECT_GT(style->asked.value(QStyle::SP_DialogOpenButton), 0);
    // The form goes before the style is replaced, so no widget of this test is left to be
    // restyled; the replacement leaves a plain theme style for the tests that follow.
    fresh.reset();
    QApplication::setStyle(new TThemeStyle(nullptr));
}
