// The plug-in manager against real plug-in libraries (tests/shell/plugins):
// the plug-in list, the checks and their messages, the order of the
// services, installing, unloading, the services on an open project, and the
// document hooks.

#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "core/repository/RepositoryUtils.h"
#include "core/xml/XMLParser.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/plugins/PluginManager.h"
#include "tests/shell/ShellGlobals.h"
#include "tests/support/TestSupport.h"
#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/messages/CompilerMsgUnit.h"
#include "toolchain/debug/IDEDebuggerUnit.h"
#include "toolchain/messages/ui/CompilerMsgForm.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLibrary>
#include <QTreeView>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <map>
#include <memory>

using namespace velmora;
using namespace velmora::shell;
using core::PromptAnswer;

namespace {

// The macro has to expand to a string literal, because it is joined to "/" at compile time.
// builtPlugin("GoodPlugin") gives that folder followed by /GoodPlugin.so.
QString builtPlugin(const QString &name)
{
    return QStringLiteral(VELMORA_TEST_PLUGINS "/") + name + QStringLiteral(".so");
}

// Fixture with a temporary install tree, a prompter that records questions, a message list and a
// manager. Tests arrange files and the list first, then call LoadPlugins or InstallPlugin, and
// compare what the manager, the prompter, the rows and the plug-ins' own records say.
class PluginManagerTest : public ::testing::Test
{
protected:
    test::TempInstallTree tree;
    core::RecordingPrompter prompter;
    toolchain::TCompilerMessages messages;
    // Held by pointer so that a test can replace it within one run: a fresh manager reading the
    // saved list stands for the next program start.
    std::unique_ptr<TPluginManager> manager = std::make_unique<TPluginManager>();

    // The global message list points at a member of this fixture, so the destructor has to clear
    // it before that member goes.
    PluginManagerTest() { toolchain::setCompilerMessages(&messages); }
    ~PluginManagerTest() override
    {
        // The manager goes while the message list is still registered, since unloading plug-ins
        // can write rows to it. After a normal run TearDown has already emptied the pointer and
        // this does nothing.
        manager.reset();
        toolchain::setCompilerMessages(nullptr);
    }

    // The folder the manager is expected to use, written without a trailing slash; tests add the
    // slash when they compare whole paths.
    QString folder() const { return tree.file(QStringLiteral("User/Plugins")); }

    // Copies a built plug-in to `relative` (inside the tree).
    QString place(const QString &name, const QString &relative)
    {
        // QFile::copy neither creates folders nor overwrites a file, hence the mkpath and the
        // remove before it. The check is an EXPECT because an ASSERT cannot be used in a function
        // that returns a value.
        const QString target = tree.file(relative);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(builtPlugin(name), target)) << qPrintable(target);
        return target;
    }
    QString placeInFolder(const QString &name) { return place(name, QStringLiteral("User/Plugins/") + name + ".so"); }

    // Takes the raw attribute text of the entries and numbers them by position: a first item
    // Name="G" becomes <Item0 Name="G"/>. Nothing is escaped, so the caller must pass valid XML
    // attributes, and the Latin-1 conversion matches the declared encoding.
    void writeList(const QStringList &items)
    {
        QByteArray text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<PLUGINS Version=\"1\">\r\n";
        for (int i = 0; i < items.size(); ++i)
            text += QStringLiteral("  <Item%1 %2/>\r\n").arg(i).arg(items.at(i)).toLatin1();
        text += "</PLUGINS>\r\n";
        test::writeFile(TPluginManager::PluginListFileName(), text);
    }

    // The saved list, one line per item: "Item0 Name=..|ID=..|...".
    QStringList savedItems()
    {
        // Goes through the parser instead of comparing bytes, so layout does not matter, but the
        // order of items and of attributes does. Call it after a save that succeeded, as the root
        // is used without a check.
        core::TXMLParser document;
        document.LoadFromFile(TPluginManager::PluginListFileName());
        QStringList lines;
        core::TXMLItem *root = document.GetRoot();
        lines.append(root->Name() + QLatin1Char(' ') + root->Params().join(QLatin1Char('|')));
        for (int i = 0; i < root->Count(); ++i)
            lines.append(root->GetItem(i)->Name() + QLatin1Char(' ') + root->GetItem(i)->Params().join(QLatin1Char('|')));
        return lines;
    }

    // Asks the running plug-in objects, not the list entries. An entry listed with ID="x" whose
    // library reports test.good therefore shows up as test.good, in load order.
    QStringList loadedIds() const
    {
        QStringList ids;
        for (const TLoadedPlugin &p : manager->LoadedPlugins())
            ids.append(p.Object->PluginID());
        return ids;
    }

    // Reads the fixture's own list. Rows written while another list is registered, as in the test
    // with the messages window, do not appear here.
    QStringList rowTexts() const
    {
        QStringList texts;
        for (const toolchain::TMessageRow &row : messages.rows())
            texts.append(row.Text);
        return texts;
    }

    // The calls a plug-in file received. The first call pins the library
    // (a handle of our own), so what it recorded outlives the manager's
    // unloading.
    std::map<QString, void *> m_probes;
    QString calls(const QString &fileName)
    {
        // The reference points into the map: an unknown name gets a null entry, and the handle
        // opened below is stored through it. A failed open leaves null, so the next call tries
        // again.
        void *&handle = m_probes[fileName];
        if (!handle)
            handle = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW);
        // The two fallback texts keep a library that did not open and one without the recording
        // function apart from an empty record, which means that the plug-in was loaded but not
        // called.
        if (!handle)
            return QStringLiteral("not loaded");
        // The text lives inside the library, so it is copied into a QString before anything can
        // unmap it.
        auto callsOf = reinterpret_cast<const char *(*)()>(dlsym(handle, "TestPluginCalls"));
        return callsOf ? QString::fromLatin1(callsOf()) : QStringLiteral("no calls");
    }
    void TearDown() override
    {
        // The manager first releases and unloads its plug-ins while the extra handles still keep
        // the libraries mapped; the handles are closed after that. Entries whose open failed are
        // null and are skipped.
        manager.reset();
        for (auto &[name, handle] : m_probes)
            if (handle)
                dlclose(handle);
    }
};

// The order in which RecorderPlugin is expected to note its services. The services test appends it
// to RegisterPlugin,CheckVersion,Configure, so a changed order of handing over shows up as a
// different string.
const QString AllServices = QStringLiteral("Path,Debugger,Project,Messages,Theme,Device,Document,Repository,File");

} // namespace

