#include "core/data/ui/TovalekUiUtils.h"

#include <QComboBox>
#include <QFileIconProvider>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <QIcon>
#include <QMimeDatabase>

namespace velmora::core {

void SelectComboItem(const QString &text, QComboBox *combo)
{
    if (!combo)
        return;
    for (int i = combo->count() - 1; i >= 0; --i) {
        if (combo->itemText(i) == text) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

QString FitTextToWidth(const QString &text, const QFontMetrics &metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString dots = QStringLiteral("...");
    // A longer beginning is never narrower: search for the longest that fits.
    int fits = 0;
    int tooLong = int(text.size());
    while (tooLong - fits > 1) {
        const int n = fits + (tooLong - fits) / 2;
        if (metrics.horizontalAdvance(text.left(n) + dots) <= width)
            fits = n;
        else
            tooLong = n;
    }
    return text.left(fits) + dots;
}

QPixmap GetFileTypeIcon(const QString &fileName, bool small)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileIconProvider::File);
    const int size = small ? 16 : 32;
    return icon.pixmap(size, size);
}

QLabel *NewDialogHeader(const QString &html, QWidget *parent)
{
    auto *header = new QLabel(html, parent);
    header->setStyleSheet(QStringLiteral("background: white; padding: 8px;"));
    return header;
}

QPushButton *NewBrowseButton(QWidget *parent)
{
    auto *button = new QPushButton(QStringLiteral("..."), parent);
    button->setAutoDefault(false);
    // The window's theme pads its buttons 14 pixels each side; this one's
    // own padding wins over it, so the dots keep their room.
    constexpr int padding = 3;
    button->setStyleSheet(QStringLiteral("QPushButton { padding-left: %1px; padding-right: %1px; }").arg(padding));
    QStyle *style = button->style();
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    const int text = button->fontMetrics().horizontalAdvance(button->text());
    button->setFixedWidth(std::max(28, text + 2 * (padding + frame) + 8));
    return button;
}

QHBoxLayout *NewBrowseRow(QLineEdit *edit, QPushButton *&browse, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    browse = NewBrowseButton(parent);
    row->addWidget(edit);
    row->addWidget(browse);
    return row;
}

} // namespace velmora::core
