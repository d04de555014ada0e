#pragma once

// The picture documents: TImageViewer, a scrollable, zoomable picture
// control over the geometry of core/viewers/ImageViewerGeometry.h, and
// TImageViewerForm, the document's view with its zoom slider.

#include "core/viewers/ImageViewerGeometry.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QImage>
#include <QWidget>

class QLabel;
class QPushButton;
class QSlider;

namespace velmora::shell {

class TImageViewer : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TImageViewer(QWidget *parent = nullptr);

    // The picture shown (a null image shows none).
    void SetPicture(const QImage &picture);
    const QImage &Picture() const { return m_picture; }
    void SetZoom(int zoom);
    int Zoom() const { return m_geometry.Zoom(); }
    void SetZoomType(core::TZoomType type);
    core::TZoomType ZoomType() const { return m_geometry.ZoomType(); }
    void SetGrid(bool grid);
    bool Grid() const { return m_geometry.Grid(); }
    void SetTransparentColor(const QColor &color);
    QColor TransparentColor() const { return m_transparent; }
    // Fills the control around the picture.
    void SetColor(const QColor &color);
    QColor Color() const { return m_color; }

    const core::TImageViewerGeometry &Geometry() const { return m_geometry; }

    // The application work-space colour: the control's colour, and the
    // form's transparent colour.
    static QColor WorkSpaceColor() { return QColor(0xAB, 0xAB, 0xAB); }

signals:
    // OnPaint: after painting. OnScroll: after a scroll-bar move.
    void Painted();
    void Scrolled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void scrollContentsBy(int, int) override {}

private:
    void updateBars();
    void barAction(Qt::Orientation orientation, int action);

    core::TImageViewerGeometry m_geometry;
    QImage m_picture;
    QColor m_transparent = QColor(0xFF, 0x00, 0xFF);
    QColor m_color = WorkSpaceColor();
    bool m_syncing = false;
};

class TImageViewerForm : public QWidget
{
    Q_OBJECT
public:
    explicit TImageViewerForm(QWidget *parent = nullptr);

    // Reads the picture, its format decided by its content. False when it
    // cannot be read: the view says why and shows no picture.
    bool LoadImage(const QString &fileName);

    TImageViewer *ImageViewer() const { return m_viewer; }
    QSlider *Tracker() const { return m_tracker; }
    QPushButton *ResetButton() const { return m_reset; }
    // The reason the last picture was not shown (hidden when it was).
    QLabel *MessageLabel() const { return m_message; }

private:
    TImageViewer *m_viewer = nullptr;
    QSlider *m_tracker = nullptr;
    QPushButton *m_reset = nullptr;
    QLabel *m_message = nullptr;
};

} // namespace velmora::shell
