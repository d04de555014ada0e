// The completion engine over a project: the edited text, the run-time list of
// the resource library, the device's libraries in the library index and the
// project's own units, in a temporary installation tree.

#include "codetools/completion/PascalCodeCompletion.h"
#include "core/data/DataFile.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <zlib.h>

using namespace velmora;
using namespace velmora::codetools;

namespace {

using velmora::test::zlibStream;

const char kGpioLibrary[] =
    "object EmbeddedLibrary: TEmbeddedLibrary\n"
    "  LibraryType = 0\n"
    "  ID = 'LPC17xxGPIO'\n"
    "  UnitName = 'LPC17xxGPIO'\n"
    "  InterfaceSection.Strings = (\n"
    "    'procedure GPIO_SetDir(Port: byte; Mask: LongWord; Output: boolean);'\n"
    "    'function GPIO_Read(Port: byte): LongWord;'\n"
    "    'const GPIO_PORTS = 5;')\n"
    "  Targets = <\n"
    "    item\n"
    "      Name = 'LPC1768'\n"
    "      Elements = <\n"
    "        item\n"
    "          Name = 'GPIO_SetDir'\n"
    "          SectionName = 'GPIO'\n"
    "          EditorName = 'SetDirEditor'\n"
    "        end>\n"
    "    end>\n"
    "  FunctionEditors = <\n"
    "    item\n"
    "      Name = 'SetDirEditor'\n"
    "      Content.Strings = (\n"
    "        '[EDITOR_DECLARATION]')\n"
    "    end>\n"
    "end\n";

class ScriptedEditors : public IFunctionEditorFactory
{
public:
    std::optional<QString> Edit(const TFunctionEditorRequest &request) override
    {
        requests.append(request);
        return answer;
    }
    std::optional<QString> answer;
    QList<TFunctionEditorRequest> requests;
};

class CompletionEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The resource library of the build, with its run-time list.
        QFile::copy(QStringLiteral(VELMORA_INSTALL_TREE "/libvexa.rcc"), tree.file(QStringLiteral("libvexa.rcc")));
        core::TDataFile index(tree.file(QStringLiteral("Libs/libinfos.dat")));
        index.WriteInteger(QStringLiteral("LIBRARY_TYPE"), QStringLiteral("LPC17xxGPIO"), 0);
        index.WriteInteger(QStringLiteral("LPC1768"), QStringLiteral("LPC17xxGPIO"), 1);
        test::writeFile(tree.file(QStringLiteral("Libs/LPC17xxGPIO.lib")), zlibStream(kGpioLibrary));

        projectDir = tree.file(QStringLiteral("User/Blink"));
        QDir().mkpath(projectDir + "/lib");
        test::writeFile(projectDir + "/Motors.tps",
                        "unit Motors;\ninterface\nprocedure MotorStart(Speed: word);\n"
                        "function MotorSpeed: word;\nimplementation\nprocedure Hidden(x: byte); begin end;\n"
                        "procedure MotorStart(Speed: word); begin end;\nfunction MotorSpeed: word; begin end;\nend.\n");
        // Found in lower case in the search folder; a folder named like a unit is passed over.
        test::writeFile(projectDir + "/lib/helpers.tps",
                        "unit Helpers;\ninterface\nfunction MotorClamp(v: integer): integer;\nimplementation\nend.\n");
        QDir().mkpath(projectDir + "/Broken.tps");
        test::writeFile(projectDir + "/SysInit.tps",
                        "unit SysInit;\ninterface\nprocedure MotorSysInit(a: byte);\nimplementation\nend.\n");
        project.SetFileName(projectDir + "/Blink.kvproj");
        project.SetDevice(QStringLiteral("LPC1768"));
        project.SetSearchPaths({QStringLiteral("lib")});
        core::setCurrentProject(&project);
        setFunctionEditorFactory(&editors);
    }
    void TearDown() override
    {
        setFunctionEditorFactory(nullptr);
        core::setCurrentProject(nullptr);
    }

    // The parameter hint with the caret at the end of the text's 1-based line.
    TParameterHint hintAt(const QString &text, int line)
    {
        const QString lineText = text.split('\n').at(line - 1);
        engine.SetCaretLine(line);
        return engine.ExecuteParameters(text, lineText, int(lineText.size()));
    }

    test::TempInstallTree tree;
    QString projectDir;
    core::TIDEProject project;
    ScriptedEditors editors;
    core::RecordingPrompter prompter;
    TCodeCompletionEngine engine;
};

