/*
 * Keeps a list of cleanups that benchmarks fill as they run and main() empties from the back
 * before the QApplication is destroyed.
 */
#include "bench/support/BenchMain.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <vector>

namespace velmora::bench {

namespace {
std::vector<std::function<void()>> &cleanups()
{
    static std::vector<std::function<void()>> list;
    return list;
}
} // namespace

void beforeApplicationEnds(std::function<void()> cleanup)
{
    cleanups().push_back(std::move(cleanup));
}

} // namespace velmora::bench

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto &list = velmora::bench::cleanups();
    while (!list.empty()) {
        // Taken off the list before it runs, so a cleanup may hand in another, which then runs
        // next.
        const auto cleanup = std::move(list.back());
        list.pop_back();
        cleanup();
    }
    return 0;
}
