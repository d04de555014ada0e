/*
 * Connects the main form's tool actions to the functions that show the tool windows. Each trigger
 * records the window it got in a list shared by the handlers, and the form's destruction deletes
 * what is left in it.
 */
#include "shell/ToolsCommands.h"

#include "codetools/ui/ASCIIChartUnit.h"
#include "codetools/ui/ConverterUnit.h"
#include "codetools/ui/TCPIPTerminalUnit.h"
#include "codetools/ui/UARTTerminalUnit.h"
#include "shell/MainUnit.h"

#include <QAction>
#include <QList>
#include <QPointer>

#include <memory>

namespace velmora::shell {

void InstallToolsCommands(TMainForm *form)
{
    using namespace codetools::ui;
    // The windows opened from here; they end with the main window (the
    // serial terminal writes its log then).
    auto opened = std::make_shared<QList<QPointer<QWidget>>>();
    const std::pair<const char *, QWidget *(*)()> commands[] = {
        {"ShowUARTTerminalButton", [] { return static_cast<QWidget *>(ShowUARTTerminal()); }},
        {"ShowTCPIPTerminalButton", [] { return static_cast<QWidget *>(ShowTCPIPTerminal()); }},
        {"ShowASCIIChartButton", [] { return static_cast<QWidget *>(ShowASCIIChart()); }},
        {"ConvertButton", [] { return static_cast<QWidget *>(ShowConverter()); }},
    };
    for (const auto &[name, show] : commands) {
        QAction *action = form->action(QLatin1String(name));
        if (!action)
            continue;
        // The init-capture copies the function pointer, so the handler does not depend on the
        // table, which ends with this function.
        QObject::connect(action, &QAction::triggered, form, [opened, show = show] {
            QWidget *w = show();
            // A QPointer turns null when its window is deleted, so closed windows are swept out
            // before the new one is added.
            opened->removeAll(QPointer<QWidget>());
            if (!opened->contains(w))
                opened->append(w);
        });
        form->ActionUpdater()->setEnabledRule(action, [] { return true; });
    }
    // Emitted from the form's QObject destructor, so the handler uses only the shared list.
    QObject::connect(form, &QObject::destroyed, [opened] {
        for (const QPointer<QWidget> &w : *opened)
            delete w.data();
        opened->clear();
    });
}

} // namespace velmora::shell