// The list as read and as written again: which plug-ins load, what the
// registered list holds and what the next save writes.
TEST_F(PluginManagerTest, PluginListIsReadAndWrittenBack)
{
    // One list to read and what must come of it: items are attribute strings for writeList, loaded
    // the IDs reported by the running plug-ins, saved the lines that savedItems gives after the
    // root.
    struct Case {
        const char *name;
        QStringList items;
        QStringList loaded;
        QStringList saved; // after the root line
    };
    // Two ways of writing back are told apart here. An inactive entry is written with all four
    // attributes, a missing one as 0, so Active="0" alone becomes Name=0|ID=0|Path=0|Active=0. An
    // active entry that is refused or has no file keeps the attributes it had: the Abs entry comes
    // back without an ID. A loaded entry takes name and ID from the plug-in and gets forward
    // slashes in its path.
    const Case cases[] = {
        {"active, inactive and missing",
         {R"(Name="Good" ID="test.good" Path="GoodPlugin.so" Active="1")",
          R"(Name="Off" ID="off.id" Path="Off.so" Active="0")",
          R"(Name="Gone" ID="gone.id" Path="Gone.so" Active="1")"},
         {"test.good"},
         {"Item0 Name=Test test.good|ID=test.good|Path=GoodPlugin.so|Active=1",
          "Item1 Name=Off|ID=off.id|Path=Off.so|Active=0",
          // Kept as it was read although its file is missing.
          "Item2 Name=Gone|ID=gone.id|Path=Gone.so|Active=1"}},
        {"inactive entry without attributes",
         {R"(Active="0")", R"(Name="N")"},
         {},
         {"Item0 Name=0|ID=0|Path=0|Active=0", "Item1 Name=N|ID=0|Path=0|Active=0"}},
        {"a file in a subfolder, and backslashes",
         {R"(Name="Sub" ID="x" Path="sub\GoodPlugin.so" Active="1")"},
         {"test.good"},
         {"Item0 Name=Test test.good|ID=test.good|Path=sub/GoodPlugin.so|Active=1"}},
        {"paths that leave the folder are refused and kept",
         {R"(Name="Up" ID="up" Path="../outside/GoodPlugin.so" Active="1")",
          R"(Name="Abs" Path="/outside/GoodPlugin.so" Active="1")",
          R"(Name="Drive" ID="drive" Path="C:\outside\GoodPlugin.so" Active="1")",
          R"(Name="Climb" ID="climb" Path="sub/../../outside/GoodPlugin.so" Active="1")"},
         {},
         {"Item0 Name=Up|ID=up|Path=../outside/GoodPlugin.so|Active=1",
          "Item1 Name=Abs|Path=/outside/GoodPlugin.so|Active=1",
          "Item2 Name=Drive|ID=drive|Path=C:\\outside\\GoodPlugin.so|Active=1",
          "Item3 Name=Climb|ID=climb|Path=sub/../../outside/GoodPlugin.so|Active=1"}},
        {"items out of order and foreign children",
         {R"(Name="Off" ID="off" Path="Off.so" Active="0")"},
         {},
         {"Item0 Name=Off|ID=off|Path=Off.so|Active=0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The new manager is constructed before the assignment destroys the old one. The old one
        // is gone by the next line, so its plug-ins are unloaded before their files are deleted.
        manager = std::make_unique<TPluginManager>();
        // Clears what the previous case left in the folder; the copies below create it again.
        QDir(folder()).removeRecursively();
        placeInFolder(QStringLiteral("GoodPlugin"));
        // Needed by the subfolder case, where sub\GoodPlugin.so has to resolve to this copy.
        place(QStringLiteral("GoodPlugin"), QStringLiteral("User/Plugins/sub/GoodPlugin.so"));
        // Where the hostile paths lead: a loadable plug-in outside the folder.
        place(QStringLiteral("GoodPlugin"), QStringLiteral("outside/GoodPlugin.so"));
        // Must come before LoadPlugins, which reads the list from disk.
        writeList(c.items);
        manager->LoadPlugins();
        EXPECT_EQ(loadedIds(), c.loaded);
        // An empty string means that the save succeeded; otherwise the text would say what went
        // wrong.
        EXPECT_EQ(manager->SavePluginList(), QString());
        QStringList expected{QStringLiteral("PLUGINS Version=1")};
        expected += c.saved;
        EXPECT_EQ(savedItems(), expected);
    }
    // The refusals are told, naming the stored path.
    const QStringList rows = rowTexts();
    // The message list lives through all the cases, so a count of one also shows that no other
    // case repeated the refusal. The path is quoted as it stands in the list, backslashes
    // included.
    EXPECT_TRUE(rows.filter(QStringLiteral("\"../outside/GoodPlugin.so\" is refused")).size() == 1) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.filter(QStringLiteral("\"C:\\outside\\GoodPlugin.so\" is refused")).size() == 1);
}

// Nine listed files, of which three load. Two are turned away by a question to the user,
// MismatchPlugin for its version and DuplicateB for its ID, and four are returned as reports. Each
// bad file stands before the last good one, RecorderPlugin, so loading has to go on after every
// failure.
TEST_F(PluginManagerTest, ChecksUnloadWithTheirMessagesAndTheOthersStillLoad)
{
    for (const char *name : {"GoodPlugin", "NoIdePlugin", "MismatchPlugin", "DuplicateA", "DuplicateB",
                             "NoRegisterPlugin", "RecorderPlugin"})
        placeInFolder(QLatin1String(name));
    test::writeFile(folder() + QStringLiteral("/NotALibrary.so"), "this is no shared library\n");
    // A library for another machine: the same file with the ELF machine of ARM.
    QByteArray foreign = test::readFile(builtPlugin(QStringLiteral("GoodPlugin")));
    // Bytes 18 and 19 of an ELF header hold the machine number, low byte first, so 0x28 and 0 give
    // 40, which is ARM. The rest of the file stays a well-formed library, which separates this
    // case from NotALibrary.
    foreign[18] = char(0x28);
    foreign[19] = 0;
    test::writeFile(folder() + QStringLiteral("/ForeignPlugin.so"), foreign);
    QStringList items;
    // One arg call fills all three places: Name="GoodPlugin" ID="GoodPlugin" Path="GoodPlugin.so".
    // The listed names differ from the ones the plug-ins report, which makes visible below which
    // entries were updated by a load.
    for (const char *file : {"GoodPlugin", "NoIdePlugin", "MismatchPlugin", "DuplicateA", "DuplicateB",
                             "NoRegisterPlugin", "NotALibrary", "ForeignPlugin", "RecorderPlugin"})
        items.append(QStringLiteral(R"(Name="%1" ID="%1" Path="%1.so" Active="1")").arg(QLatin1String(file)));
    writeList(items);
    // Besides checking that nothing has run, these two calls pin the libraries. The manager
    // unloads both again, and without the pin their records would be lost before the end of the
    // test.
    EXPECT_EQ(calls(folder() + "/NoIdePlugin.so"), QString());
    EXPECT_EQ(calls(folder() + "/MismatchPlugin.so"), QString());

    const QStringList reports = manager->LoadPlugins();

    // DuplicateA and DuplicateB report the same ID, test.dup. The first in the list keeps it, and
    // the question names DuplicateB.
    EXPECT_EQ(loadedIds(), (QStringList{"test.good", "test.dup", "test.recorder"}));
    // The checks' questions name the file; the plug-in without the
    // interface is reported with the files that did not load.
    EXPECT_EQ(prompter.texts(),
              (QStringList{"Plugin interface mismatch. Please verify you IDE version.\n" + folder() + "/MismatchPlugin.so",
                           "Plugin registration error. Duplicate ID.\n" + folder() + "/DuplicateB.so"}));
    // An ASSERT, because the lines below index the reports from 0 to 3 and would run past the end
    // of a shorter list.
    ASSERT_EQ(reports.size(), 4) << reports.join('\n').toStdString();
    EXPECT_TRUE(reports.at(0).contains(QStringLiteral("NoIdePlugin.so: it exports no plug-in interface")));
    EXPECT_TRUE(reports.at(1).contains(QStringLiteral("NoRegisterPlugin.so: it exports no RegisterPlugin")));
    EXPECT_TRUE(reports.at(2).contains(QStringLiteral("NotALibrary.so: it is not a shared library")));
    EXPECT_TRUE(reports.at(3).contains(QStringLiteral("ForeignPlugin.so: it is built for another machine")));
    // The reports are Messages rows of the failure kind.
    for (const QString &report : reports)
        EXPECT_EQ(rowTexts().count(report), 1);
    EXPECT_EQ(messages.row(0).Kind, toolchain::MsgFailure);
    // The checks' victims leave the list, the failed loads stay as read.
    QStringList registered;
    // Nine entries less MismatchPlugin and DuplicateB leave seven, still in list order. Those that
    // loaded carry the name the plug-in gave, such as Test test.good, and the failed ones the name
    // from the list.
    for (int i = 0; i < manager->RegisteredPlugins().Count(); ++i)
        registered.append(manager->RegisteredPlugins().GetItem(i).PluginName);
    EXPECT_EQ(registered, (QStringList{"Test test.good", "NoIdePlugin", "Test test.dup", "NoRegisterPlugin",
                                       "NotALibrary", "ForeignPlugin", "Test test.recorder"}));
    // The next save keeps it, active.
    ASSERT_EQ(manager->SavePluginList(), QString());
    // A failed load does not switch the entry off, so the next start tries the file again.
    EXPECT_TRUE(test::readFile(TPluginManager::PluginListFileName())
                    .contains(R"(Name="NoIdePlugin" ID="NoIdePlugin" Path="NoIdePlugin.so" Active="1")"));
    // The plug-in without the interface was asked for nothing more.
    EXPECT_EQ(calls(folder() + "/NoIdePlugin.so"), QStringLiteral("RegisterPlugin,Release"));
    // The mismatch is found one step later than the missing interface, after CheckVersion. Both
    // libraries get a Release although they were turned away, and neither reaches Configure.
    EXPECT_EQ(calls(folder() + "/MismatchPlugin.so"), QStringLiteral("RegisterPlugin,CheckVersion,Release"));
}

// Follows two plug-ins through a whole run: loading in list order, services in a fixed order, one
// command, then unloading from the last to the first.
TEST_F(PluginManagerTest, ServicesArriveInOrderAndUnloadingGoesLastFirst)
{
    const QString good = placeInFolder(QStringLiteral("GoodPlugin"));
    const QString recorder = placeInFolder(QStringLiteral("RecorderPlugin"));
    writeList({R"(Name="G" ID="g" Path="GoodPlugin.so" Active="1")",
               R"(Name="R" ID="r" Path="RecorderPlugin.so" Active="1")"});
    // The result is dropped on purpose: the call pins the library so that its record can still be
    // read after UnloadPlugins. GoodPlugin is read while it is loaded and needs no early pin.
    calls(recorder);
    manager->LoadPlugins();
    ASSERT_EQ(loadedIds(), (QStringList{"test.good", "test.recorder"}));
    EXPECT_EQ(calls(recorder), QStringLiteral("RegisterPlugin,CheckVersion,Configure,") + AllServices);
    // GoodPlugin notes just two services, and they stand in the same relative order as in
    // AllServices.
    EXPECT_EQ(calls(good), QStringLiteral("RegisterPlugin,CheckVersion,Configure,Path,Messages"));
    const TRegisteredPlugin &entry = manager->RegisteredPlugins().GetItem(1);
    EXPECT_EQ(entry.PluginDescription, QStringLiteral("A plug-in of the tests"));
    EXPECT_EQ(entry.FileName, recorder);
    // The same mask is expected after installing, where no services are handed over, so it does
    // not depend on the services having arrived. The documents test passes it on as a document's
    // Services.
    EXPECT_EQ(entry.RegisteredServices, 0x24);
    EXPECT_TRUE(entry.Active);
    // A plug-in started by LoadPlugins is ready for use; the flag is set for one that was
    // installed during the run and waits for the next start.
    EXPECT_FALSE(entry.Restart);

    // The first loaded plug-in is GoodPlugin, and its command writes a row. That row stands first
    // below and so fixes where the unloading begins.
    manager->LoadedPlugins().front().Object->ExecuteCommand(0);
    manager->UnloadPlugins();
    EXPECT_TRUE(manager->LoadedPlugins().empty());
    // GoodPlugin was loaded first and is released last. The released rows arrive because the
    // message list is still registered while the manager unloads.
    EXPECT_EQ(rowTexts(), (QStringList{"test.good command", "test.recorder released", "test.good released"}));
    EXPECT_TRUE(calls(recorder).endsWith(QStringLiteral(",Release")));
}

// Installing stops short of starting: the plug-in is registered and checked, but it gets its
// services from LoadPlugins at the next start.
TEST_F(PluginManagerTest, InstallingAsksCopiesIntoTheFolderAndHandsOverNoServices)
{
    // The source lies outside the plug-in folder, so a successful install has to copy it.
    const QString download = place(QStringLiteral("RecorderPlugin"), QStringLiteral("downloads/RecorderPlugin.so"));
    const QString installed = folder() + QStringLiteral("/RecorderPlugin.so");

    // Declined: nothing runs, nothing is copied.
    prompter.queue(PromptAnswer::No);
    EXPECT_FALSE(manager->InstallPlugin(download));
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts().at(0).startsWith(QStringLiteral("Install the plug-in \"%1\" ?").arg(download)));
    EXPECT_FALSE(QFileInfo::exists(installed));
    // The probe opens the library itself, so an empty record means that it can be loaded but that
    // the manager called nothing in it.
    EXPECT_EQ(calls(download), QStringLiteral(""));
    prompter.clear();

    // No answer is queued here, and the install goes ahead, so the prompter's default counts as
    // consent.
    EXPECT_TRUE(manager->InstallPlugin(download));
    EXPECT_EQ(test::readFile(installed), test::readFile(download));
    // Compare the record after LoadPlugins, which goes on with Configure and the services. That
    // there is a record at all shows that the manager still holds the library: a freshly opened
    // one would have an empty one.
    EXPECT_EQ(calls(installed), QStringLiteral("RegisterPlugin,CheckVersion"));
    // The mode is left again when InstallPlugin returns, after a failed install as well, as the
    // test with Broken.so checks.
    EXPECT_FALSE(manager->InstallMode());
    const TRegisteredPlugin &entry = manager->RegisteredPlugins().GetItem(0);
    EXPECT_TRUE(entry.Active);
    // Active with Restart set means switched on but waiting: the entry is saved as active and
    // starts with the next LoadPlugins.
    EXPECT_TRUE(entry.Restart);
    EXPECT_EQ(entry.RegisteredServices, 0x24);
    EXPECT_EQ(manager->SavePluginList(), QString());
    EXPECT_EQ(savedItems(), (QStringList{"PLUGINS Version=1",
                                         "Item0 Name=Test test.recorder|ID=test.recorder|Path=RecorderPlugin.so|Active=1"}));

    // A file of that name is there: replacing it is asked first.
    prompter.clear();
    // Answers are used in the order they are queued: Yes to the install question, No to the one
    // about replacing the file.
    prompter.queue(PromptAnswer::Yes);
    prompter.queue(PromptAnswer::No);
    // (Not over the loaded file itself: it is mapped.)
    const QString another = tree.file(QStringLiteral("downloads/new/RecorderPlugin.so"));
    // The content is no library, but that does not matter: the No comes before the file would be
    // copied.
    test::writeFile(another, "another build\n");
    EXPECT_FALSE(manager->InstallPlugin(another));
    // value(1) is the second question. It gives an empty string if there was just one, so a
    // missing question fails the comparison instead of indexing past the end.
    EXPECT_EQ(prompter.texts().value(1),
              QStringLiteral("The plug-in folder already holds a file \"RecorderPlugin.so\". Do you want to replace it ?"));
    EXPECT_NE(test::readFile(installed), QByteArray("another build\n"));

    // The next start finds it and hands it its services.
    manager = std::make_unique<TPluginManager>();
    // Works from the list saved above, where the entry stands with Active=1 and a path relative to
    // the folder.
    manager->LoadPlugins();
    EXPECT_EQ(loadedIds(), QStringList{"test.recorder"});
}

