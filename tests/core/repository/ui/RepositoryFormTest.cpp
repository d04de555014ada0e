/*
 * Drives the repository dialog and the template wizard without a modal loop: handlers are called
 * or signals emitted directly, and result() tells how the form closed. The repository form shows
 * one catalogue page per tab as a grid of header rows and item rows, and itemAt maps a cell back
 * to its catalogue item. Two helpers measure the contrast of a header from rendered pixels, so
 * what counts is the drawn result and not the colours asked for.
 */
#include "core/repository/RepositoryUtils.h"
#include "core/repository/ui/RepositoryUnit.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace velmora::core;
using velmora::test::TempInstallTree;
using velmora::test::writeFile;

namespace {

// The WCAG contrast ratio of two colours.
double contrast(QColor a, QColor b)
{
    auto luminance = [](QColor c) {
        // Undoes the sRGB curve on a channel from 0 to 1: a straight line for dark values, a power
        // above them.
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The 0.05 keeps the divisor above zero: black on white gives 1.05 / 0.05 = 21. Taking max and
    // min makes the order of the two colours irrelevant.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The darkest and the lightest pixel of the header text's cell, as drawn:
// the text and the ground it stands on.
std::pair<QColor, QColor> headerInk(QTableWidget *grid, int row)
{
    const QImage shot = grid->viewport()->grab().toImage();
    // Six pixels off each side keep the cell's borders out of the sample. visualRect and the
    // grabbed image both start at the viewport's corner, so no offset is needed.
    const QRect cell = grid->visualRect(grid->model()->index(row, 0)).adjusted(6, 6, -6, -6);
    // The extremes start out reversed so that the pixels of the cell can replace them.
    QColor darkest = Qt::white, lightest = Qt::black;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= std::min(cell.right(), 200); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.lightness() < darkest.lightness())
                darkest = c;
            if (c.lightness() > lightest.lightness())
                lightest = c;
        }
    return {darkest, lightest};
}

} // namespace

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
    // Items fill columns 0 to 3; column 4 holds the mark "H" of a header row.
    EXPECT_EQ(grid->item(0, 4)->text(), QStringLiteral("H"));
    EXPECT_EQ(form.itemAt(1, 2)->Name, QStringLiteral("Include file"));
    if (const QString shots = qEnvironmentVariable("VELMORA_SHOTS"); !shots.isEmpty())
        form.grab().save(shots + QStringLiteral("/repository-standard.png"));

    // Templates: an empty category keeps its header and one empty row; five
    // items take two rows.
    form.PageTabs()->setCurrentIndex(1);
    // A header and an empty row for the projects, then a header and two rows for five units: 1 + 1
    // + 1 + 2 = 5.
    ASSERT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("Project Templates"));
    EXPECT_EQ(form.itemAt(1, 0), nullptr);
    EXPECT_EQ(grid->item(2, 0)->text(), QStringLiteral("Unit Templates"));
    // The unit rows start at row 3, so (3, 3) is the fourth unit and (4, 0) the fifth.
    EXPECT_EQ(form.itemAt(3, 3)->Name, QStringLiteral("Unit 3"));
    EXPECT_EQ(form.itemAt(4, 0)->Name, QStringLiteral("Unit 4"));
    if (const QString shots = qEnvironmentVariable("VELMORA_SHOTS"); !shots.isEmpty())
        form.grab().save(shots + QStringLiteral("/repository-templates.png"));

    // The headers read at 4.5:1 at least against the grid.
    for (int page : {0, 1}) {
        form.PageTabs()->setCurrentIndex(page);
        const auto [ink, ground] = headerInk(grid, 0);
        EXPECT_GE(contrast(ink, ground), 4.5) << grid->item(0, 0)->text().toStdString() << " "
                                              << ink.name().toStdString() << " on " << ground.name().toStdString();
    }

    // Ok needs a chosen item; a double-click on an item chooses and closes.
    form.OkClick();
    EXPECT_TRUE(form.isVisible());
    // The contrast loop ended on page 1, so row 4, column 0 is Unit 4 here. With page 0 showing,
    // the grid would have two rows.
    emit grid->cellDoubleClicked(4, 0);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.SelectedItem()->TemplateFile, QStringLiteral("u4.tpl"));
}

TEST(TemplateWizard, AsksNameThenFolder)
{
    TTemplateWizardForm wizard;
    // Ok reports one missing field at a time, the name before the folder, and accepts once both
    // are set.
    wizard.OkClick();
    EXPECT_EQ(wizard.ErrorLabel()->text(), QStringLiteral("Set a Filename for your project"));
    wizard.NameEdit()->setText(QStringLiteral("Leds"));
    wizard.OkClick();
    EXPECT_EQ(wizard.ErrorLabel()->text(), QStringLiteral("Select a directory for your project"));
    wizard.PathEdit()->setText(QStringLiteral("/home/me/Leds"));
    wizard.OkClick();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    // The result is the path text with .tpl added, which is a file beside the folder Leds and not
    // inside it.
    EXPECT_EQ(wizard.TemplateFile, QStringLiteral("/home/me/Leds.tpl"));
    EXPECT_EQ(TTemplate::TemplateFileName(wizard.TemplateFile), QStringLiteral("Leds.tpl"));
}
