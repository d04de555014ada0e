// The new-project wizard through its controls: the device list from a small
// list text, page moves, the checks in their order, the name and crystal
// checks, and the one-line input dialog.

#include "core/base/Prompter.h"
#include "core/project/ui/IDEInputDialogUnit.h"
#include "core/project/ui/ProjectWizardUnit.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::core;

namespace {

// Acme has two families (a device of the second has no section of its
// own); Empty has none; Quoted lists a family whose name holds a comma.
const char kList[] = "[VENDORS]\r\nValue=Acme,Empty,Quoted\r\n\r\n"
                     "[VENDORSFAMILIES]\r\nAcme=F1,F2\r\nQuoted=\"Q, one\"\r\n\r\n"
                     "[FAMILIES]\r\nF1=D1,D2\r\nF2=D3\r\nQ, one=Q1\r\n\r\n"
                     "[D1]\r\nFlash=64 KB\r\nRam=8 KB\r\n\r\n[D2]\r\nFlash=512 KB\r\nRam=64 KB\r\n";

// The list reader and folder browser are hooks set through free functions, outside any form, so
// each test installs its own and TearDown removes them. The prompter member lives as long as the
// test and records whatever is asked.
class ProjectWizardTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    RecordingPrompter prompter;

    void SetUp() override
    {
        // Has to come before a form is constructed, because the form already has its vendor tabs
        // when the constructor returns.
        setWizardListReader([] { return std::optional<QString>(QString::fromLatin1(kList)); });
    }
    void TearDown() override
    {
        setWizardListReader(nullptr);
        // The browser hook may hold a reference to a local variable of the finished test, so it
        // must not stay installed.
        setWizardFolderBrowser(nullptr);
    }

    // Gives each row as its key, a bar and the text of column 0. Family headers have the key H and
    // device rows the device name, so one comparison covers order, kind and text.
    static QStringList rows(const TProjectWizardForm &w)
    {
        QStringList out;
        for (int r = 0; r < w.DeviceGrid()->rowCount(); ++r)
            out << w.RowKey(r) + QLatin1Char('|') + w.DeviceGrid()->item(r, 0)->text();
        return out;
    }
    static void clickRow(TProjectWizardForm &w, int row, bool twice = false)
    {
        // visualItemRect gives viewport coordinates, so the mouse events go to the viewport and
        // not to the grid itself.
        QTableWidget *grid = w.DeviceGrid();
        const QPoint at = grid->visualItemRect(grid->item(row, 0)).center();
        // A double-click comes as a press and release, then the double-click.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        if (twice)
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    }
    // Gets to a page by real button clicks, so the wizard's own page-change code runs on every
    // page in between. The target must be from 0 to 4, and asking for the current page clicks
    // nothing.
    static void goTo(TProjectWizardForm &w, int page)
    {
        while (w.PageIndex() < page)
            QTest::mouseClick(w.NextButton(), Qt::LeftButton);
        while (w.PageIndex() > page)
            QTest::mouseClick(w.PrevButton(), Qt::LeftButton);
    }
};

} // namespace

