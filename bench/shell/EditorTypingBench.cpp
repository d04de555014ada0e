// Typing and opening in a generated 50,000-line unit: the program's own
// editor inside the main window (a project open, the code explorer and every
// other tool window shown) against a plain QsciScintilla with the Pascal
// lexer, in the same run. Each typed character is a key press sent to the
// editor, the events it leaves (timers, idle update) and a repaint; opening
// runs through the event loop to the end of the editor's first paint, for
// both the same file, lexer and font in an already shown window. Targets: a character at most 1.5 times
// the plain editor's cost (and under 16 ms), opening at most 1.5 times.

#include "bench/support/BenchMainWindow.h"
#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "shell/main/ApplicationContext.h"
#include "shell/documents/CodeAssist.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/documents/EditorHighlighters.h"
#include "shell/main/MainUnit.h"
#include "shell/documents/SourceEditorUnit.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <memory>

using namespace velmora;

namespace {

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

struct TWindow : bench::TBenchMainWindow {
    QString unit;
    QByteArray text = generatedUnit();

    TWindow() : TBenchMainWindow(QSize(1366, 768))
    {
        unit = home.filePath(QStringLiteral("work/Generated.tps"));
        bench::writeFile(unit, text);
        form->OpenEmbeddedProjects(false, project);
        for (int i = 0; form->dockClient(i); ++i)
            form->ShowDockForm(form->dockClient(i));
        QCoreApplication::processEvents();
    }
    ~TWindow() override { shell::DocumentManager()->CloseAll(); }
};

TWindow &window()
{
    return bench::sharedFixture<TWindow>();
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

// 100 keys typed in the middle of the text, taken in turn from `keys`
// (letters, blanks, punctuation, '\r' for Enter), each with its events and
// a repaint; milliseconds per key.
double type100(QsciScintilla *e, const char *keys = "abcdefghijklmnopqrstuvwxyz")
{
    const int count = int(strlen(keys));
    e->setFocus();
    e->setCursorPosition(25002, 2);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 100; ++i) {
        const char c = keys[i % count];
        const int key = c == '\r' ? int(Qt::Key_Return)
                        : c >= 'a' && c <= 'z' ? int(Qt::Key_A) + (c - 'a')
                                               : int(c); // blanks and punctuation: their own codes
        const QString text = QString(QLatin1Char(c));
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(e, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(e, &release);
        QCoreApplication::processEvents();
        e->viewport()->repaint();
    }
    return double(t.nsecsElapsed()) / 1e6 / 100.0;
}

// Medians of both, and the ratio of each run's pair (own / plain): median,
// lowest and highest; the counters' names begin with prefix.
void report(benchmark::State &state, QList<double> own, QList<double> plain, const char *unit,
            const std::string &prefix = std::string())
{
    QList<double> ratios;
    for (int i = 0; i < own.size() && i < plain.size(); ++i)
        ratios.append(own.at(i) / plain.at(i));
    const auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v.isEmpty() ? 0.0 : v.size() % 2 ? v.at(v.size() / 2) : (v.at(v.size() / 2 - 1) + v.at(v.size() / 2)) / 2;
    };
    state.counters[prefix + "velmora_" + unit] = median(own);
    state.counters[prefix + "plain_" + unit] = median(plain);
    state.counters[prefix + "ratio"] = median(ratios);
    state.counters[prefix + "ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters[prefix + "ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}

// The unit opened in the program's editor, typed at by turns with a plain
// one (with its own auto-indent when `plainIndents`).
void compareTyping(benchmark::State &state, const char *keys, bool plainIndents, const char *unit)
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
    plain->setAutoIndent(plainIndents);
    QList<double> own, anchor;
    for (auto _ : state) {
        own.append(type100(form->Editor(), keys));
        anchor.append(type100(plain.get(), keys));
    }
    report(state, own, anchor, unit);
    plain.reset();
    form->Editor()->setModified(false);
    shell::DocumentManager()->CloseAll();
    QCoreApplication::processEvents();
}

void BM_TypeInA50000LineUnit(benchmark::State &state)
{
    compareTyping(state, "abcdefghijklmnopqrstuvwxyz", false, "ms_per_char");
}
BENCHMARK(BM_TypeInA50000LineUnit)->Unit(benchmark::kMillisecond)->Iterations(5);

// Words ended and lines broken, with auto-correct on: the correction looks
// at the word just ended, the new line's indentation at the line left.
void BM_TypeLinesInA50000LineUnit(benchmark::State &state)
{
    core::TCodeAssistSettings assist;
    assist.AutoCorrectActive = true;
    assist.AutoCorrect = {{QStringLiteral("begni"), QStringLiteral("begin")},
                          {QStringLiteral("ture"), QStringLiteral("true")}};
    shell::setCodeAssistLists(assist);
    compareTyping(state, "x := begni; y := ture;\r", true, "ms_per_key");
    shell::setCodeAssistLists({});
}
BENCHMARK(BM_TypeLinesInA50000LineUnit)->Unit(benchmark::kMillisecond)->Iterations(5);

// Processor time of this thread, in milliseconds: what a run costs whatever
// else the machine does meanwhile.
double threadMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Milliseconds from the start to the end of the first paint: as the clock
// on the wall tells them, and as this thread's processor time.
struct TPaintTime {
    double Wall = -1;
    double Cpu = -1;
};

// The end of the first paint of one editor's viewport, reached through the
// event loop as the user's window reaches it: the paint is run from the
// filter, and the time is taken once it is done.
class TFirstPaint : public QObject
{
public:
    explicit TFirstPaint(std::function<bool(QObject *)> target) : m_target(std::move(target))
    {
        qApp->installEventFilter(this);
        m_cpuStart = threadMs();
        m_timer.start();
    }
    ~TFirstPaint() override { qApp->removeEventFilter(this); }

