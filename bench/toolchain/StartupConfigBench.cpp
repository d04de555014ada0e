// The start-up configuration window after one edit, over the pages of the
// LPC1768 (the family with the most rows: 29 peripheral dividers with their
// comment providers, the main clock, flash and memory pages): the edit taken
// by the list and RefreshValues (the family's computation, every row's
// state, comment and information value), and the same with the shown tab
// painted. Runs offscreen.

#include "toolchain/startup/ARMPlatformManagement.h"
#include "toolchain/startup/ui/DevicePropertiesViewUtils.h"
#include "toolchain/startup/ui/DeviceStartupConfigurationUnit.h"

#include <QApplication>
#include <QTabWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace velmora::toolchain;
using namespace velmora::toolchain::ui;

namespace {

struct Window
{
    TARMPlatform platform;
    TDeviceStartupConfigurationForm form{QStringLiteral("LPC1768")};
    TFieldRowModel *main = nullptr;
    QModelIndex multiplier;

    Window()
    {
        platform.SelectDevice(QStringLiteral("LPC1768"));
        form.LoadProperties(platform.Properties());
        main = form.lists().first()->rowModel();
        for (TListSubItem *item : main->subItems())
            if (item->Data->Name == QLatin1String("PLLMUL"))
                multiplier = main->indexOf(item);
    }

    // One edit of the PLL multiplier as its spin edit commits it.
    void edit(int i) { main->setData(multiplier, QString::number(20 + (i & 7))); }
};

void BM_RefreshValuesPerEdit(benchmark::State &state)
{
    Window w;
    int i = 0;
    for (auto _ : state)
        w.edit(i++);
    state.counters["rows"] = 0;
    for (TFieldRowView *list : w.form.lists())
        state.counters["rows"] += double(list->rowModel()->subItems().size());
}
BENCHMARK(BM_RefreshValuesPerEdit)->Unit(benchmark::kMicrosecond);

// The argument is the tab shown: 0 main clock, 1 peripheral clocks, 2 flash, 3 memory.
void BM_RefreshValuesPerEditPainted(benchmark::State &state)
{
    Window w;
    w.form.resize(700, 560);
    w.form.show();
    const int tab = int(state.range(0));
    w.form.TabPager()->setCurrentIndex(tab);
    TFieldRowView *list = w.form.lists()[tab];
    int i = 0;
    for (auto _ : state) {
        w.edit(i++);
        list->viewport()->repaint();
    }
}
BENCHMARK(BM_RefreshValuesPerEditPainted)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home; // no device definitions: empty memory defaults
    qputenv("VELMORA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