TEST_F(PluginManagerTest, InstallingAListedPluginKeepsItsOneEntry)
{
    // Listed but switched off, then installed again: its entry is taken over
    // (active, waiting for the next start), no second entry with its ID.
    writeList({QStringLiteral("Name=\"Old name\" ID=\"test.recorder\" Path=\"Old.so\" Active=\"0\""),
               QStringLiteral("Name=\"Other\" ID=\"test.other\" Path=\"Other.so\" Active=\"0\"")});
    // Both entries are switched off, so nothing loads, yet both are registered. The count of two
    // is what the install must leave unchanged.
    manager->LoadPlugins();
    ASSERT_EQ(manager->RegisteredPlugins().Count(), 2);
    const QString download = place(QStringLiteral("RecorderPlugin"), QStringLiteral("downloads/RecorderPlugin.so"));
    QString name;
    // The entry is matched by the ID that the library reports, test.recorder, and not by its
    // listed name or path: Old name and Old.so both give way to the new values. The name comes
    // back through the second argument.
    EXPECT_TRUE(manager->InstallPlugin(download, &name));
    EXPECT_EQ(name, QStringLiteral("Test test.recorder"));
    ASSERT_EQ(manager->RegisteredPlugins().Count(), 2);
    const TRegisteredPlugin &entry = manager->RegisteredPlugins().GetItem(0);
    EXPECT_EQ(entry.PluginID, QStringLiteral("test.recorder"));
    EXPECT_TRUE(entry.Active);
    EXPECT_TRUE(entry.Restart);
    EXPECT_EQ(manager->SavePluginList(), QString());
    EXPECT_EQ(savedItems(), (QStringList{"PLUGINS Version=1",
                                         "Item0 Name=Test test.recorder|ID=test.recorder|Path=RecorderPlugin.so|Active=1",
                                         "Item1 Name=Other|ID=test.other|Path=Other.so|Active=0"}));
    // Installed once more in the same run, from its file in the folder: no
    // duplicate, still one entry.
    prompter.clear();
    // One Yes is enough, because the source already is the file in the folder and there is nothing
    // to replace. The count of one question below also rules out a duplicate-ID question.
    prompter.queue(PromptAnswer::Yes);
    EXPECT_TRUE(manager->InstallPlugin(folder() + QStringLiteral("/RecorderPlugin.so")));
    EXPECT_EQ(prompter.texts().size(), 1) << prompter.texts().join('\n').toStdString();
    EXPECT_EQ(manager->RegisteredPlugins().Count(), 2);
    // Two installs in one run leave one loaded object, not two.
    EXPECT_EQ(loadedIds(), QStringList{"test.recorder"});
}

