/*
 * Works the project options form through its own controls, against a project held in memory, and
 * checks the numbers, paths and questions that result. Each test fills a project with the same
 * values, copies it into the form with LoadFrom and then steps, clicks or types. Two of the tests
 * go on to write the form back with ApplyProjectOptions, whose last argument limits the write to
 * the version. Questions are answered from RecordingPrompter's queue, so an answer has to be
 * queued before the action that asks.
 */
#include "core/base/Prompter.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/project/ui/ProjectOptionsUnit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::core;

namespace {

struct Version {
    int major, minor, release, build;
};

// Reads the spin boxes and not the project, whose version parts are strings.
Version versionOf(const TProjectOptionsForm &f)
{
    return {f.MajorSpin()->value(), f.MinorSpin()->value(), f.ReleaseSpin()->value(), f.BuildSpin()->value()};
}

bool operator==(const Version &a, const Version &b)
{
    return a.major == b.major && a.minor == b.minor && a.release == b.release && a.build == b.build;
}

// The four version numbers all differ, so a mixed-up field shows in a comparison. The tests build
// on these values: one minor step from here gives 1.3.0.0.
void fill(TIDEProject &p)
{
    p.SetFileName(QStringLiteral("/w/Blink/Blink.kvproj"));
    p.SetUseVersion(true);
    p.SetMajorVersion(QStringLiteral("1"));
    p.SetMinorVersion(QStringLiteral("2"));
    p.SetReleaseVersion(QStringLiteral("3"));
    p.SetBuildNumber(QStringLiteral("4"));
    p.SetAppOutputDir(QStringLiteral("out"));
    p.SetSearchPaths({QStringLiteral("/lib/a")});
}

} // namespace

TEST(ProjectOptionsForm, VersionStepsAskBeforeDecrementAndClearLowerNumbersOnRaise)
{
    TIDEProject project;
    fill(project);
    TProjectOptionsForm form;
    form.LoadFrom(&project);
    RecordingPrompter prompter;
    form.MinorSpin()->stepBy(1);
    // The extra parentheses keep the commas inside the braces from splitting the macro's argument.
    EXPECT_TRUE(versionOf(form) == (Version{1, 3, 0, 0}));
    form.BuildSpin()->stepBy(2);
    // Build stands at 2 here, so the zero expected next proves that raising release cleared it.
    form.ReleaseSpin()->stepBy(1);
    EXPECT_TRUE(versionOf(form) == (Version{1, 3, 1, 0}));
    form.MajorSpin()->stepBy(1);
    EXPECT_TRUE(versionOf(form) == (Version{2, 0, 0, 0}));
    EXPECT_TRUE(prompter.questions().isEmpty());

    // Down: asked; No and Cancel keep the number, Yes steps and resets nothing.
    form.BuildSpin()->setValue(5);
    // setValue changes one number only: build keeps its 5 although minor goes from 0 to 4. Only
    // the steps clear lower numbers.
    form.MinorSpin()->setValue(4);
    for (PromptAnswer a : {PromptAnswer::No, PromptAnswer::Cancel})
        prompter.queue(a);
    // Takes the queued No; the minor step after it takes the Cancel.
    form.MajorSpin()->stepBy(-1);
    form.MinorSpin()->stepBy(-1);
    EXPECT_TRUE(versionOf(form) == (Version{2, 4, 0, 5}));
    prompter.queue(PromptAnswer::Yes);
    form.MajorSpin()->stepBy(-1);
    EXPECT_TRUE(versionOf(form) == (Version{1, 4, 0, 5}));
    // Two refused steps and one accepted make three. ASSERT stops the test before last() could run
    // on an empty list.
    ASSERT_EQ(prompter.questions().size(), 3);
    EXPECT_EQ(prompter.questions().last().text, QStringLiteral("Are you sure you want to decrement the version number ?"));
}

