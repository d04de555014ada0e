#include "shell/tools/ToolsCommands.h"

#include "codetools/terminals/ui/ASCIIChartUnit.h"
#include "codetools/terminals/ui/ConverterUnit.h"
#include "codetools/terminals/ui/TCPIPTerminalUnit.h"
#include "codetools/terminals/ui/UARTTerminalUnit.h"
#include "shell/main/MainUnit.h"
#include "shell/services/WindowCommands.h"

#include <QList>
#include <QStringList>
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
    // The windows are the window commands' own: registered by command name,
    // each click asks the window's Show function (one serial terminal, chart
    // and converter; a new TCP/IP terminal every time).
    QStringList names;
    for (const auto &[name, show] : commands) {
        names << QLatin1String(name);
        registerCommandWindow(
            QLatin1String(name),
            [opened, show = show](QWidget *) {
                QWidget *w = show();
                opened->removeAll(QPointer<QWidget>());
                if (!opened->contains(w))
                    opened->append(w);
                return w;
            },
            false);
    }
    QObject::connect(form, &QObject::destroyed, [opened, names] {
        for (const QString &name : names)
            unregisterCommandWindow(name);
        for (const QPointer<QWidget> &w : *opened)
            delete w.data();
        opened->clear();
    });
}

} // namespace velmora::shell
