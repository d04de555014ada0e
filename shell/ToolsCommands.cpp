#include "shell/ToolsCommands.h"

#include "codetools/ui/ASCIIChartUnit.h"
#include "codetools/ui/ConverterUnit.h"
#include "codetools/ui/TCPIPTerminalUnit.h"
#include "codetools/ui/UARTTerminalUnit.h"
#include "shell/MainUnit.h"

#include <QAction>
#include <QApplication>

namespace velmora::shell {

void InstallToolsCommands(TMainForm *form)
{
    using namespace codetools::ui;
    const std::pair<const char *, void (*)()> commands[] = {
        {"ShowUARTTerminalButton", [] { ShowUARTTerminal(); }},
        {"ShowTCPIPTerminalButton", [] { ShowTCPIPTerminal(); }},
        {"ShowASCIIChartButton", [] { ShowASCIIChart(); }},
        {"ConvertButton", [] { ShowConverter(); }},
    };
    for (const auto &[name, show] : commands) {
        QAction *action = form->action(QLatin1String(name));
        if (!action)
            continue;
        QObject::connect(action, &QAction::triggered, form, show);
        form->ActionUpdater()->setEnabledRule(action, [] { return true; });
    }
    // The windows end with the main window (the serial terminal writes its log then).
    QObject::connect(form, &QObject::destroyed, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TUARTTerminalForm *>(w) || qobject_cast<TTCPIPTerminalForm *>(w) ||
                qobject_cast<TConverterForm *>(w) || qobject_cast<TASCIIChartForm *>(w))
                delete w;
    });
}

} // namespace velmora::shell