TEST(ProjectOptionsForm, UncheckingVersionControlAsksForEveryWayIncludingTheKeyboard)
{
    TIDEProject project;
    fill(project);
    RecordingPrompter prompter;
    TProjectOptionsForm form;
    form.LoadFrom(&project);
    form.Pages()->setCurrentIndex(TProjectOptionsForm::VersionPage);
    form.show();
    EXPECT_TRUE(prompter.questions().isEmpty()); // filling asks nothing
    EXPECT_TRUE(form.VersionGroup()->isEnabled());
    // Saves pictures of two pages when VELMORA_SHOTS names a folder. The version page is put back
    // afterwards, because the key press and click below need its check box.
    if (const QString shots = qEnvironmentVariable("VELMORA_SHOTS"); !shots.isEmpty()) {
        form.grab().save(shots + QStringLiteral("/project-options-version.png"));
        form.Pages()->setCurrentIndex(TProjectOptionsForm::PathsPage);
        form.grab().save(shots + QStringLiteral("/project-options-paths.png"));
        form.Pages()->setCurrentIndex(TProjectOptionsForm::VersionPage);
    }

    // The space bar, answered No: still checked, numbers kept.
    prompter.queue(PromptAnswer::No);
    form.UseVersionBox()->setFocus();
    QTest::keyClick(form.UseVersionBox(), Qt::Key_Space);
    EXPECT_TRUE(form.UseVersionBox()->isChecked());
    EXPECT_TRUE(versionOf(form) == (Version{1, 2, 3, 4}));
    ASSERT_EQ(prompter.questions().size(), 1);
    EXPECT_TRUE(prompter.questions().first().text.startsWith(
        QLatin1String("Are you sure you want to disable the version control ?\n")));

    // A click, answered Yes: off, all zero, group disabled.
    prompter.queue(PromptAnswer::Yes);
    // Aims near the left edge at mid-height, since a check box reacts only over its indicator and
    // label, not across its full width.
    QTest::mouseClick(form.UseVersionBox(), Qt::LeftButton, {}, QPoint(5, form.UseVersionBox()->height() / 2));
    EXPECT_FALSE(form.UseVersionBox()->isChecked());
    EXPECT_FALSE(form.VersionGroup()->isEnabled());
    EXPECT_TRUE(versionOf(form) == (Version{0, 0, 0, 0}));

    ApplyProjectOptions(form, &project, false);
    EXPECT_FALSE(project.UseVersion());
    // The parts are strings, so this joins four "0" texts rather than adding numbers.
    EXPECT_EQ(project.MajorVersion() + project.MinorVersion() + project.ReleaseVersion() + project.BuildNumber(),
              QStringLiteral("0000"));
}

TEST(ProjectOptionsForm, SearchPathsAndTheVersionOnlyApply)
{
    TIDEProject project;
    fill(project);
    TProjectOptionsForm form;
    form.LoadFrom(&project);
    // The first answer repeats the listed path and is dropped. The second differs in case and
    // counts as a new path, landing in row 1, where the modify step replaces it with the third.
    QStringList answers{QStringLiteral("/lib/a"), QStringLiteral("/LIB/A"), QStringLiteral("/lib/b")};
    QStringList titles;
    // Stands in for the folder chooser: it records each title and hands out the answers in turn.
    form.BrowseFolder = [&](const QString &title, const QString &) {
        titles << title;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    };
    form.AddPathClick();
    form.AddPathClick();
    form.ModifyPathClick(); // nothing selected: no browser
    form.SearchPathListBox()->setCurrentRow(1);
    form.ModifyPathClick();
    EXPECT_EQ(titles, (QStringList{"Add search path", "Add search path", "Modify a search path"}));
    QStringList listed;
    for (int i = 0; i < form.SearchPathListBox()->count(); ++i)
        listed << form.SearchPathListBox()->item(i)->text();
    EXPECT_EQ(listed, (QStringList{"/lib/a", "/lib/b"}));
    form.AppOutputDirEdit()->setText(QStringLiteral("bin"));
    // Minor goes from 2 to 3 and build falls to 0, which the version-only apply must carry over.
    form.MinorSpin()->stepBy(1);

    // From the version node: only the version reaches the project.
    ApplyProjectOptions(form, &project, true);
    EXPECT_EQ(project.AppOutputDir(), QStringLiteral("out"));
    EXPECT_EQ(project.SearchPaths(), QStringList{QStringLiteral("/lib/a")});
    EXPECT_EQ(project.MinorVersion(), QStringLiteral("3"));
    EXPECT_EQ(project.BuildNumber(), QStringLiteral("0"));
    // The same form applied in full now writes the folder and paths that the first call left
    // alone.
    ApplyProjectOptions(form, &project, false);
    EXPECT_EQ(project.AppOutputDir(), QStringLiteral("bin"));
    EXPECT_EQ(project.SearchPaths(), listed);
}
