#pragma once

// A popup menu that tells when it closes: IsOpen is true from the moment the
// menu starts to pop up until it closes (by a choice, Escape or a click
// elsewhere), and OnClose fires once per close.

#include <QMenu>

namespace velmora::platform::ui {

class TAntVISTAPopupMenu : public QMenu
{
    Q_OBJECT
public:
    explicit TAntVISTAPopupMenu(QWidget *parent = nullptr);
    explicit TAntVISTAPopupMenu(const QString &title, QWidget *parent = nullptr);

    bool IsOpen() const { return m_open; }

signals:
    void OnClose();

private:
    void init();
    bool m_open = false;
};

} // namespace velmora::platform::ui
