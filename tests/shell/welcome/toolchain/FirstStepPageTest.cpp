// The help page "Build your first application" as a new user follows it,
// read from the shipped help store: the commands it says to click are the
// program's, its sample starts its uses clause as a new program does, and
// the sample, typed into the wizard's project, compiles with the real tool
// chain when Compile Project is clicked.

#include "codetools/help/HelpConnections.h"
#include "core/base/Prompter.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/project/ui/ProjectManagerUnit.h"
#include "core/settings/ApplicationSettings.h"
#include "platform/ui/DockClient.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/documents/DocumentRules.h"
#include "shell/documents/SourceEditorUnit.h"
#include "shell/main/ApplicationContext.h"
#include "shell/main/MainUnit.h"
#include "shell/welcome/WelcomePageUnit.h"
#include "tests/shell/WizardAnswers.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ToolchainTree.h"
#include "toolchain/messages/CompilerMsgUnit.h"

#include <QAction>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <memory>

using namespace velmora;

namespace {

// The units of the first uses clause of a program text, in order.
QStringList usedUnits(const QString &program)
{
    const QRegularExpression uses(QStringLiteral("\\buses\\s+([^;]*);"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = uses.match(program);
    QStringList units;
    for (const QString &unit : m.captured(1).split(QLatin1Char(',')))
        units << unit.trimmed();
    return units;
}

QAction *actionCaptioned(shell::TMainForm &form, const QString &caption)
{
    for (QAction *a : form.commandActions())
        if (a->text().remove(QLatin1Char('&')).simplified() == caption)
            return a;
    return nullptr;
}

} // namespace

TEST(FirstStepPage, TheSampleCompilesWithTheCommandsThePageNames)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral(VELMORA_INSTALL_TREE "/Bin/fpcvexa")).exists());
    test::ToolchainTree programTree;
    programTree.copyFromTree({"EditorSettings.xml", "Tools.xml", "CodeAssist.xml", "Help.hlp"});
    platform::ui::registerDockForm(QStringLiteral("ProjectManagerForm"), [](QWidget *parent) -> QWidget * {
        return new core::TProjectManagerForm(parent);
    });
    struct Unregister {
        ~Unregister() { platform::ui::registerDockForm(QStringLiteral("ProjectManagerForm"), {}); }
    } unregister;
    core::RecordingPrompter prompter;

    // The page as the Help Center reads it.
    codetools::TStreamConnection store;
    store.Get(QStringLiteral("strm:///page_firststep.html"));
    const QString html = QString::fromUtf8(store.Result());
    ASSERT_TRUE(html.contains(QStringLiteral("<title>Build your first application</title>")));
    const QRegularExpressionMatch sample =
        QRegularExpression(QStringLiteral("<pre>(.*)</pre>"), QRegularExpression::DotMatchesEverythingOption).match(html);
    ASSERT_TRUE(sample.hasMatch());
    QTextDocument sampleText;
    sampleText.setHtml(QStringLiteral("<pre>") + sample.captured(1) + QStringLiteral("</pre>"));
    const QString program = sampleText.toPlainText();
    // A new program's uses clause starts with the start-up unit; so does the sample's.
    const QStringList templateUnits = usedUnits(shell::ProgramTemplate(QStringLiteral("x"), QStringLiteral("Blinky.tps"))
                                                    .join(QLatin1Char('\n')));
    ASSERT_FALSE(templateUnits.isEmpty());
    EXPECT_EQ(usedUnits(program).value(0), templateUnits.first()) << program.toStdString();

    auto context = std::make_unique<shell::TApplicationContext>();
    toolchain::TCompilerMessages messagesList;
    if (!toolchain::CompilerMessages())
        toolchain::setCompilerMessages(&messagesList);
    core::IDESettings()->ShowCompilerWindow = false;
    auto form = std::make_unique<shell::TMainForm>();
    form->show();

    // Every "Click <b>...</b>" names a command of the window or a link of
    // the welcome page.
    shell::TWelcomePageForm welcome(shell::DefaultWelcomeActions());
    QStringList clicked;
    for (const QRegularExpressionMatch &m :
         QRegularExpression(QStringLiteral("Click\\s+<b>([^<]+)</b>")).globalMatch(html))
        clicked << m.captured(1).simplified();
    EXPECT_TRUE(clicked.contains(QStringLiteral("Compile Project"))) << clicked.join('|').toStdString();
    for (const QString &name : clicked)
        EXPECT_TRUE(actionCaptioned(*form, name) || welcome.Link(name)) << name.toStdString();
    // The key it names is the command's.
    EXPECT_TRUE(html.contains(QStringLiteral("<b>F9</b>")));
    EXPECT_TRUE(actionCaptioned(*form, QStringLiteral("Compile Project"))->toolTip().contains(QStringLiteral("F9")));

    // 1. The wizard's project.
    QTemporaryDir projectDir;
    const QString folder = projectDir.path() + QLatin1Char('/');
    QAction *newProject = form->action(QStringLiteral("NewProjectButton"));
    ASSERT_NE(newProject, nullptr);
    form->ActionUpdater()->updateNow();
    QString answered;
    test::answerWizard(QStringLiteral("Blinky"), projectDir.path(), QStringLiteral("LPC1768"),
                       QStringLiteral("12000000"), &answered);
    newProject->trigger();
    ASSERT_EQ(answered, QStringLiteral("finished LPC1768"));
    ASSERT_NE(core::CurrentProject(), nullptr);

    // 2. The sample replaces the program's text.
    shell::TDocument *document = shell::DocumentManager()->FindDocument(folder + QStringLiteral("Blinky.tps"));
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->GetSourceEditorForm(), nullptr);
    document->GetSourceEditorForm()->SetText(program);

    // 3. Compile Project.
    QAction *compile = actionCaptioned(*form, QStringLiteral("Compile Project"));
    ASSERT_NE(compile, nullptr);
    form->ActionUpdater()->updateNow();
    ASSERT_TRUE(compile->isEnabled());
    compile->trigger();
    EXPECT_EQ(QString::fromUtf8(test::readFile(folder + QStringLiteral("Blinky.tps"))).remove(QLatin1Char('\r')),
              QString(program).remove(QLatin1Char('\r')));
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("Blinky.hex")).isFile());
    toolchain::TCompilerMessages *messages = toolchain::CompilerMessages();
    ASSERT_NE(messages, nullptr);
    QStringList rows;
    for (const auto &row : messages->rows())
        rows << row.Text;
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.last(), QStringLiteral("Blinky.kvproj was compiled successfully !")) << rows.join('\n').toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("Blinky.kvproj was compiled successfully !")));
    EXPECT_TRUE(prompter.questions().isEmpty()) << prompter.texts().join('\n').toStdString();

    form->close();
    form.reset();
    if (toolchain::CompilerMessages() == &messagesList)
        toolchain::setCompilerMessages(nullptr);
}