// A plug-in running since the start, installed again from a download of the
// same name: Yes to replacing its file replaces it, its entry stays the one,
// no error is shown, and it goes on running until the next start.
TEST_F(PluginManagerTest, ReinstallingARunningPluginReplacesItsFileWithoutAnError)
{
    placeInFolder(QStringLiteral("RecorderPlugin"));
    writeList({QStringLiteral("Name=\"Recorder\" ID=\"test.recorder\" Path=\"RecorderPlugin.so\" Active=\"1\"")});
    manager->LoadPlugins();
    ASSERT_EQ(loadedIds(), QStringList{"test.recorder"});
    // Started tells a plug-in that LoadPlugins brought up. It is checked again after the reinstall
    // to show that the running one was left alone.
    ASSERT_TRUE(manager->LoadedPlugins().front().Started);
    const QString installed = folder() + QStringLiteral("/RecorderPlugin.so");
    const QByteArray before = test::readFile(installed);
    // Bytes after the end of an ELF image do not disturb the loader, so the marked copy written
    // next still loads, while its content can be told from that of the old file.
    const QString download = place(QStringLiteral("RecorderPlugin"), QStringLiteral("downloads/RecorderPlugin.so"));
    // A build of its own: the same code with a mark at its end.
    test::writeFile(download, before + QByteArray("new build"));

    prompter.queue(PromptAnswer::Yes); // install
    prompter.queue(PromptAnswer::Yes); // replace
    QString name;
    EXPECT_TRUE(manager->InstallPlugin(download, &name));
    EXPECT_EQ(name, QStringLiteral("Test test.recorder"));
    EXPECT_EQ(prompter.texts().size(), 2) << prompter.texts().join('\n').toStdString();
    // The ID is in use by the running plug-in, and a plain check would ask about a duplicate. For
    // a reinstall of the same entry that question must not come.
    EXPECT_EQ(prompter.texts().filter(PluginDuplicateIdText).size(), 0);
    // The file on disk is the new one although the old code is still running, so from here until
    // the next start the two differ.
    EXPECT_EQ(test::readFile(installed), before + QByteArray("new build"));
    ASSERT_EQ(manager->RegisteredPlugins().Count(), 1);
    // Restart is set on the entry while Started below stays true on the loaded plug-in: the first
    // speaks of the new file, the second of the code now running.
    EXPECT_TRUE(manager->RegisteredPlugins().GetItem(0).Restart);
    EXPECT_EQ(loadedIds(), QStringList{"test.recorder"});
    EXPECT_TRUE(manager->LoadedPlugins().front().Started);
    EXPECT_EQ(manager->SavePluginList(), QString());
    EXPECT_EQ(savedItems(), (QStringList{"PLUGINS Version=1",
                                         "Item0 Name=Test test.recorder|ID=test.recorder|Path=RecorderPlugin.so|Active=1"}));

    // The next start runs the new file.
    manager = std::make_unique<TPluginManager>();
    // Reads the list saved above and loads the marked file, which also shows that the replaced
    // library is usable.
    manager->LoadPlugins();
    EXPECT_EQ(loadedIds(), QStringList{"test.recorder"});
}