TEST_F(ProjectWizardTest, DeviceGridListsTheVendorsFamiliesAndDevices)
{
    TProjectWizardForm w;
    ASSERT_EQ(w.DevicesPager()->count(), 3);
    EXPECT_EQ(w.DevicesPager()->tabText(0), QStringLiteral("Acme"));
    // D3 has no section in the list text, yet keeps its row with both sizes blank.
    EXPECT_EQ(rows(w), (QStringList{"H|F1 Family", "D1|D1  -  Flash: 64 KB   Ram: 8 KB",
                                    "D2|D2  -  Flash: 512 KB   Ram: 64 KB", "H|F2 Family", "D3|D3  -  Flash:    Ram: "}));
    // The first device is chosen without a click; row 0 is a header, so the choice is D1 in row 1.
    EXPECT_EQ(w.SelectedDevice(), QStringLiteral("D1"));
    EXPECT_EQ(w.DeviceGrid()->columnWidth(1), 10);
    EXPECT_TRUE(w.DeviceGrid()->isColumnHidden(2));

    w.show();
    // The clicks below are aimed by the grid's geometry, which needs a window that is really on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    goTo(w, 2);
    EXPECT_EQ(w.SubCaptionLabel()->text(), QStringLiteral("Select the device you want to use."));
    // Rows count headers too: 0 is F1, 1 is D1, 2 is D2, 3 is F2 and 4 is D3.
    clickRow(w, 2);
    EXPECT_EQ(w.SelectedDevice(), QStringLiteral("D2"));
    // A family header selects nothing.
    clickRow(w, 3);
    EXPECT_EQ(w.SelectedDevice(), QStringLiteral("D2"));
    // Another vendor resets the choice to its first device, or to none.
    w.DevicesPager()->setCurrentIndex(1);
    // Empty is named as a vendor but has no families entry, which gives an empty grid and an empty
    // choice.
    EXPECT_TRUE(rows(w).isEmpty());
    EXPECT_EQ(w.SelectedDevice(), QString());
    w.DevicesPager()->setCurrentIndex(2);
    // The quotes keep the comma inside the name, so this is one family called "Q, one" and not
    // two.
    EXPECT_EQ(rows(w), (QStringList{"H|Q, one Family", "Q1|Q1  -  Flash:    Ram: "}));
    EXPECT_EQ(w.SelectedDevice(), QStringLiteral("Q1"));
    w.DevicesPager()->setCurrentIndex(0);
    EXPECT_EQ(w.SelectedDevice(), QStringLiteral("D1"));
    // Re-entering the page shows the chosen device's row.
    clickRow(w, 4);
    // D3 in row 4 was just chosen; leaving the page and coming back must not fall back to the
    // first device.
    goTo(w, 1);
    goTo(w, 2);
    EXPECT_EQ(w.DeviceGrid()->currentRow(), 4);
    // A double-click chooses and moves on.
    clickRow(w, 1, true);
    EXPECT_EQ(w.SelectedDevice(), QStringLiteral("D1"));
    EXPECT_EQ(w.PageIndex(), 3);
    // Without the resource library there is nothing to choose.
    setWizardListReader([] { return std::optional<QString>(); });
    // The replaced reader affects only forms built from now on, hence a second wizard.
    TProjectWizardForm none;
    EXPECT_EQ(none.DevicesPager()->count(), 0);
    EXPECT_EQ(none.DeviceGrid()->rowCount(), 0);
}

// Walks through all five pages with no field filled in, so moving forward must not depend on valid
// input; only the last page holds the user back.
TEST_F(ProjectWizardTest, PagesMoveByNextAndBack)
{
    TProjectWizardForm w;
    w.show();
    const char *const captions[] = {
        "This Wizard helps you to create a new project, select a device...",
        "Select a folder where your project will be saved.",
        "Select the device you want to use.",
        "Select the main crystal connected to your device.",
        "Click on \"Finish\" button if the project has been successfully configured",
    };
    EXPECT_EQ(w.PageIndex(), 0);
    EXPECT_FALSE(w.PrevButton()->isEnabled());
    // Page 0 is checked as it opens, and each later page is reached by a single Next click.
    for (int page = 0; page < 5; ++page) {
        goTo(w, page);
        EXPECT_EQ(w.Pages()->currentIndex(), page);
        EXPECT_EQ(w.SubCaptionLabel()->text(), QString::fromUtf8(captions[page]));
        EXPECT_EQ(w.PrevButton()->isEnabled(), page > 0);
        EXPECT_EQ(w.NextButton()->text(), page == 4 ? QStringLiteral("Finish") : QStringLiteral("Next"));
    }
    // Nothing is filled in: Finish stays off; back to the crystal page it
    // is an enabled Next again.
    EXPECT_FALSE(w.NextButton()->isEnabled());
    // Going back has to undo both the Finish caption and its disabled state, as one button serves
    // as Next and Finish.
    goTo(w, 3);
    EXPECT_TRUE(w.NextButton()->isEnabled());
    EXPECT_FALSE(w.NextIsFinish());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.XTalBox()->count(), TProjectWizardForm::CrystalList.size());
    // The box offers the crystal list but preselects nothing, so the user has to choose or type
    // one.
    EXPECT_EQ(w.XTalBox()->currentText(), QString());
}

