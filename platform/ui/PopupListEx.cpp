#include "platform/ui/PopupListEx.h"

namespace velmora::platform::ui {

TAntVISTAPopupMenu::TAntVISTAPopupMenu(QWidget *parent) : QMenu(parent)
{
    init();
}

TAntVISTAPopupMenu::TAntVISTAPopupMenu(const QString &title, QWidget *parent) : QMenu(title, parent)
{
    init();
}

void TAntVISTAPopupMenu::init()
{
    // aboutToShow comes first of all the steps of popping up.
    connect(this, &QMenu::aboutToShow, this, [this] { m_open = true; });
    connect(this, &QMenu::aboutToHide, this, [this] {
        if (!m_open)
            return;
        m_open = false;
        emit OnClose();
    });
}

} // namespace velmora::platform::ui
