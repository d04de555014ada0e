/*
 * Drives the clean and backup windows as a user would, through ticks, clicks and button handlers,
 * and compares what they show with what is then on disk. Questions and messages go to a recording
 * prompter that gives queued answers, so an answer has to be queued before the action that asks.
 * The backup tests also replace the global settings with a local object and put the earlier
 * pointer back at the end. Their file and options dialogs are replaced by callbacks set on the
 * form.
 */
#include "core/settings/ApplicationSettings.h"
#include "core/backup/BackupUtils.h"
#include "core/base/Prompter.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/backup/ui/BackupProjectUnit.h"
#include "core/backup/ui/CleanProjectUnit.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace velmora::core;
using velmora::test::readFile;
using velmora::test::writeFile;

namespace {

// Saves a picture of the widget only when VELMORA_SHOTS names a folder; otherwise it does nothing,
// and no test result depends on it.
void shot(QWidget &w, const char *name)
{
    if (const QString dir = qEnvironmentVariable("VELMORA_SHOTS"); !dir.isEmpty())
        w.grab().save(dir + QLatin1Char('/') + QLatin1String(name));
}

// Finds a row by its exact path in the first column, with forward slashes and relative to the
// project folder. The match respects case, and a path without a row gives null.
QTreeWidgetItem *entry(QTreeWidget *list, const QString &path)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == path)
            return list->topLevelItem(i);
    return nullptr;
}

} // namespace