// LoadPlugins reports the same kinds of bad file as failure rows, but InstallPlugin just returns
// false. The caller has to tell the user.
TEST_F(PluginManagerTest, InstallingAFileThatDoesNotLoadIsSilent)
{
    test::writeFile(folder() + QStringLiteral("/Broken.so"), "no library\n");
    placeInFolder(QStringLiteral("NoIdePlugin"));
    // Both files already lie in the folder, so each install asks a single question and none about
    // replacing.
    EXPECT_FALSE(manager->InstallPlugin(folder() + QStringLiteral("/Broken.so")));
    EXPECT_FALSE(manager->InstallPlugin(folder() + QStringLiteral("/NoIdePlugin.so")));
    EXPECT_FALSE(manager->InstallMode());
    // A failed install must leave no entry behind, otherwise the next save would list a plug-in
    // that cannot load.
    EXPECT_EQ(manager->RegisteredPlugins().Count(), 0);
    // Only the two confirmations were asked.
    EXPECT_EQ(prompter.texts().size(), 2);
    EXPECT_TRUE(messages.rows().isEmpty());
}

// Whatever the list file holds, loading has to end with no plug-in and a manager that can still
// save.
TEST_F(PluginManagerTest, DamagedListsLoadNothingWithoutACrash)
{
    placeInFolder(QStringLiteral("GoodPlugin"));
    // In order: an empty file, binary bytes, sound XML with a bad boolean, a list cut off inside
    // an attribute, and a long run of opening brackets. The second needs its length of 10 because
    // it starts with a zero byte, where a plain C string would end.
    const QByteArray lists[] = {
        QByteArray(),
        QByteArray("\x00\xff\xfe<<<>>>\x01", 10),
        "<?xml version=\"1.0\"?>\r\n<PLUGINS Version=\"1\">\r\n  <Item0 Name=\"G\" Path=\"GoodPlugin.so\" Active=\"yes\"/>\r\n</PLUGINS>\r\n",
        "<PLUGINS><Item0 Name=\"G\" Active=\"1\" Path=\"GoodPl",
        QByteArray(9000, '<'),
    };
    // The message list is shared by all the rounds, so the count after the loop covers the five
    // lists together, and just the third may add the boolean row.
    for (const QByteArray &list : lists) {
        SCOPED_TRACE(list.left(40).toStdString());
        manager = std::make_unique<TPluginManager>();
        test::writeFile(TPluginManager::PluginListFileName(), list);
        manager->LoadPlugins();
        EXPECT_TRUE(manager->LoadedPlugins().empty());
        // A save after a failed read must still succeed, so damage to the list does not stop later
        // changes from being stored.
        EXPECT_EQ(manager->SavePluginList(), QString());
    }
    // A malformed boolean is told and taken as inactive.
    EXPECT_EQ(rowTexts().filter(QStringLiteral("Item0: 'yes' is not a valid boolean value")).size(), 1);
}

// Tests the two conversions by themselves: ResolveStoredPath from the list to an absolute file,
// with an empty result for a refused path, and StoredPath back again.
TEST_F(PluginManagerTest, StoredPathsStayInsideTheFolder)
{
    const QString in = folder() + QLatin1Char('/');
    // What counts is where the path ends up, not whether it contains "..": sub/../A.so stays
    // inside, while sub/../../A.so climbs once too often and is refused. Backslashes are
    // separators here too, so ..\A.so is treated like ../A.so. Drive letters, network paths and
    // the folder itself give an empty result.
    const struct {
        QString path;
        QString resolved;
    } paths[] = {
        {"A.so", in + "A.so"},
        {"sub\\A.so", in + "sub/A.so"},
        {"sub/../A.so", in + "A.so"},
        {"./A.so", in + "A.so"},
        {"", ""},
        {"..", ""},
        {"../A.so", ""},
        {"..\\A.so", ""},
        {"sub/../../A.so", ""},
        {"/usr/lib/A.so", ""},
        {"\\\\server\\share\\A.so", ""},
        {"C:\\Plugins\\A.so", ""},
        {".", ""},
    };
    for (const auto &p : paths)
        EXPECT_EQ(TPluginManager::ResolveStoredPath(p.path), p.resolved) << qPrintable(p.path);
    // Only the folder's own prefix goes.
    EXPECT_EQ(TPluginManager::StoredPath(in + "sub/A.so"), QStringLiteral("sub/A.so"));
    // The folder's path occurs here in the middle, not at the start, so the path must come back
    // whole.
    EXPECT_EQ(TPluginManager::StoredPath(tree.file("elsewhere" + in + "A.so")), tree.file("elsewhere" + in + "A.so"));
    // This path begins with PluginsExtra, which shares its first letters with the folder but is
    // another one. The comparison has to include the slash after Plugins.
    EXPECT_EQ(TPluginManager::StoredPath(folder() + "Extra/A.so"), folder() + "Extra/A.so");
}