// Fills in a new wizard for each case, moves to the last page and compares the message, button,
// picture and caption there.
TEST_F(ProjectWizardTest, ConfirmationPageRunsTheChecksInOrder)
{
    const QString folder = dir.path();
    // With .kvproj added, the project name Taken leads to this existing file.
    test::writeFile(dir.filePath(QStringLiteral("Taken.kvproj")), "x");
    const QString notThere = dir.filePath(QStringLiteral("no/such/folder"));
    const QString twoLines = QStringLiteral(
        "Project filename is not valid or directory does not exists.\nPlease verify your path.");
    // The checks run as name, folder, device, crystal, and a later failure replaces the message of
    // an earlier one. With everything missing the crystal text shows; with a crystal of 8000000
    // and the rest missing, the device text shows. A name holding path parts wins over a missing
    // folder, as the ".." case proves.
    const struct {
        const char *name;
        QString path;
        int vendor; // 1 leaves no device
        const char *crystal;
        QString message; // the last failing check's, "" when all pass
    } cases[] = {
        {"Blink", folder, 0, "12000000", ""},
        {"Blink.pas", folder, 0, "1", ""},
        {"Blink", folder, 0, "50000000", ""},
        {"", folder, 0, "12000000", "Set a Filename for your project"},
        {"Blink", "", 0, "12000000", "Select a directory for your project"},
        {"Blink", folder, 1, "12000000", "Set a Device Target please !"},
        {"Blink", folder, 0, "", "Select a crystal please"},
        {"", "", 1, "", "Select a crystal please"},
        {"", "", 1, "8000000", "Set a Device Target please !"},
        {"Taken", folder, 0, "12000000", "Project already exists! Please Change the name of your project"},
        {"Blink", notThere, 0, "12000000", twoLines},
        // The name is only a name.
        {"../Blink", folder, 0, "12000000", TProjectWizardForm::ProjectNameHasPathText},
        {"sub/Blink", folder, 0, "12000000", TProjectWizardForm::ProjectNameHasPathText},
        {"sub\\Blink", folder, 0, "12000000", TProjectWizardForm::ProjectNameHasPathText},
        {"\\", folder, 0, "12000000", TProjectWizardForm::ProjectNameHasPathText},
        {"..", notThere, 0, "12000000", TProjectWizardForm::ProjectNameHasPathText},
        // A whole number of hertz from 1 to 50000000.
        {"Blink", folder, 0, "0", TProjectWizardForm::CrystalRangeText},
        {"Blink", folder, 0, "50000001", TProjectWizardForm::CrystalRangeText},
        {"Blink", folder, 0, "12.5", TProjectWizardForm::CrystalRangeText},
        {"Blink", folder, 0, "-8", TProjectWizardForm::CrystalRangeText},
        {"Blink", folder, 0, " 8000000", TProjectWizardForm::CrystalRangeText},
        {"Blink", folder, 0, "99999999999999999999", TProjectWizardForm::CrystalRangeText},
    };
    for (const auto &c : cases) {
        // A new form per case keeps the device, texts and result of the case before from leaking
        // in.
        TProjectWizardForm w;
        w.show();
        w.ProjectNameEdit()->setText(QString::fromUtf8(c.name));
        w.ProjectPathEdit()->setText(c.path);
        // Tab 0 leaves D1 chosen by default, while tab 1 is the vendor with no devices.
        w.DevicesPager()->setCurrentIndex(c.vendor);
        // Sets the text as if typed, so values outside the offered list reach the check as well.
        w.XTalBox()->setEditText(QLatin1String(c.crystal));
        goTo(w, 4);
        const bool ok = c.message.isEmpty();
        EXPECT_EQ(w.ErrorLabel()->text(), c.message) << c.name << " / " << c.crystal;
        EXPECT_EQ(w.NextButton()->isEnabled(), ok) << c.name;
        EXPECT_EQ(w.SuccessPicture(), ok ? 2 : 3) << c.name;
        EXPECT_EQ(w.SuccessLabel()->text(), ok ? QStringLiteral("Your project has been successfully configured !")
                                               : QStringLiteral("Your project has not been configured !"));
        if (ok) {
            // The folder gets a closing slash, so the file name can be appended directly.
            EXPECT_EQ(w.ProjectDir(), folder + QLatin1Char('/'));
            // Holds for "Blink.pas" too: the typed extension is replaced, not kept in front of
            // .kvproj.
            EXPECT_EQ(w.ProjectFileName(), QStringLiteral("Blink.kvproj"));
            QTest::mouseClick(w.NextButton(), Qt::LeftButton);
            EXPECT_EQ(w.result(), QDialog::Accepted);
        }
    }
    // The folder test leaves nothing behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"Taken.kvproj"});
    // Failed checks speak through the label on the page; none of them opens a message.
    EXPECT_TRUE(prompter.questions().isEmpty());
}