TEST(CleanProjectWindow, PreselectsAsksForProjectFilesAndDeletesTheChecked)
{
    QTemporaryDir dir;
    const QString p = dir.path() + QStringLiteral("/P");
    writeFile(p + QStringLiteral("/Blink.kvproj"), "x");
    writeFile(p + QStringLiteral("/Main.pas"), "unit");
    // The large object file makes the grouping of digits visible in both the row and the total.
    writeFile(p + QStringLiteral("/out/Main.o"), QByteArray(1234567, 'o'));
    writeFile(p + QStringLiteral("/out/Thumbs.db"), "t");
    writeFile(p + QStringLiteral("/notes.txt"), "n");
    writeFile(p + QStringLiteral("/lib/Listed.ppu"), "l");
    writeFile(dir.path() + QStringLiteral("/Outside/keep.o"), "k");
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/Outside"), p + QStringLiteral("/outside")));
    TIDEProject project;
    project.SetFileName(p + QStringLiteral("/Blink.kvproj"));
    TProjectSection section;
    section.Name = QStringLiteral("Units");
    TProjectSectionEntry listed;
    listed.FileName = p + QStringLiteral("/lib/Listed.ppu");
    section.Entries << listed;
    project.SetSections({section});

    // The form is not handed the prompter, yet its questions arrive there, so the prompter is
    // created first and outlives the form.
    RecordingPrompter prompter;
    TCleanProjectForm form(&project);
    form.show();
    QTreeWidget *list = form.FileList();
    ASSERT_EQ(list->topLevelItemCount(), 7);
    // The link counts as a file but adds no bytes: 1 + 4 + 1234567 + 1 + 1 + 1 is 1234575.
    EXPECT_EQ(form.CountLabel()->text(), QStringLiteral("7 Files : 1 234 575 Octets"));
    EXPECT_EQ(entry(list, "out/Main.o")->text(1), QStringLiteral("1 234 567 bytes"));
    EXPECT_EQ(entry(list, "out/Main.o")->checkState(0), Qt::Checked);
    EXPECT_EQ(entry(list, "out/Thumbs.db")->checkState(0), Qt::Checked);
    EXPECT_EQ(entry(list, "notes.txt")->checkState(0), Qt::Unchecked);
    // Every entry has its check box; the listed build file starts unchecked,
    // lined up with the others.
    QTreeWidgetItem *listedItem = entry(list, "lib/Listed.ppu");
    // Listed.ppu has a build extension, so only its place in the project's section keeps it
    // unticked.
    ASSERT_NE(listedItem, nullptr);
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        EXPECT_TRUE(list->topLevelItem(i)->flags() & Qt::ItemIsUserCheckable) << list->topLevelItem(i)->text(0).toStdString();
    EXPECT_EQ(listedItem->checkState(0), Qt::Unchecked);
    shot(form, "cleaner.png");
    // Ticked with the mouse it asks first, as a file of the project; No
    // leaves it unticked.
    const auto clickBox = [list](QTreeWidgetItem *item) {
        // The row must be scrolled into view first, or its rectangle could lie outside the part
        // that takes the click.
        list->scrollToItem(item);
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = list->visualItemRect(item);
        // The style places a check box only for an option that says it has one; without this flag
        // the rectangle would not be that of the box.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        // The rectangle is in viewport coordinates, and the viewport is the widget that receives
        // the mouse in an item view.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    };
    prompter.queue(PromptAnswer::No);
    clickBox(listedItem);
    EXPECT_EQ(listedItem->checkState(0), Qt::Unchecked);
    ASSERT_FALSE(prompter.texts().isEmpty());
    // A file listed in a section gets its own wording, different from the one for files that
    // merely look important by their names.
    EXPECT_EQ(prompter.texts().last(), "This file belongs to the project.\nAre you sure you want to delete this file ?");
    prompter.queue(PromptAnswer::Yes);
    clickBox(listedItem);
    EXPECT_EQ(listedItem->checkState(0), Qt::Checked);
    // Taking a tick away asks nothing, so no answer is queued for this click.
    clickBox(listedItem);
    EXPECT_EQ(listedItem->checkState(0), Qt::Unchecked);

    // Checking a project file asks; No unchecks it, Yes keeps it.
    prompter.queue(PromptAnswer::No);
    // Setting the state from code raises the same question as the mouse does, and the No is
    // applied before the call returns.
    entry(list, "Main.pas")->setCheckState(0, Qt::Checked);
    EXPECT_EQ(entry(list, "Main.pas")->checkState(0), Qt::Unchecked);
    EXPECT_TRUE(prompter.texts().last().startsWith(QLatin1String("This file seems to be important.")));
    entry(list, "notes.txt")->setCheckState(0, Qt::Checked);
    entry(list, "outside")->setCheckState(0, Qt::Checked);
    // The three are No and Yes for Listed.ppu and No for Main.pas. Unticking, the text file and
    // the link added none.
    EXPECT_EQ(prompter.questions().size(), 3);

    // This answer is for the window's own confirmation before it deletes.
    prompter.queue(PromptAnswer::Yes);
    form.CleanClick();
    QStringList left;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        left << list->topLevelItem(i)->text(0);
    // The list is up to date after the run: the two build files, notes.txt and the link are gone,
    // and what was refused or unticked remains.
    EXPECT_EQ(left, (QStringList{"Blink.kvproj", "Main.pas", "lib/Listed.ppu"}));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/Outside/keep.o")));
    // The remaining sizes are 1, 4 and 1.
    EXPECT_EQ(form.CountLabel()->text(), QStringLiteral("3 Files : 6 Octets"));
}

TEST(CleanProjectWindow, AHandWrittenAssemblerFileIsNeitherCheckedNorDeleted)
{
    QTemporaryDir dir;
    const QString p = dir.path() + QStringLiteral("/P");
    // blink.s has both a unit of its name, Blink.tps, and an object beside it. startup.s and x.log
    // have neither.
    for (const char *f : {"Blink.kvproj", "Blink.tps", "blink.o", "blink.s", "startup.s", "sub/deep/x.log"})
        writeFile(p + QLatin1Char('/') + QLatin1String(f), "x");
    TIDEProject project;
    project.SetFileName(p + QStringLiteral("/Blink.kvproj"));
    RecordingPrompter prompter;
    TCleanProjectForm form(&project);
    QTreeWidget *list = form.FileList();
    EXPECT_EQ(entry(list, "blink.s")->checkState(0), Qt::Checked);
    EXPECT_EQ(entry(list, "startup.s")->checkState(0), Qt::Unchecked);
    EXPECT_EQ(entry(list, "sub/deep/x.log")->checkState(0), Qt::Unchecked);

    // Checking one asks as a project file does; No leaves it unchecked.
    prompter.queue(PromptAnswer::No);
    entry(list, "startup.s")->setCheckState(0, Qt::Checked);
    EXPECT_EQ(entry(list, "startup.s")->checkState(0), Qt::Unchecked);
    // Comparing the whole list also shows that opening the window asked nothing.
    EXPECT_EQ(prompter.texts(),
              QStringList{"This file seems to be important.\nAre you sure you want to delete this file ?"});

    prompter.queue(PromptAnswer::Yes);
    form.CleanClick();
    QStringList left;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        left << list->topLevelItem(i)->text(0);
    // Only blink.o and blink.s were ticked, so nothing else may go.
    EXPECT_EQ(left, (QStringList{"Blink.kvproj", "Blink.tps", "startup.s", "sub/deep/x.log"}));
}

TEST(CleanProjectWindow, AnEmptyFolderDisablesClean)
{
    QTemporaryDir dir;
    TIDEProject project;
    project.SetFileName(dir.path() + QStringLiteral("/Empty/None.kvproj"));
    // The folder exists but the project file does not, which leaves nothing to list.
    QDir().mkpath(dir.path() + QStringLiteral("/Empty"));
    TCleanProjectForm form(&project);
    EXPECT_EQ(form.CountLabel()->text(), QStringLiteral("0 Files : 0 Octets"));
    EXPECT_FALSE(form.CleanButton()->isEnabled());
}

TEST(BackupProjectWindow, ListOptionsAndARunWriteTheListFileAtOnce)
{
    QTemporaryDir dir;
    const QString p = dir.path() + QStringLiteral("/Blink");
    writeFile(p + QStringLiteral("/Blink.kvproj"), "<project/>");
    writeFile(p + QStringLiteral("/Blink.cfg"), "cfg");
    writeFile(p + QStringLiteral("/Blink.tps"), "program Blink;");
    writeFile(p + QStringLiteral("/Blink.sysinit"), "init");
    writeFile(p + QStringLiteral("/src/Leds.pas"), "unit Leds;");
    TIDEProject project;
    project.SetFileName(p + QStringLiteral("/Blink.kvproj"));
    // The form works on the global settings, so a local object stands in for them and the options
    // can be checked in it afterwards.
    TSettings settings;
    TSettings *previous = IDESettings();
    setIDESettings(&settings);
    RecordingPrompter prompter;

    const QString bkp = p + QStringLiteral("/Blink.bkp");
    {
        TBackupProjectForm form(&project);
        // Opening the window is enough to create the list file, filled with the default files.
        ASSERT_TRUE(QFileInfo::exists(bkp));
        EXPECT_EQ(form.Files(), TBackupList::defaultFor(project.FileName()).Files);

        // Added twice, listed once; a missing file is red.
        form.AskFilesToAdd = [&] {
            return QStringList{p + QStringLiteral("/src/Leds.pas"), p + QStringLiteral("/src/Leds.pas"),
                               p + QStringLiteral("/gone.pas")};
        };
        form.AddFileClick();
        // The default list has five files; Leds.pas and gone.pas make seven, the repeated Leds.pas
        // being dropped.
        EXPECT_EQ(form.Files().size(), 7);
        EXPECT_EQ(form.FileList()->item(6)->foreground().color(), QColor(Qt::red));
        TBackupList onDisk;
        onDisk.load(bkp);
        // The file is read while the form is still open, so adding must have saved the list
        // without waiting for the window to close.
        EXPECT_EQ(onDisk.Files, form.Files());

        // Missing file: refused, nothing written.
        form.CreateBackupClick();
        // ForceBackup is not set here; with it, as in the next test, a missing file does not lead
        // to this refusal.
        EXPECT_EQ(prompter.texts().last(),
                  QStringLiteral("File no longer exists or has been moved. Unable to create Backup."));
        // Row 6 is gone.pas, the last one added. Once it is removed the later run can go through.
        form.FileList()->item(6)->setSelected(true);
        form.DeleteFileClick();
        EXPECT_EQ(form.Files().size(), 6);

        // The options: template mode, folders kept, counter restarted at 7.
        form.RunOptions = [&](TBackupOptionsForm &o) {
            // The options start in the mode that asks for a name, where the path cannot be edited;
            // choosing the template mode unlocks it.
            EXPECT_TRUE(o.PromptRadio()->isChecked());
            EXPECT_FALSE(o.PathEdit()->isEnabled());
            o.MacroRadio()->setChecked(true);
            EXPECT_TRUE(o.PathEdit()->isEnabled());
            o.PathEdit()->setText(QStringLiteral("%PROJECTDIR%/Backup"));
            o.MacroList()->setCurrentRow(0);
            o.MacroListDoubleClick(); // the path edit until the name edit had the focus
            // The macro goes in at the cursor, which setText left at the end, so it follows the
            // existing text.
            EXPECT_EQ(o.PathEdit()->text(), QStringLiteral("%PROJECTDIR%/Backup%PROJECTDIR%"));
            // Puts back the path without the extra macro, since this is the one the run will use.
            o.PathEdit()->setText(QStringLiteral("%PROJECTDIR%/Backup"));
            o.FileNameEdit()->setText(QStringLiteral("%PROJECTNAME%_%INCREMENT%"));
            o.IncludeDirectories()->setChecked(true);
            o.IncrementSpin()->setValue(7);
            shot(o, "backup-options.png");
            return true;
        };
        form.OptionsClick();
        // Returning true from the callback accepts the dialog, and the template mode is stored as
        // 1.
        EXPECT_EQ(settings.FileNameType, 1);
        EXPECT_TRUE(settings.UseDirectoryName);
        EXPECT_EQ(form.Increment(), 7);

        form.show();
        bool shotTaken = false;
        // Called while the backup is under way, which is the only moment Running can be seen as
        // true. The flag limits the picture to the first call.
        form.OnProgressShown = [&](const QString &) {
            if (!shotTaken) {
                shotTaken = true;
                EXPECT_TRUE(form.Running());
                shot(form, "backup-running.png");
            }
        };
        form.CreateBackupClick();
        EXPECT_EQ(form.StatusText()->text(), QStringLiteral("  Done !"));
        EXPECT_EQ(form.ProgressBar()->value(), form.ProgressBar()->maximum());
        // The archive took number 7, and a successful run leaves the next number ready.
        EXPECT_EQ(form.Increment(), 8);
    }
    TBackupList onDisk;
    onDisk.load(bkp);
    EXPECT_EQ(onDisk.Increment, 8);
    QProcess unzip;
    // With -Z1 unzip prints only the entry names, one to a line. Blink_7 comes from the template
    // with the counter value before it moved on.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), p + QStringLiteral("/Backup/Blink_7.zip")});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(unzip.exitCode(), 0);
    QStringList names = QString::fromUtf8(unzip.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The order inside the archive is not part of the test.
    names.sort();
    // Names are relative to the project folder, and src/ is kept because folders were to be
    // included.
    EXPECT_EQ(names, (QStringList{"Blink.bkp", "Blink.cfg", "Blink.kvproj", "Blink.sysinit", "Blink.tps",
                                  "src/Leds.pas"}));
    // Must come before the local settings object goes out of scope, or the global pointer would
    // refer to a dead object.
    setIDESettings(previous);
}

TEST(BackupProjectWindow, AForcedBackupOfOnlyMissingFilesSaysNothingWasSaved)
{
    QTemporaryDir dir;
    const QString p = dir.path() + QStringLiteral("/Blink");
    writeFile(p + QStringLiteral("/Blink.kvproj"), "<project/>");
    TIDEProject project;
    project.SetFileName(p + QStringLiteral("/Blink.kvproj"));
    TBackupList list;
    list.Files = QStringList{p + QStringLiteral("/gone.tps"), p + QStringLiteral("/gone.cfg")};
    // save returns an empty text on success. The list has to be on disk before the form opens, as
    // the form would otherwise start from the default files.
    ASSERT_EQ(list.save(BackupListFileName(project.FileName())), QString());
    TSettings settings;
    settings.ForceBackup = true;
    settings.FileNameType = 1;
    settings.BackupPath = QStringLiteral("%PROJECTDIR%/Backup");
    // Without a counter in the template each run aims at the same Blink.zip, which the second half
    // needs.
    settings.BackupFileName = QStringLiteral("%PROJECTNAME%");
    TSettings *previous = IDESettings();
    setIDESettings(&settings);
    RecordingPrompter prompter;
    {
        TBackupProjectForm form(&project);
        form.show();
        form.CreateBackupClick();
        // The whole list is compared, so neither a question nor a message about the single missing
        // files may appear.
        EXPECT_EQ(prompter.texts(), QStringList{BackupNothingSavedText});
        EXPECT_EQ(form.StatusText()->text(), QStringLiteral("  Nothing saved !"));
    }
    EXPECT_FALSE(QFileInfo::exists(p + QStringLiteral("/Backup/Blink.zip")));
    // With an archive of an earlier run there: the same, and no question
    // about replacing an archive that nothing would replace.
    writeFile(p + QStringLiteral("/Backup/Blink.zip"), "earlier");
    // Drops the message of the first run, so that the next comparison covers the second run alone.
    prompter.clear();
    {
        TBackupProjectForm form(&project);
        form.show();
        // Looked up by its caption and clicked with the mouse, so the connection from button to
        // handler is tested too.
        QPushButton *create = nullptr;
        for (QPushButton *b : form.findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Create your backup !"))
                create = b;
        ASSERT_NE(create, nullptr);
        QTest::mouseClick(create, Qt::LeftButton);
        EXPECT_EQ(prompter.texts(), QStringList{BackupNothingSavedText});
        EXPECT_EQ(form.StatusText()->text(), QStringLiteral("  Nothing saved !"));
    }
    // The earlier archive must keep its bytes, not just its name.
    EXPECT_EQ(velmora::test::readFile(p + QStringLiteral("/Backup/Blink.zip")), QByteArray("earlier"));
    setIDESettings(previous);
}
