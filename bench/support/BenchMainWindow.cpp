/*
 * Sets up and takes down the main window fixture. The home folder and the prompter are in place
 * before the context and the form are made, and the project is saved last.
 */
#include "bench/support/BenchMainWindow.h"

#include "core/project/ProjectDefinitionUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace velmora::bench {

core::PromptAnswer TQuietPrompter::ask(core::PromptKind, const QString &, const QString &,
                                       core::PromptButtons buttons)
{
    return buttons == core::PromptButtons::Ok ? core::PromptAnswer::Ok : core::PromptAnswer::No;
}

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

TBenchMainWindow::TBenchMainWindow(QSize size)
{
    qputenv("VELMORA_HOME", home.path().toUtf8());
    core::setPrompter(&prompter);
    context = std::make_unique<shell::TApplicationContext>();
    form = std::make_unique<shell::TMainForm>();
    // The default QSize() is -1 by -1, hence not valid; 0 by 0 would count as valid and resize.
    if (size.isValid())
        form->resize(size);
    form->show();
    QCoreApplication::processEvents();
    project = home.filePath(QStringLiteral("work/Blink.kvproj"));
    QDir().mkpath(home.filePath(QStringLiteral("work")));
    core::TIDEProject p;
    p.Clear();
    p.SetDevice(QStringLiteral("LPC1768"));
    p.SaveToFile(project);
    writeFile(home.filePath(QStringLiteral("work/Blink.tps")), "program Blink;\r\nbegin\r\nend.\r\n");
}

TBenchMainWindow::~TBenchMainWindow()
{
    form->CloseEmbeddedProjects();
    // Reset by hand, form first, so that both go while the prompter is still installed; the
    // members' own destruction would come after it is cleared.
    form.reset();
    context.reset();
    core::setPrompter(nullptr);
}

} // namespace velmora::bench
