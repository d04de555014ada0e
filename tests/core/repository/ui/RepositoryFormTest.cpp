#include "core/repository/RepositoryUtils.h"
#include "core/repository/ui/RepositoryUnit.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace velmora::core;
using velmora::test::TempInstallTree;
using velmora::test::writeFile;

TEST(RepositoryForm, PagesShowCategoriesAsHeadersAndItemsFourToARow)
{
    TempInstallTree tree;
    writeFile(tree.file("User/Templates.xml"), "<T><TEMPLATE_PROJECT/><TEMPLATE_UNIT/></T>");
    TRepositoryItemList catalogue;
    for (int i = 0; i < 5; ++i)
        catalogue.AddTemplate(QStringLiteral("Unit %1").arg(i), QStringLiteral("u%1.tpl").arg(i),
                              TRepositoryItem::kUnitTemplate);
    TRepositoryForm form(&catalogue);
    form.show();
    ASSERT_EQ(form.PageTabs()->count(), 2);
    QTableWidget *grid = form.Grid();
    // Standard page: header, one row of three items.
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 4)->text(), QStringLiteral("H"));
    EXPECT_EQ(form.itemAt(1, 2)->Name, QStringLiteral("Include file"));
    if (const QString shots = qEnvironmentVariable("VELMORA_SHOTS"); !shots.isEmpty())
        form.grab().save(shots + QStringLiteral("/repository-standard.png"));

    // Templates: an empty category keeps its header and one empty row; five
    // items take two rows.
    form.PageTabs()->setCurrentIndex(1);
    ASSERT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Project Templates"));
    EXPECT_EQ(form.itemAt(1, 0), nullptr);
    EXPECT_EQ(grid->item(2, 0)->text(), QStringLiteral("Unit Templates"));
    EXPECT_EQ(form.itemAt(3, 3)->Name, QStringLiteral("Unit 3"));
    EXPECT_EQ(form.itemAt(4, 0)->Name, QStringLiteral("Unit 4"));
    if (const QString shots = qEnvironmentVariable("VELMORA_SHOTS"); !shots.isEmpty())
        form.grab().save(shots + QStringLiteral("/repository-templates.png"));

    // Ok needs a chosen item; a double-click on an item chooses and closes.
    form.OkClick();
    EXPECT_TRUE(form.isVisible());
    emit grid->cellDoubleClicked(4, 0);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.SelectedItem()->TemplateFile, QStringLiteral("u4.tpl"));
}

TEST(TemplateWizard, AsksNameThenFolder)
{
    TTemplateWizardForm wizard;
    wizard.OkClick();
    EXPECT_EQ(wizard.ErrorLabel()->text(), QStringLiteral("Set a Filename for your project"));
    wizard.NameEdit()->setText(QStringLiteral("Leds"));
    wizard.OkClick();
    EXPECT_EQ(wizard.ErrorLabel()->text(), QStringLiteral("Select a directory for your project"));
    wizard.PathEdit()->setText(QStringLiteral("/home/me/Leds"));
    wizard.OkClick();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_EQ(wizard.TemplateFile, QStringLiteral("/home/me/Leds.tpl"));
    EXPECT_EQ(TTemplate::TemplateFileName(wizard.TemplateFile), QStringLiteral("Leds.tpl"));
}
