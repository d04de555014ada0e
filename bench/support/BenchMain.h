#pragma once
// What the widget benchmarks share. BenchMain.cpp is their main(): an
// offscreen QApplication (unless QT_QPA_PLATFORM says otherwise), the
// benchmarks run, then whatever was handed to beforeApplicationEnds, while the
// application object still exists. TBenchMainWindow (BenchMainWindow.h) is
// the program's main window over a fresh home folder.

#include <functional>

namespace velmora::bench {

// Runs `cleanup` once the benchmarks have run, before the application object
// goes (windows kept between benchmarks must go first), the last handed first.
void beforeApplicationEnds(std::function<void()> cleanup);

// One T for all of a program's benchmarks, made at first use and gone before
// the application object (a window outliving it, as a function's static
// does, crashed the end of the run or warned of fonts without an application).
template <class T>
T &sharedFixture()
{
    static T *fixture = nullptr;
    if (!fixture) {
        fixture = new T;
        beforeApplicationEnds([] {
            delete fixture;
            fixture = nullptr;
        });
    }
    return *fixture;
}

} // namespace velmora::bench