// A listed path that reaches outside the folder through a symbolic link (the
// file, or a folder on the way) is refused like "../"; a link that stays
// inside loads.
TEST_F(PluginManagerTest, LinksOutOfTheFolderAreRefused)
{
    const QString outside = place(QStringLiteral("GoodPlugin"), QStringLiteral("Outside/GoodPlugin.so"));
    // No plug-in has been copied into the folder yet, and a link cannot be made in a folder that
    // does not exist.
    QDir().mkpath(folder());
    // The first argument is the target and the second the name of the link. This one is a link to
    // a file; the next makes a whole folder outside reachable.
    ASSERT_TRUE(QFile::link(outside, folder() + QStringLiteral("/link.so")));
    ASSERT_TRUE(QFile::link(QFileInfo(outside).absolutePath(), folder() + QStringLiteral("/linkdir")));
    place(QStringLiteral("GoodPlugin"), QStringLiteral("User/Plugins/sub/Good.so"));
    // A relative target is looked up from the folder that holds the link, so this one leads to
    // User/Plugins/sub/Good.so and stays inside.
    ASSERT_TRUE(QFile::link(QStringLiteral("sub/Good.so"), folder() + QStringLiteral("/inside.so")));
    writeList({R"(Name="L" ID="l" Path="link.so" Active="1")", R"(Name="D" ID="d" Path="linkdir/GoodPlugin.so" Active="1")",
               R"(Name="I" ID="i" Path="inside.so" Active="1")"});
    manager->LoadPlugins();
    EXPECT_EQ(loadedIds(), QStringList{QStringLiteral("test.good")});
    ASSERT_EQ(manager->LoadedPlugins().size(), 1u);
    // The loaded plug-in keeps the path of the link that was listed, not the path of the file
    // behind it.
    EXPECT_EQ(manager->LoadedPlugins().front().FileName, folder() + QStringLiteral("/inside.so"));
    // The text of both paths lies within the folder. A check of the text alone would let them
    // through, so the links have to be followed before the decision.
    for (const char *path : {"link.so", "linkdir/GoodPlugin.so"})
        EXPECT_EQ(rowTexts().filter(QStringLiteral("the plug-in path \"%1\" is refused").arg(QLatin1String(path))).size(), 1)
            << path << "\n" << rowTexts().join(QLatin1Char('\n')).toStdString();
    // If the manager held this library, the calls it made would be on record; the probe finds
    // none.
    EXPECT_EQ(calls(outside), QStringLiteral(""));
}

// The two entries spell the path differently, and ./GoodPlugin.so resolves to the same file. The
// second is caught by the ID the library reports, with the usual question about duplicates.
TEST_F(PluginManagerTest, TheSameFileListedTwiceLoadsOnce)
{
    placeInFolder(QStringLiteral("GoodPlugin"));
    writeList({R"(Name="A" ID="a" Path="GoodPlugin.so" Active="1")",
               R"(Name="B" ID="b" Path="./GoodPlugin.so" Active="1")"});
    manager->LoadPlugins();
    ASSERT_EQ(loadedIds(), QStringList{"test.good"});
    EXPECT_EQ(prompter.texts(),
              QStringList{"Plugin registration error. Duplicate ID.\n" + folder() + "/GoodPlugin.so"});
    // The first one still runs.
    manager->LoadedPlugins().front().Object->ExecuteCommand(0);
    // Both entries share one mapped library. Turning the second away must not unload the code that
    // the first still needs, and the row shows that its command still runs.
    EXPECT_EQ(rowTexts().last(), QStringLiteral("test.good command"));
}

// ---- The IDE's services ------------------------------------------------------

namespace {

// Adds a project group, a debugger and the shell's globals, which the manager's services draw on.
// TearDown destroys the manager before these members go, so it does not outlive what it uses.
class PluginServicesTest : public PluginManagerTest
{
protected:
    core::TIDEProjectGroup group;
    toolchain::TIDEDebugger debugger;
    test::TShellGlobals globals;

    PluginServicesTest()
    {
        globals.with(&group).withARMPlatform().set();
        toolchain::setIDEDebugger(&debugger);
        // Just this one device definition is copied into the tree. Other devices therefore count
        // as having none, which the open-project test uses with LPC1769.
        QFile::copy(QStringLiteral(VELMORA_INSTALL_TREE "/McuDefs/LPC1768.def"), tree.file("McuDefs/LPC1768.def"));
    }
    // The global debugger pointer is cleared before the member it points to is destroyed.
    ~PluginServicesTest() override { toolchain::setIDEDebugger(nullptr); }

    // Writes a project for the device to disk and opens it through the group, so the services see
    // a project loaded from a file. SelectProject is what makes it the current one.
    core::TIDEProject *openProject(const QString &device)
    {
        const QString dir = tree.file(QStringLiteral("work"));
        QDir().mkpath(dir);
        const QString file = dir + QStringLiteral("/Blinky.kvproj");
        {
            // This project just produces the file; the inner block ends it before the group opens
            // the same file as a project of its own.
            core::TIDEProject project;
            project.Clear();
            project.SetDevice(device);
            project.SaveToFile(file);
        }
        core::TIDEProject *project = group.AddProjectFromFile(file);
        group.SelectProject(project->GUID());
        return project;
    }
};

} // namespace

TEST_F(PluginServicesTest, WithoutAProjectTheServicesAnswerEmpty)
{
    EXPECT_FALSE(manager->IsProjectOpen());
    EXPECT_EQ(manager->GetDeviceName(), QString());
    EXPECT_EQ(manager->GetProjectFile(), QString());
    EXPECT_EQ(manager->GetCrystalFrequency(), QString());
    EXPECT_EQ(manager->GetROMStart(), QString());
    EXPECT_FALSE(manager->GetModified());
    // Without a project there is nothing to mark, and the call must simply pass.
    manager->SetModified(true);
    EXPECT_EQ(manager->GetTargetFile(), QString());
    // No resource library in this tree.
    EXPECT_EQ(manager->GetTargetUnits(), QString());
}

