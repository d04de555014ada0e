/*
 * Writes one prefixed diagnostic line to standard error, flushed at once.
 */
#include "core/base/Log.h"

#include <QTextStream>

namespace velmora::core {

void logWarning(const QString &text)
{
    QTextStream(stderr) << "velmorix: " << text << Qt::endl;
}

} // namespace velmora::core