const QString Program = QStringLiteral(
    "program Blink;\n"                                  // 1
    "uses SysInit, LPC17xxGPIO, Motors, Helpers, Broken, Missing;\n"
    "function Add(a, b: integer): integer;\n"
    "begin\n"
    "end;\n"                                            // 5
    "procedure Tick;\n"
    "begin\n"
    "end;\n"
    "begin\n"
    "  Add(1, \n"                                       // 10
    "  FillChar(\n"
    "  GPIO_SetDir(1, \n"
    "  MotorStart(\n"
    "  Later(\n"
    "  MotorClamp(\n"                                   // 15
    "  Obj.Add(\n"
    "  Tick(\n"
    "  MotorSysInit(\n"
    "end.\n"
    "procedure Later(q: byte);\n");                     // 20

} // namespace

TEST_F(CompletionEngineTest, ParameterHintLooksUpTextRunTimeLibrariesAndUnitsInOrder)
{
    struct Case {
        int line;
        bool shown;
        QStringList items;
        int current;
        bool editor;
    } cases[] = {
        {10, true, {"\"a: integer;\",\"b: integer\""}, 1, false},
        {11, true,
         {"\"var x;\",\"count: SizeInt;\",\"Value: Byte\"", "\"var x;\",\"count: SizeInt;\",\"Value: Boolean\"",
          "\"var x;\",\"count: SizeInt;\",\"Value: Char\""},
         0, false},
        {12, true, {"\"Port: byte;\",\"Mask: LongWord;\",\"Output: boolean\""}, 1, true},
        {13, true, {"\"Speed: word\""}, 0, false},
        {14, false, {}, 0, false},  // declared only below the caret
        {15, true, {"\"v: integer\""}, 0, false},
        {16, false, {}, 0, false},  // a method call
        {17, true, {"\"* No Parameters *\""}, 0, false},
        {18, false, {}, 0, false},  // SYSINIT is not read
    };
    for (const Case &c : cases) {
        engine.CancelProposals();
        const TParameterHint hint = hintAt(Program, c.line);
        EXPECT_EQ(hint.Show, c.shown) << c.line;
        EXPECT_EQ(hint.Items, c.items) << c.line;
        if (c.shown) {
            EXPECT_EQ(hint.CurrentParameter, c.current) << c.line;
            EXPECT_EQ(hint.EditorAvailable, c.editor) << c.line;
        }
    }
    EXPECT_TRUE(prompter.questions().isEmpty()) << prompter.texts().join('\n').toStdString();
}

// A routine of a used unit hides the run-time library's of the same name, as
// it does for the compiler: the user's Put, not the file routine.
TEST_F(CompletionEngineTest, AUsedUnitsRoutineComesBeforeTheRunTimeLibrarys)
{
    test::writeFile(projectDir + "/Drv.tps",
                    "unit Drv;\ninterface\nprocedure Put(c: char);\nimplementation\n"
                    "procedure Put(c: char); begin end;\nend.\n");
    const QString text = QStringLiteral("program Blink;\nuses SysInit, Drv;\nbegin\n  Put(\n  FillChar(\nend.\n");
    const TParameterHint put = hintAt(text, 4);
    ASSERT_TRUE(put.Show);
    EXPECT_EQ(put.Items, QStringList{"\"c: char\""});
    engine.CancelProposals();
    // A name the unit does not declare still comes from the run-time list.
    const TParameterHint fill = hintAt(text, 5);
    ASSERT_TRUE(fill.Show);
    EXPECT_EQ(fill.Items.size(), 3);
}

TEST_F(CompletionEngineTest, HintFollowsTheCallAndEndsOnCancel)
{
    QString text = Program;
    EXPECT_TRUE(hintAt(text, 10).Show);
    EXPECT_TRUE(engine.ParametersShown);
    // Typing on in the call: no new search, the next parameter.
    text.replace("  Add(1, \n", "  Add(1, 2, \n");
    const TParameterHint next = hintAt(text, 10);
    EXPECT_TRUE(next.Show);
    EXPECT_EQ(next.CurrentParameter, 2);
    engine.CancelProposals();
    EXPECT_FALSE(engine.ParametersShown);
    EXPECT_TRUE(engine.ParameterItems.isEmpty());
}

TEST_F(CompletionEngineTest, NothingInAnInterfaceOrAnUnfinishedText)
{
    const QString unit = QStringLiteral("unit U;\ninterface\nuses Motors;\nprocedure P(x: byte);\n  MotorStart(\n"
                                        "implementation\nprocedure Q; begin\n  MotorStart(\nend;\nend.");
    EXPECT_FALSE(hintAt(unit, 5).Show);
    EXPECT_TRUE(hintAt(unit, 8).Show);
    engine.CancelProposals();
    // The edited text ends inside a block being typed: the proposals stand
    // on what came before. A unit that ends in its interface gives none.
    EXPECT_TRUE(hintAt(QStringLiteral("program P;\nprocedure A(x: byte);\nbegin\n  A("), 4).Show);
    engine.CancelProposals();
    EXPECT_TRUE(engine.ExecuteCode(QStringLiteral("program P;\nvar Alpha: byte;\nbegin\n  Al"), "  Al", 4, 4).Show);
    EXPECT_FALSE(engine.ExecuteCode(QStringLiteral("unit U;\ninterface\nvar Alpha: byte;\n  Al"), "  Al", 4, 4).Show);
}