TEST_F(PluginServicesTest, ServicesAnswerForTheOpenProject)
{
    core::TIDEProject *project = openProject(QStringLiteral("LPC1768"));
    ASSERT_EQ(core::CurrentProject(), project);
    toolchain::TARMPlatform *platform = toolchain::TARMPlatform::of(project);
    ASSERT_NE(platform, nullptr);
    // The crystal value is set on the project's platform settings, and the service has to read it
    // from there.
    platform->Properties().Crystal.Value = QStringLiteral("12000000");
    // Gives the flag a known start, so that the checks below see just the changes made through the
    // manager.
    project->SetModified(false);

    EXPECT_TRUE(manager->IsProjectOpen());
    EXPECT_EQ(manager->GetProjectFile(), tree.file("work/Blinky.kvproj"));
    // The program file has the project's folder and base name, with the ending .tps in place of
    // .kvproj.
    EXPECT_EQ(manager->GetProgramFile(), tree.file("work/Blinky.tps"));
    EXPECT_EQ(manager->GetDeviceName(), QStringLiteral("LPC1768"));
    EXPECT_EQ(manager->GetCrystalFrequency(), QStringLiteral("12000000"));
    // The memory map as the shipped definition writes it.
    EXPECT_EQ(manager->GetROMStart(), QStringLiteral("0"));
    // The strings are hexadecimal digits without a prefix: 80000 is 512 KB of ROM, and the RAM
    // size of 8000 below is 32 KB.
    EXPECT_EQ(manager->GetROMSize(), QStringLiteral("80000"));
    EXPECT_EQ(manager->GetRAMStart(), QStringLiteral("10000000"));
    EXPECT_EQ(manager->GetRAMSize(), QStringLiteral("8000"));
    EXPECT_FALSE(manager->GetModified());
    // The flag is the project's own, so it is checked on both sides: set through the manager and
    // read from the project.
    manager->SetModified(true);
    EXPECT_TRUE(project->Modified());
    EXPECT_TRUE(manager->GetModified());
    manager->SetModified(false);
    EXPECT_FALSE(project->Modified());

    // A device without a definition file has no memory map.
    project->SetDevice(QStringLiteral("LPC1769"));
    // The project is still open, so the empty answer comes from the missing definition and not
    // from a missing project.
    EXPECT_EQ(manager->GetROMSize(), QString());

    // Paths and the target list of the shipped resource library.
    EXPECT_EQ(manager->GetPluginFolder(), folder() + QLatin1Char('/'));
    // Folder services answer with a trailing slash, so a plug-in can append a file name directly.
    EXPECT_EQ(manager->GetTemplateFolder(), tree.file("User/Templates/"));
    // The library is copied in just before it is asked for; without it the list of targets is
    // empty, as the test without a project shows.
    QFile::copy(QStringLiteral(VELMORA_INSTALL_TREE "/libvexa.rcc"), tree.file("libvexa.rcc"));
    const QStringList targets = manager->GetTargetUnits().split(QLatin1Char(','));
    EXPECT_GT(targets.size(), 10);
    EXPECT_TRUE(targets.contains(QStringLiteral("LPC1768")));
}

TEST_F(PluginServicesTest, MessagesReachTheMessagesWindowAndTheDebuggerGetsItsCommands)
{
    // Takes the fixture's list away, so that the list belonging to the form below receives the
    // rows.
    toolchain::setCompilerMessages(nullptr);
    {
        toolchain::ui::TCompilerMsgForm form;
        // Starts from the path services and asks for the message services, the way a plug-in that
        // holds one interface reaches another.
        plugin::IIdeMessageServices *service = plugin::queryInterface<plugin::IIdeMessageServices>(
            static_cast<plugin::IIdePathServices *>(manager.get()));
        ASSERT_NE(service, nullptr);
        service->AddMessage(QStringLiteral("12 / 5"), QStringLiteral("blinky.tps"), QStringLiteral("from a plug-in"), 2);
        ASSERT_EQ(form.messages()->count(), 1);
        const toolchain::TMessageRow &row = form.messages()->row(0);
        EXPECT_EQ(row.LineCol, QStringLiteral("12 / 5"));
        EXPECT_EQ(row.UnitName, QStringLiteral("blinky.tps"));
        EXPECT_EQ(row.Text, QStringLiteral("from a plug-in"));
        EXPECT_EQ(row.Kind, 2);
        // The row must also reach the model behind the view, not just the message list.
        EXPECT_EQ(form.view()->model()->rowCount(), 1);
        // Without a session the debugger refuses the command and says so.
        manager->SendCommand(QStringLiteral("info"), QStringLiteral("registers"));
        ASSERT_EQ(form.messages()->count(), 2);
        EXPECT_TRUE(form.messages()->row(1).Text.endsWith(QStringLiteral("Pipe not ready.")));
    }
    // Without the window nothing happens.
    manager->AddMessage(QString(), QString(), QStringLiteral("lost"), 0);
    // The fixture's list comes back after the lost message. It is still empty, so that message was
    // neither kept nor delivered late.
    toolchain::setCompilerMessages(&messages);
    EXPECT_TRUE(messages.rows().isEmpty());
}

TEST_F(PluginServicesTest, InterfacesAreFoundByGuidOnTheirSide)
{
    using namespace plugin;
    // One interface of the manager is the starting point; the loop then checks that another one,
    // the theme services, gives the same answers.
    IInterface *ide = static_cast<IIdeDeviceServices *>(manager.get());
    const char *ideSide[] = {IIdeDocumentServices::IID, IIdeDeviceServices::IID,  IIdeRepositoryServices::IID,
                             IIdeThemeServices::IID,    IIdeReservedServices::IID, IIdeFileServices::IID,
                             IIdeMessageServices::IID,  IIdeDebuggerServices::IID, IIdeProjectServices::IID,
                             IIdePathServices::IID};
    for (const char *guid : ideSide) {
        // The result is an untyped pointer, so the comparison below is by address: a GUID has to
        // give the same one whichever interface is asked.
        void *found = ide->queryInterface(guid);
        ASSERT_NE(found, nullptr) << guid;
        // Each answers for all the others.
        EXPECT_EQ(static_cast<IInterface *>(queryInterface<IIdeThemeServices>(ide))->queryInterface(guid), found);
    }
    // The GUID is written out here, so a change to the constant would be noticed even though the
    // loop above would still pass.
    EXPECT_EQ(ide->queryInterface("{6d01d51b-3990-4c49-8878-e79a2a8a9469}"), queryInterface<IIdeDeviceServices>(ide));
    // The project GUID names the project services here, the plug-in's
    // project interface on a plug-in.
    EXPECT_EQ(ide->queryInterface(IIdePluginProject::IID), queryInterface<IIdeProjectServices>(ide));
    // The plug-in's main interface is not the IDE's to answer. Like an unknown GUID and a null
    // one, it gives null.
    EXPECT_EQ(ide->queryInterface(IIdePlugin::IID), nullptr);
    EXPECT_EQ(ide->queryInterface("{00000000-0000-0000-0000-000000000000}"), nullptr);
    EXPECT_EQ(ide->queryInterface(nullptr), nullptr);

    placeInFolder(QStringLiteral("RecorderPlugin"));
    writeList({R"(Name="R" ID="r" Path="RecorderPlugin.so" Active="1")"});
    manager->LoadPlugins();
    ASSERT_EQ(manager->LoadedPlugins().size(), 1u);
    IVelmoraPlugin *object = manager->LoadedPlugins().front().Object;
    // The same GUID as above, asked on the other side: here it leads to the plug-in's own project
    // interface, so its meaning depends on who is asked.
    EXPECT_NE(object->queryInterface(IIdePluginProject::IID), nullptr);
    EXPECT_EQ(object->queryInterface(IIdePluginProject::IID), queryInterface<IIdePluginProject>(object));
    // The division holds in the other direction too: a plug-in does not answer for the IDE's
    // message services.
    EXPECT_EQ(object->queryInterface(IIdeMessageServices::IID), nullptr);

    // The fixed colours, in slot order.
    IIdeThemeServices *theme = queryInterface<IIdeThemeServices>(ide);
    // The position matters: each getter is compared with the value at the same index below, so a
    // new colour has to be added at the same place in both arrays.
    const int colours[] = {theme->GetFocusedBorderColor(),       theme->GetGradientTopStartColor(),
                           theme->GetGradientTopEndColor(),      theme->GetGradientBottomStartColor(),
                           theme->GetGradientBottomEndColor(),   theme->GetCheckColor(),
                           theme->GetButtonFromColor(),          theme->GetButtonToColor(),
                           theme->GetButtonHotFromColor(),       theme->GetButtonHotToColor(),
                           theme->GetActiveBorderColor(),        theme->GetSelectedItemColor(),
                           theme->GetSelectedTextColor()};
    const int expected[] = {0x60EF58, 0xEFFDEE, 0xB4FAAF, 0x77EE44, 0xCAFBC8, 0x4DEA44, 0xEBF3F7,
                            0xA3F1A3, 0xBCF5BC, 0x67EE60, 0x60EF58, 0xA3F59E, 0x008000};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(colours[i], expected[i]) << i;
}

