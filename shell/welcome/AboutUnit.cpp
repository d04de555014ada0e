/*
 * Builds the about box from a drawn glyph, a rendered title picture and fixed texts, and ties it
 * to the command named ShowAboutButton. Each use of the command makes a new box that frees itself
 * on closing, so no state is kept between two showings. The registration lasts as long as the main
 * window.
 */
#include "shell/welcome/AboutUnit.h"

#include "core/theme/ui/ThemeStyle.h"
#include "shell/main/MainUnit.h"
#include "shell/main/ShellResources.h"
#include "shell/services/WindowCommands.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace velmora::shell {

namespace {

QPixmap drawnGlyph(int size)
{
    initShellResources();
    QSvgRenderer renderer(QStringLiteral(":/velmora/images/about.svg"));
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before drawing. If the SVG cannot be
    // read, the result is a fully transparent picture of the same size and the layout does not
    // shift.
    image.fill(Qt::transparent);
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter);
    }
    return QPixmap::fromImage(image);
}

} // namespace

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(CaptionText);
    auto *outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    m_glyph = new QLabel(this);
    m_glyph->setObjectName(QStringLiteral("GlyphImage"));
    m_glyph->setPixmap(drawnGlyph(96));
    row->addWidget(m_glyph, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("TitleImage"));
    m_title->setPixmap(QPixmap::fromImage(renderPicture(QStringLiteral("TITLE_IMG"))));
    texts->addWidget(m_title);
    m_description = new QLabel(DescriptionText, this);
    m_description->setObjectName(QStringLiteral("DescriptionLabel"));
    m_description->setWordWrap(true);
    texts->addWidget(m_description);
    m_maker = new QLabel(MakerText, this);
    m_maker->setObjectName(QStringLiteral("MakerLabel"));
    texts->addWidget(m_maker);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    outer->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_ok->setObjectName(QStringLiteral("OkButton"));
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_ok);
    outer->addLayout(buttons);
    setMinimumWidth(380);
    core::ApplyTheme(this);
}

void InstallAboutCommand(TMainForm *form)
{
    registerCommandWindow(QStringLiteral("ShowAboutButton"), [](QWidget *mainWindow) -> QWidget * {
        auto *about = new TAboutForm(mainWindow);
        // show returns at once and leaves no caller to delete the box, so closing it does. The
        // modality blocks the other windows meanwhile, as exec would, without a nested event loop.
        about->setAttribute(Qt::WA_DeleteOnClose);
        about->setWindowModality(Qt::ApplicationModal);
        about->show();
        return about;
    });
    // The handler captures nothing and takes the registration away by name, so it does not touch
    // the form, which is already being destroyed when the signal comes.
    QObject::connect(form, &QObject::destroyed, [] { unregisterCommandWindow(QStringLiteral("ShowAboutButton")); });
}

} // namespace velmora::shell
