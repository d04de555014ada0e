// The source-to-HTML conversion must end on any text, and no "<" of the
// source may reach the HTML unescaped.
#include "codetools/formatter/PasToHTMLConverter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace velmora::codetools;
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), int(size));
    const QString html = PascalSourceToHtml(text);
    if (html.count(QLatin1Char('<')) != html.count(QLatin1String("<span")) + html.count(QLatin1String("</span"))
            + html.count(QLatin1String("<br>")))
        abort();
    return 0;
}