TEST_F(PluginServicesTest, RepositoryItemsMakeTheirPageAndCategory)
{
    // A local catalogue is made the global one, so it must be taken out again before the function
    // ends, or the global would point to a dead object.
    core::TRepositoryItemList catalogue;
    core::setRepositoryItemList(&catalogue);
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray png;
    // Encodes the picture into memory, since the service takes raw bytes and a length and not a
    // file.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QByteArray garbage("not a picture");

    // The counts are taken first and compared as differences, so entries that a new catalogue may
    // already hold do not matter.
    const size_t before = catalogue.Items.size();
    const size_t pagesBefore = catalogue.Pages.size();
    // The three calls differ in their picture: a real PNG, bytes that are no picture, and none at
    // all. They also name one page and two categories, one of them twice.
    manager->AddRepositoryItem("Wizard", "Plug-ins", "Helpers", "wizard-1", "x", png.constData(), int(png.size()), 0, 0);
    manager->AddRepositoryItem("Other", "Plug-ins", "More", "other", "", garbage.constData(), int(garbage.size()), 0, 0);
    manager->AddRepositoryItem("Third", "Plug-ins", "Helpers", "third", "", nullptr, 0, 0, 0);
    ASSERT_EQ(catalogue.Items.size(), before + 3);
    EXPECT_EQ(catalogue.Pages.size(), pagesBefore + 1);
    const core::TRepositoryPage *page = catalogue.FindPage(QStringLiteral("Plug-ins"));
    ASSERT_NE(page, nullptr);
    // Helpers is named by the first and the third item but appears once, and the categories keep
    // the order in which they first came.
    EXPECT_EQ(page->Categories, (QStringList{"Helpers", "More"}));
    const core::TRepositoryItem &first = *catalogue.Items.at(before);
    EXPECT_EQ(first.Kind, core::TRepositoryItem::kPlugin);
    EXPECT_EQ(first.Name, QStringLiteral("Wizard"));
    EXPECT_EQ(first.Page, QStringLiteral("Plug-ins"));
    EXPECT_EQ(first.Category, QStringLiteral("Helpers"));
    EXPECT_EQ(first.PluginTag, QStringLiteral("wizard-1"));
    // The encoded bytes are kept unchanged, not decoded and encoded again.
    EXPECT_EQ(first.Picture, png);
    // Bytes that are no picture cost the item its picture, not its place in the catalogue.
    EXPECT_TRUE(catalogue.Items.at(before + 1)->Picture.isEmpty());
    // From here no catalogue is registered, which sets up the next case: the manager has to make
    // one itself.
    core::setRepositoryItemList(nullptr);

    // Before the program made its catalogue the manager keeps one.
    manager->AddRepositoryItem("Early", "Plug-ins", "Helpers", "", "", nullptr, 0, 0, 0);
    ASSERT_NE(core::RepositoryItemList(), nullptr);
    EXPECT_EQ(core::RepositoryItemList()->Items.back()->Name, QStringLiteral("Early"));
    // The catalogue made by the manager goes with it, and the global is cleared as well, so nobody
    // is left with a dangling pointer.
    manager.reset();
    EXPECT_EQ(core::RepositoryItemList(), nullptr);
}

// ---- Plug-in documents -------------------------------------------------------

TEST_F(PluginManagerTest, PluginDocumentsHearActivateAndCloseAndSaveWithTheFileManager)
{
    // The viewer for text documents is a plain label here, so a document can be opened without an
    // editor. The registration is global and is taken back at the end of the test.
    RegisterDocumentViewer(dcText, [](TDocument &document, QWidget *parent) -> QWidget * {
        return new QLabel(document.FileName, parent);
    });
    const QString recorder = placeInFolder(QStringLiteral("RecorderPlugin"));
    writeList({R"(Name="R" ID="r" Path="RecorderPlugin.so" Active="1")"});
    manager->LoadPlugins();
    ASSERT_EQ(manager->LoadedPlugins().size(), 1u);
    plugin::IVelmoraPlugin *object = manager->LoadedPlugins().front().Object;
    // The library is already loaded by the manager, so this reaches the same copy and its record.
    // The temporary QLibrary does not unload it when it is destroyed, and the pointer stays
    // usable.
    auto clearCalls = reinterpret_cast<void (*)()>(QLibrary(recorder).resolve("TestPluginClearCalls"));
    ASSERT_NE(clearCalls, nullptr);
    test::writeFile(tree.file("a.txt"), "a\n");
    test::writeFile(tree.file("b.txt"), "b\n");
    {
        // The inner block destroys the document manager before the viewer is unregistered.
        TDocumentManager documents;
        for (const bool fileManager : {true, false}) {
            SCOPED_TRACE(fileManager);
            // Drops the calls from loading the plug-in and from the round before, so the record
            // holds just what this document caused.
            clearCalls();
            // Each round opens its own file, so the second does not meet the document of the
            // first.
            TDocument *document = documents.OpenTextFile(tree.file(fileManager ? "a.txt" : "b.txt"), false);
            ASSERT_NE(document, nullptr);
            document->PluginDocument.Document = plugin::queryInterface<plugin::IIdePluginDocument>(object);
            document->PluginDocument.FileManager = plugin::queryInterface<plugin::IIdePluginFileManager>(object);
            // Both interfaces are set in both rounds, so the mask alone decides. With the
            // plug-in's registered services the file manager is asked to save, before Close is
            // heard; with just the document bit there is no SaveToFile.
            document->PluginDocument.Services = fileManager ? manager->RegisteredPlugins().GetItem(0).RegisteredServices
                                                            : plugin::serviceBit(plugin::stDocument);
            document->Activate();
            EXPECT_EQ(document->Close(), 6);
            EXPECT_EQ(calls(recorder), fileManager ? QStringLiteral("Activate,SaveToFile,Close")
                                                   : QStringLiteral("Activate,Close"));
        }
    }
    // An empty function takes the label viewer out again, so tests that run later in the same
    // process do not get it.
    RegisterDocumentViewer(dcText, {});
}