TEST_F(ProjectWizardTest, FolderButtonReplacesThePath)
{
    QString asked;
    // Takes the place of the folder dialog and notes the caption and start folder it was given. It
    // captures a local by reference, which is fine only because TearDown removes the hook.
    setWizardFolderBrowser([&asked](QWidget *, const QString &caption, const QString &start) {
        asked = caption + QLatin1Char('|') + start;
        return QStringLiteral("/chosen");
    });
    TProjectWizardForm w;
    w.ProjectPathEdit()->setText(QStringLiteral("/start"));
    w.BrowseButton()->click();
    // Browsing starts from the path already in the edit.
    EXPECT_EQ(asked, QStringLiteral("Please Select a folder|/start"));
    EXPECT_EQ(w.ProjectPathEdit()->text(), QStringLiteral("/chosen"));
}

// Three dialogs in turn cover refusing an empty text, cancelling, and Enter on the Ok button. The
// prompter is declared outside the blocks, so it outlives each dialog.
TEST(IDEInputDialog, OkAndEnterNeedATextAndCancelKeepsTheText)
{
    RecordingPrompter prompter;
    {
        TIDEInputDialogForm d;
        // Set before the dialog is prepared and shown, so that the edit opens with it.
        d.InputText = QStringLiteral("start");
        d.Prepare(QStringLiteral("Add Web Link"), QStringLiteral("Add an address to a web site..."), 4);
        d.show();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Add Web Link"));
        EXPECT_EQ(d.HeaderLabel()->text(), QStringLiteral("Add an address to a web site..."));
        EXPECT_EQ(d.InputEdit()->text(), QStringLiteral("start"));
        d.InputEdit()->clear();
        QTest::mouseClick(d.ValidButton(), Qt::LeftButton);
        EXPECT_EQ(prompter.texts(), QStringList{"Enter a name please."});
        // A refused Ok leaves the dialog open for another try.
        EXPECT_TRUE(d.isVisible());
        // Enter is the Ok button: with an empty edit it says so too.
        prompter.clear();
        QTest::keyClick(d.InputEdit(), Qt::Key_Return);
        EXPECT_EQ(prompter.texts(), QStringList{"Enter a name please."});
        EXPECT_TRUE(d.isVisible());
        // The same dialog, refused twice, must still accept once a text is there.
        QTest::keyClicks(d.InputEdit(), QStringLiteral("http://a"));
        QTest::keyClick(d.InputEdit(), Qt::Key_Return);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // InputText is both input and output: it brought in "start" and now holds what was typed.
        EXPECT_EQ(d.InputText, QStringLiteral("http://a"));
    }
    {
        TIDEInputDialogForm d;
        d.show();
        QTest::keyClicks(d.InputEdit(), QStringLiteral("typed"));
        QTest::mouseClick(d.CancelButton(), Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Rejected);
        // Cancel hands back the typed text as well, so a caller has to look at result() and not at
        // InputText to tell the two apart.
        EXPECT_EQ(d.InputText, QStringLiteral("typed"));
    }
    {
        TIDEInputDialogForm d;
        d.show();
        QTest::keyClicks(d.InputEdit(), QStringLiteral("Docs"));
        // Enter on the Ok button closes with Ok too.
        QTest::keyClick(d.ValidButton(), Qt::Key_Enter);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.InputText, QStringLiteral("Docs"));
    }
}
