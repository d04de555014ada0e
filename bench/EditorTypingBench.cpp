// Typing and opening in a generated 50,000-line unit: the program's own
// editor inside the main window (a project open, the code explorer and every
// other tool window shown) against a plain QsciScintilla with the Pascal
// lexer, in the same run. Each typed character is a key press sent to the
// editor, the events it leaves (timers, idle update) and a repaint; opening
// runs to the editor's first paint. Targets: a character at most 1.5 times
// the plain editor's cost (and under 16 ms), opening at most 1.5 times.

#include "core/ApplicationSettings.h"
#include "core/ProjectDefinitionUnit.h"
#include "core/Prompter.h"
#include "shell/ApplicationContext.h"
#include "shell/DocumentManagerUnit.h"
#include "shell/MainUnit.h"
#include "shell/SourceEditorUnit.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

using namespace velmora;

namespace {

class TQuietPrompter : public core::IPrompter
{
public:
    core::PromptAnswer ask(core::PromptKind, const QString &, const QString &, core::PromptButtons buttons) override
    {
        return buttons == core::PromptButtons::Ok ? core::PromptAnswer::Ok : core::PromptAnswer::No;
    }
};

QByteArray generatedUnit()
{
    QByteArray text = "unit Generated;\r\n\r\ninterface\r\n\r\nimplementation\r\n\r\n";
    for (int i = 0; i < 50000 / 5; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "procedure P" + n + "(A: integer);\r\nbegin\r\n  Count" + n + " := A + 1; // blink\r\n"
                "  Value" + n + " := Value" + n + " * 3; { keep going }\r\nend;\r\n";
    }
    text += "end.\r\n";
    return text;
}

struct TWindow {
    QTemporaryDir home;
    TQuietPrompter prompter;
    std::unique_ptr<shell::TApplicationContext> context;
    std::unique_ptr<shell::TMainForm> form;
    QString project;
    QString unit;
    QByteArray text = generatedUnit();

    TWindow()
    {
        qputenv("VELMORA_HOME", home.path().toUtf8());
        core::setPrompter(&prompter);
        context = std::make_unique<shell::TApplicationContext>();
        form = std::make_unique<shell::TMainForm>();
        form->resize(1366, 768);
        form->show();
        QCoreApplication::processEvents();
        project = home.filePath(QStringLiteral("work/Blink.kvproj"));
        QDir().mkpath(home.filePath(QStringLiteral("work")));
        core::TIDEProject p;
        p.Clear();
        p.SetDevice(QStringLiteral("LPC1768"));
        p.SaveToFile(project);
        QFile main(home.filePath(QStringLiteral("work/Blink.tps")));
        if (main.open(QIODevice::WriteOnly))
            main.write("program Blink;\r\nbegin\r\nend.\r\n");
        main.close();
        unit = home.filePath(QStringLiteral("work/Generated.tps"));
        QFile f(unit);
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
        f.close();
        form->OpenEmbeddedProjects(false, project);
        for (int i = 0; form->dockClient(i); ++i)
            form->ShowDockForm(form->dockClient(i));
        QCoreApplication::processEvents();
    }
    ~TWindow()
    {
        shell::DocumentManager()->CloseAll();
        form->CloseEmbeddedProjects();
        form.reset();
        context.reset();
        core::setPrompter(nullptr);
    }
};

std::unique_ptr<TWindow> g_window;

TWindow &window()
{
    if (!g_window)
        g_window = std::make_unique<TWindow>();
    return *g_window;
}

// A plain editor as an application would set one up.
std::unique_ptr<QsciScintilla> plainEditor(const QByteArray &text, QsciLexerPascal *lexer)
{
    auto e = std::make_unique<QsciScintilla>();
    e->setUtf8(true);
    e->setLexer(lexer);
    e->setMarginLineNumbers(0, true);
    e->setMarginWidth(0, 60);
    e->setFolding(QsciScintilla::BoxedTreeFoldStyle);
    e->setText(QString::fromUtf8(text));
    e->resize(1000, 600);
    e->show();
    e->viewport()->repaint();
    QCoreApplication::processEvents();
    return e;
}

// 100 characters typed in the middle of the text, each with its events and
// a repaint; milliseconds per character.
double type100(QsciScintilla *e)
{
    e->setFocus();
    e->setCursorPosition(25002, 2);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 100; ++i) {
        const QChar c = QLatin1Char(char('a' + i % 26));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, QString(c));
        QApplication::sendEvent(e, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, QString(c));
        QApplication::sendEvent(e, &release);
        QCoreApplication::processEvents();
        e->viewport()->repaint();
    }
    return double(t.nsecsElapsed()) / 1e6 / 100.0;
}

void report(benchmark::State &state, QList<double> own, QList<double> plain, const char *unit)
{
    std::sort(own.begin(), own.end());
    std::sort(plain.begin(), plain.end());
    const double o = own.at(own.size() / 2);
    const double p = plain.at(plain.size() / 2);
    state.counters[std::string("velmora_") + unit] = o;
    state.counters[std::string("plain_") + unit] = p;
    state.counters["ratio"] = o / p;
    QList<double> ratios;
    for (int i = 0; i < own.size() && i < plain.size(); ++i)
        ratios.append(own.at(i) / plain.at(i));
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}

void BM_TypeInA50000LineUnit(benchmark::State &state)
{
    TWindow &w = window();
    shell::TDocument *doc = shell::DocumentManager()->OpenSource(w.unit);
    shell::TSourceEditorForm *form = doc ? doc->GetSourceEditorForm() : nullptr;
    if (!form) {
        state.SkipWithError("the unit did not open");
        return;
    }
    QsciLexerPascal lexer;
    std::unique_ptr<QsciScintilla> plain = plainEditor(w.text, &lexer);
    QList<double> own, anchor;
    for (auto _ : state) {
        own.append(type100(form->Editor()));
        anchor.append(type100(plain.get()));
    }
    report(state, own, anchor, "ms_per_char");
    plain.reset();
    form->Editor()->setModified(false);
    shell::DocumentManager()->CloseAll();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_TypeInA50000LineUnit)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenA50000LineUnitToFirstPaint(benchmark::State &state)
{
    TWindow &w = window();
    QsciLexerPascal lexer;
    QList<double> own, anchor;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        shell::TDocument *doc = shell::DocumentManager()->OpenSource(w.unit);
        if (!doc || !doc->GetSourceEditorForm()) {
            state.SkipWithError("the unit did not open");
            return;
        }
        doc->GetSourceEditorForm()->Editor()->viewport()->repaint();
        own.append(double(t.nsecsElapsed()) / 1e6);
        shell::DocumentManager()->CloseAll();
        QCoreApplication::processEvents();

        t.restart();
        QFile f(w.unit);
        f.open(QIODevice::ReadOnly);
        std::unique_ptr<QsciScintilla> plain = plainEditor(f.readAll(), &lexer);
        anchor.append(double(t.nsecsElapsed()) / 1e6);
        plain.reset();
        QCoreApplication::processEvents();
    }
    report(state, own, anchor, "ms");
}
BENCHMARK(BM_OpenA50000LineUnitToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_window.reset();
    return 0;
}