// The edited text is the editor's: the engine answers from the text it is
// given and keeps no share of it afterwards (a long unit would stay in
// memory twice).
TEST_F(CompletionEngineTest, TheEngineKeepsNoCopyOfTheTextItAnswered)
{
    const QString list = QStringLiteral("program Blink;\nuses Motors;\nvar MotorCount: byte;\nbegin\n  Mot\nend.\n");
    const struct {
        const char *name;
        QString source;
        std::function<bool(const QString &)> answer;
    } cases[] = {
        {"parameter hint", Program, [this](const QString &text) { return hintAt(text, 13).Show; }},
        {"identifier list", list, [this](const QString &text) { return engine.ExecuteCode(text, "  Mot", 5, 5).Show; }},
    };
    for (const auto &c : cases) {
        engine.CancelProposals();
        engine.SetEditor(this);
        const QString text(c.source.constData(), c.source.size()); // a text of its own, not shared
        ASSERT_TRUE(text.isDetached()) << c.name;
        EXPECT_TRUE(c.answer(text)) << c.name;
        EXPECT_TRUE(text.isDetached()) << c.name;
        EXPECT_TRUE(engine.SourceText.isEmpty()) << c.name;
        EXPECT_EQ(engine.LastEditor, this) << c.name;
    }
}

TEST_F(CompletionEngineTest, IdentifierListAddsUpEveryUnit)
{
    const QString text = QStringLiteral("program Blink;\nuses LPC17xxGPIO, Motors, Helpers;\n"
                                        "var MotorCount: byte;\nbegin\n  Mot\nend.\n");
    const TCodeProposal list = engine.ExecuteCode(text, "  Mot", 5, 5);
    ASSERT_TRUE(list.Show);
    EXPECT_EQ(list.Prefix, QStringLiteral("Mot"));
    EXPECT_EQ(list.InsertList, QStringList({"MotorCount", "MotorClamp", "MotorStart", "MotorSpeed"}));
    EXPECT_EQ(list.Items.at(0), QStringLiteral("\\color{clRed}var \\color{0} \\column{}\\style{+B}MotorCount\\style{-B}: byte;"));
    const TCodeProposal gpio = engine.ExecuteCode(text, "  GPIO_", 7, 5);
    EXPECT_EQ(gpio.InsertList, QStringList({"GPIO_SetDir", "GPIO_Read", "GPIO_PORTS"}));
    // No word: nothing.
    EXPECT_FALSE(engine.ExecuteCode(text, "  ", 2, 5).Show);
}

TEST_F(CompletionEngineTest, FunctionEditorInsertsItsArgumentsAndNothingWhenEmpty)
{
    ASSERT_TRUE(hintAt(Program, 12).EditorAvailable);
    EXPECT_EQ(engine.FunctionEditorName, QStringLiteral("SetDirEditor"));
    EXPECT_EQ(engine.LibraryUnit, QStringLiteral("LPC17xxGPIO"));
    editors.answer = QStringLiteral("1, $FF, True");
    EXPECT_EQ(engine.LaunchFunctionEditor(), QStringLiteral("1, $FF, True);"));
    ASSERT_EQ(editors.requests.size(), 1);
    EXPECT_EQ(editors.requests[0].SectionName, QStringLiteral("GPIO"));
    EXPECT_EQ(editors.requests[0].SubCaption, QStringLiteral("Function :  GPIO_SetDir"));
    EXPECT_EQ(editors.requests[0].Description, QStringList({"[EDITOR_DECLARATION]"}));
    // An empty result or Cancel inserts nothing.
    editors.answer = QString();
    EXPECT_EQ(engine.LaunchFunctionEditor(), QString());
    editors.answer.reset();
    EXPECT_EQ(engine.LaunchFunctionEditor(), QString());
    // Without a factory no editor is offered.
    setFunctionEditorFactory(nullptr);
    engine.CancelProposals();
    EXPECT_FALSE(hintAt(Program, 12).EditorAvailable);
}

TEST_F(CompletionEngineTest, NoResourceLibraryGivesNoRunTimeHit)
{
    QFile::remove(tree.file(QStringLiteral("libvexa.rcc")));
    EXPECT_FALSE(hintAt(Program, 11).Show);
    EXPECT_FALSE(engine.LoadRuntimeFunctions(QStringLiteral("FILLCHAR")));
}
