// Typing and opening in a generated 50,000-line unit: the program's own
// editor inside the main window (a project open, the code explorer and every
// other tool window shown) against a plain QsciScintilla with the Pascal
// lexer, in the same run. Each typed character is a key press sent to the
// editor, the events it leaves (timers, idle update) and a repaint; opening
// runs through the event loop to the end of the editor's first paint, for
// both the same file, lexer and font in an already shown window. Targets: a character at most 1.5 times
// the plain editor's cost (and under 16 ms), opening at most 1.5 times.

#include "core/ApplicationSettings.h"
#include "core/ProjectDefinitionUnit.h"
#include "core/Prompter.h"
#include "shell/ApplicationContext.h"
#include "shell/DocumentManagerUnit.h"
#include "shell/EditorHighlighters.h"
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

#include <functional>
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

// A plain editor as an application would set one up: the Pascal lexer in
// the program's editor font, line numbers and a boxed fold bar.
std::unique_ptr<QsciScintilla> plainEditor(const QByteArray &text, QsciLexerPascal *lexer, QWidget *parent = nullptr)
{
    auto e = std::make_unique<QsciScintilla>(parent);
    e->setUtf8(true);
    e->setLexer(lexer);
    e->setMarginLineNumbers(0, true);
    e->setMarginWidth(0, 60);
    e->setFolding(QsciScintilla::BoxedTreeFoldStyle);
    e->setText(QString::fromUtf8(text));
    if (!parent) {
        e->resize(1000, 600);
        e->show();
        e->viewport()->repaint();
        QCoreApplication::processEvents();
    }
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

// Medians of both, and the ratio of each run's pair (own / plain): median,
// lowest and highest.
void report(benchmark::State &state, QList<double> own, QList<double> plain, const char *unit)
{
    QList<double> ratios;
    for (int i = 0; i < own.size() && i < plain.size(); ++i)
        ratios.append(own.at(i) / plain.at(i));
    const auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.isEmpty() ? 0.0 : v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
    };
    state.counters[std::string("velmora_") + unit] = median(own);
    state.counters[std::string("plain_") + unit] = median(plain);
    state.counters["ratio"] = median(ratios);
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

// The end of the first paint of one editor's viewport, reached through the
// event loop as the user's window reaches it: the paint is run from the
// filter, and the time is taken once it is done.
class TFirstPaint : public QObject
{
public:
    explicit TFirstPaint(std::function<bool(QObject *)> target) : m_target(std::move(target))
    {
        qApp->installEventFilter(this);
        m_timer.start();
    }
    ~TFirstPaint() override { qApp->removeEventFilter(this); }

    // Runs the events until the paint is done; its milliseconds from the
    // start (-1 when it did not come within five seconds).
    double wait()
    {
        QElapsedTimer limit;
        limit.start();
        while (m_ms < 0 && limit.elapsed() < 5000)
            QCoreApplication::processEvents();
        return m_ms;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_ms >= 0 || event->type() != QEvent::Paint || !m_target(watched))
            return false;
        qApp->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        m_ms = double(m_timer.nsecsElapsed()) / 1e6;
        return true;
    }

private:
    std::function<bool(QObject *)> m_target;
    QElapsedTimer m_timer;
    double m_ms = -1;
};

// The viewport of the program's editor of that file.
bool isEditorViewportOf(QObject *watched, const QString &fileName)
{
    auto *editor = qobject_cast<shell::TSourceEditor *>(watched->parent());
    auto *form = editor ? qobject_cast<shell::TSourceEditorForm *>(editor->parentWidget()) : nullptr;
    return form && editor->viewport() == watched && form->FileName == fileName;
}

// The time the events take once the first paint is done (what was put off
// until after it).
double afterPaint()
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e6;
}

// The unit opened in the main window, from the call to the end of its first
// paint; closed again after.
double openOwn(TWindow &w, double *after = nullptr, QSize *viewSize = nullptr)
{
    const QString fileName = shell::DocumentFileName(w.unit);
    TFirstPaint paint([&fileName](QObject *o) { return isEditorViewportOf(o, fileName); });
    shell::TDocument *doc = shell::DocumentManager()->OpenSource(w.unit);
    const double ms = doc && doc->GetSourceEditorForm() ? paint.wait() : -1;
    const double rest = afterPaint();
    if (after)
        *after = rest;
    if (viewSize && doc && doc->GetSourceEditorForm())
        *viewSize = doc->GetSourceEditorForm()->size();
    shell::DocumentManager()->CloseAll();
    QCoreApplication::processEvents();
    return ms;
}

// The same file in a plain editor put into a window that is already shown,
// as the program puts its editor into the main window; from reading the
// file to the end of the first paint.
double openPlain(TWindow &w, QWidget *host, QsciLexerPascal *lexer)
{
    std::unique_ptr<QsciScintilla> plain;
    TFirstPaint paint([&plain](QObject *o) { return plain && o == plain->viewport(); });
    QFile f(w.unit);
    f.open(QIODevice::ReadOnly);
    plain = plainEditor(f.readAll(), lexer, host);
    plain->setGeometry(host->rect());
    plain->show();
    const double ms = paint.wait();
    afterPaint();
    plain.reset();
    QCoreApplication::processEvents();
    return ms;
}

// Each run opens both, in turns (one run the program first, the next the
// plain editor first); one unmeasured opening of each comes before.
void BM_OpenA50000LineUnitToFirstPaint(benchmark::State &state)
{
    TWindow &w = window();
    QsciLexerPascal lexer;
    lexer.setDefaultFont(shell::EditorFont());
    lexer.setFont(shell::EditorFont(), -1);
    QSize viewSize(1000, 600);
    openOwn(w, nullptr, &viewSize);
    QWidget host;
    host.resize(viewSize);
    host.show();
    QCoreApplication::processEvents();
    openPlain(w, &host, &lexer);

    QList<double> own, anchor, after;
    int run = 0;
    for (auto _ : state) {
        double o = 0;
        double p = 0;
        double a = 0;
        if (run++ % 2 == 0) {
            o = openOwn(w, &a);
            p = openPlain(w, &host, &lexer);
        } else {
            p = openPlain(w, &host, &lexer);
            o = openOwn(w, &a);
        }
        if (o < 0 || p < 0) {
            state.SkipWithError("no first paint");
            return;
        }
        own.append(o);
        anchor.append(p);
        after.append(a);
    }
    report(state, own, anchor, "ms");
    std::sort(after.begin(), after.end());
    state.counters["velmora_after_paint_ms"] = after.at(after.size() / 2);
}
BENCHMARK(BM_OpenA50000LineUnitToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(21);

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