    // Runs the events until the paint is done (for five seconds at most:
    // then the times stay -1).
    TPaintTime wait()
    {
        QElapsedTimer limit;
        limit.start();
        while (m_time.Wall < 0 && limit.elapsed() < 5000)
            QCoreApplication::processEvents();
        return m_time;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_time.Wall >= 0 || event->type() != QEvent::Paint || !m_target(watched))
            return false;
        qApp->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        m_time.Wall = double(m_timer.nsecsElapsed()) / 1e6;
        m_time.Cpu = threadMs() - m_cpuStart;
        return true;
    }

private:
    std::function<bool(QObject *)> m_target;
    QElapsedTimer m_timer;
    double m_cpuStart = 0;
    TPaintTime m_time;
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
// The top line the project's saved state gives the unit (and the caret ten
// lines below it); 0: the top of the text, the caret on the first line.
int g_savedTopLine = 0;

TPaintTime openOwn(TWindow &w, double *after = nullptr, QSize *viewSize = nullptr)
{
    const QString fileName = shell::DocumentFileName(w.unit);
    // Set each time: closing the unit saves where its view was (typing
    // leaves it in the middle of the text).
    core::TPascalUnitInfos *infos = core::ProjectGroup()->GetUnitInfos(fileName);
    infos->FileName = fileName;
    infos->TopLine = std::max(1, g_savedTopLine);
    infos->CaretY = g_savedTopLine > 0 ? g_savedTopLine + 10 : 1;
    infos->CaretX = 1;
    TFirstPaint paint([&fileName](QObject *o) { return isEditorViewportOf(o, fileName); });
    shell::TDocument *doc = shell::DocumentManager()->OpenSource(w.unit);
    const TPaintTime ms = doc && doc->GetSourceEditorForm() ? paint.wait() : TPaintTime();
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
TPaintTime openPlain(TWindow &w, QWidget *host, QsciLexerPascal *lexer)
{
    std::unique_ptr<QsciScintilla> plain;
    TFirstPaint paint([&plain](QObject *o) { return plain && o == plain->viewport(); });
    QFile f(w.unit);
    f.open(QIODevice::ReadOnly);
    plain = plainEditor(f.readAll(), lexer, host);
    if (g_savedTopLine > 0) {
        plain->setCursorPosition(g_savedTopLine + 9, 0);
        plain->setFirstVisibleLine(g_savedTopLine - 1);
    }
    plain->setGeometry(host->rect());
    plain->show();
    const TPaintTime ms = paint.wait();
    afterPaint();
    plain.reset();
    QCoreApplication::processEvents();
    return ms;
}

// Both editors open in turns (once the program first, once the plain editor
// first); one unmeasured opening of each comes before.
void openToFirstPaint(benchmark::State &state, int savedTopLine)
{
    TWindow &w = window();
    g_savedTopLine = savedTopLine;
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

    // A run is three openings of each, in turns; its figures are their sums.
    constexpr int kOpeningsPerRun = 3;
    QList<double> own, anchor, ownCpu, anchorCpu, after;
    int turn = 0;
    for (auto _ : state) {
        TPaintTime o{0, 0};
        TPaintTime p{0, 0};
        for (int i = 0; i < kOpeningsPerRun; ++i) {
            double a = 0;
            TPaintTime oi;
            TPaintTime pi;
            if (turn++ % 2 == 0) {
                oi = openOwn(w, &a);
                pi = openPlain(w, &host, &lexer);
            } else {
                pi = openPlain(w, &host, &lexer);
                oi = openOwn(w, &a);
            }
            if (oi.Wall < 0 || pi.Wall < 0) {
                state.SkipWithError("no first paint");
                return;
            }
            o.Wall += oi.Wall;
            o.Cpu += oi.Cpu;
            p.Wall += pi.Wall;
            p.Cpu += pi.Cpu;
            after.append(a);
        }
        own.append(o.Wall / kOpeningsPerRun);
        anchor.append(p.Wall / kOpeningsPerRun);
        ownCpu.append(o.Cpu / kOpeningsPerRun);
        anchorCpu.append(p.Cpu / kOpeningsPerRun);
    }
    report(state, own, anchor, "ms");
    report(state, ownCpu, anchorCpu, "ms", "cpu_");
    std::sort(after.begin(), after.end());
    state.counters["velmora_after_paint_ms"] = after.at(after.size() / 2);
    g_savedTopLine = 0;
}

void BM_OpenA50000LineUnitToFirstPaint(benchmark::State &state)
{
    openToFirstPaint(state, 0);
}
BENCHMARK(BM_OpenA50000LineUnitToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(15);

// The same with the view the user left near the end: the project's saved
// top line 45,000 (the plain editor scrolled there before it is shown).
void BM_OpenA50000LineUnitAtItsSavedViewToFirstPaint(benchmark::State &state)
{
    openToFirstPaint(state, 45000);
}
BENCHMARK(BM_OpenA50000LineUnitAtItsSavedViewToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace
