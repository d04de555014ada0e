#include "platform/HeapTrim.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velmora::platform {

namespace {
// Long enough for the first paint and the idle pass after an opening.
constexpr int QuietMs = 500;
} // namespace

void trimHeapWhenIdle()
{
    static QPointer<QTimer> timer;
    if (!timer) {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        timer = new QTimer(app);
        timer->setSingleShot(true);
        timer->setInterval(QuietMs);
        QObject::connect(timer, &QTimer::timeout, timer, [] {
#if defined(__GLIBC__)
            malloc_trim(0);
#endif
        });
    }
    timer->start();
}

} // namespace velmora::platform
