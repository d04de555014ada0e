#pragma once
// The program's main window for the shell's benchmarks: a fresh home folder
// (VELMORA_HOME), every question answered No and every message taken
// silently, the application context and the main window shown, and the Blink
// project (LPC1768, its program file) saved in home's work/ but not opened.
// A program's benchmarks share one through sharedFixture<T>() (BenchMain.h).

#include "bench/support/BenchMain.h"
#include "core/base/Prompter.h"
#include "shell/main/ApplicationContext.h"
#include "shell/main/MainUnit.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace velmora::bench {

class TQuietPrompter : public core::IPrompter
{
public:
    core::PromptAnswer ask(core::PromptKind, const QString &, const QString &, core::PromptButtons buttons) override;
};

// Writes a file whole (a bench's fixture; a failure shows in what is measured).
void writeFile(const QString &name, const QByteArray &bytes);

struct TBenchMainWindow {
    QTemporaryDir home;
    TQuietPrompter prompter;
    std::unique_ptr<shell::TApplicationContext> context;
    std::unique_ptr<shell::TMainForm> form;
    QString project; // home's work/Blink.kvproj

    // `size` empty: the window's own size.
    explicit TBenchMainWindow(QSize size = QSize());
    virtual ~TBenchMainWindow();
    TBenchMainWindow(const TBenchMainWindow &) = delete;
    TBenchMainWindow &operator=(const TBenchMainWindow &) = delete;
};

} // namespace velmora::bench
