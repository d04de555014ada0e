#pragma once

// The about box: the program's glyph and title picture, what the program is
// for and who makes it, and a button that closes it. The ribbon's About
// command shows it modally (InstallAboutCommand).

#include <QDialog>

class QLabel;
class QPushButton;

namespace velmora::shell {

class TMainForm;

class TAboutForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);

    QLabel *GlyphImage() const { return m_glyph; }
    QLabel *TitleImage() const { return m_title; }
    QLabel *DescriptionLabel() const { return m_description; }
    QLabel *MakerLabel() const { return m_maker; }
    QPushButton *OkButton() const { return m_ok; }

    inline static const QString CaptionText = QStringLiteral("About Velmora");
    inline static const QString DescriptionText =
        QStringLiteral("Pascal development environment for ARM Cortex-M3 microcontrollers");
    inline static const QString MakerText = QStringLiteral("Tovalek Embedded");

private:
    QLabel *m_glyph = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
    QLabel *m_maker = nullptr;
    QPushButton *m_ok = nullptr;
};

// Registers the About command's window: a modal about box made on each
// click and destroyed when it closes.
void InstallAboutCommand(TMainForm *form);

} // namespace velmora::shell
