/*
 * Small widget helpers: choosing a combo item, shortening text to a width, finding icons, and
 * building dialog headers and browse buttons. Standard icons are wrapped in an engine that asks
 * the style only when the icon is first used, so they can be created before the application
 * object. Widgets made here belong to the parent passed in.
 */
#include "core/data/ui/TovalekUiUtils.h"
#include "core/theme/ui/ThemeStyle.h"

#include <QApplication>
#include <QComboBox>
#include <QFileIconProvider>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIconEngine>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <QIcon>
#include <QMimeDatabase>

namespace velmora::core {

// Searches from the end, so the last of several equal items is chosen. The match is
// case-sensitive, and without one the selection stays as it is.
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
    // `fits` is a length known to fit, or 0, and `tooLong` one that does not. With 8 characters
    // and room for 5 plus the dots, the tries are 4 (fits), 6 (too long) and 5 (fits). If nothing
    // fits, the dots are returned alone, even when they are wider than the width.
    while (tooLong - fits > 1) {
        const int n = fits + (tooLong - fits) / 2;
        if (metrics.horizontalAdvance(text.left(n) + dots) <= width)
            fits = n;
        else
            tooLong = n;
    }
    return text.left(fits) + dots;
}

namespace {

class TStandardIconEngine : public QIconEngine
{
public:
    explicit TStandardIconEngine(QStyle::StandardPixmap icon) : m_icon(icon) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        made().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return made().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return made().pixmap(size, mode, state);
    }
    // QIcon expects a size in device-independent pixels: 32 pixels at scale 2 are requested as 16
    // at scale 2.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // `size` is in device pixels here.
        return made().pixmap(scale > 0 ? size / scale : size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return made().availableSizes(mode, state);
    }
    QString iconName() override { return made().name(); }
    // The style has a picture for every standard icon.
    bool isNull() override { return m_made && m_picture.isNull(); }
    QString key() const override { return QStringLiteral("TStandardIconEngine"); }
    // The copy takes the fetched picture along, so a clone made after the first use does not ask
    // the style again.
    QIconEngine *clone() const override { return new TStandardIconEngine(*this); }

private:
    const QIcon &made()
    {
        // The flag is set before the fetch, so the style is asked at most once for each engine.
        // Without a QApplication at that moment there is no style to ask, and the picture stays
        // null.
        if (!m_made) {
            m_made = true;
            if (qobject_cast<QApplication *>(QCoreApplication::instance()))
                m_picture = QApplication::style()->standardIcon(m_icon);
        }
        return m_picture;
    }

    QStyle::StandardPixmap m_icon;
    bool m_made = false;
    QIcon m_picture;
};

} // namespace

QIcon StandardIconOnUse(QStyle::StandardPixmap icon)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new TStandardIconEngine(icon));
}

QPixmap GetFileTypeIcon(const QString &fileName, bool small)
{
    // Goes by the file name alone, so the file need not exist.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // Tries the exact type's icon, then its generic one, and below that the plain file icon.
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
    // Otherwise Enter in a dialog could press this button instead of the default one.
    button->setAutoDefault(false);
    // The window's theme pads its buttons 14 pixels each side; this one is
    // padded less, so the dots keep their room.
    constexpr int padding = 3;
    SetButtonPadding(button, padding);
    QStyle *style = button->style();
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    const int text = button->fontMetrics().horizontalAdvance(button->text());
    // The width is fixed from the current font: dots 15 wide with a frame of 1 give 15 + 2 * (3 +
    // 1) + 8 = 31, and anything below 28 is raised to 28.
    button->setFixedWidth(std::max(28, text + 2 * (padding + frame) + 8));
    return button;
}

// The row has no parent yet, so the caller must add it to a layout. `browse` is overwritten with
// the new button, ready for the caller to connect.
QHBoxLayout *NewBrowseRow(QLineEdit *edit, QPushButton *&browse, QWidget *parent)
{
    auto *row = new QHBoxLayout;
    browse = NewBrowseButton(parent);
    row->addWidget(edit);
    row->addWidget(browse);
    return row;
}

} // namespace velmora::core
