#include "codetools/terminals/ui/ConverterUnit.h"

#include "codetools/terminals/ui/TerminalPane.h"
#include "core/theme/ui/ThemeStyle.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace velmora::codetools::ui {

namespace {

QPointer<TConverterForm> &theForm()
{
    static QPointer<TConverterForm> form;
    return form;
}

constexpr TConverterField kFields[3] = {TConverterField::Decimal, TConverterField::Hexa, TConverterField::Binary};

// The ruler's bits, their captions, and the first digit of each bit counted
// from the binary text's most significant end.
constexpr int kRulerBits[4] = {31, 15, 7, 0};
constexpr const char *kRulerCaptions[4] = {"31", "15", "7", "0 : bit"};

// The character index of the digit of `bit` in the grouped binary text of
// the width (groups of eight digits with one blank between them).
int digitIndex(int bit, int width)
{
    const int fromTop = 4 * width - 1 - bit;
    return fromTop + (width == 2 ? 0 : fromTop / 8);
}

} // namespace

TBitRuler::TBitRuler(QLineEdit *field, QWidget *parent) : QWidget(parent), m_field(field)
{
    setObjectName(QStringLiteral("BitRuler"));
    for (int i = 0; i < 4; ++i) {
        m_labels[i] = new QLabel(QString::fromLatin1(kRulerCaptions[i]), this);
        m_labels[i]->setObjectName(QStringLiteral("BitLabel%1").arg(kRulerBits[i]));
        m_labels[i]->setStyleSheet(QStringLiteral("color: #606060;"));
        m_labels[i]->setFont(field->font());
        m_labels[i]->setMargin(0);
        m_labels[i]->setIndent(0);
    }
    setMinimumHeight(m_labels[0]->sizeHint().height());
}

QLabel *TBitRuler::label(int bit) const
{
    for (int i = 0; i < 4; ++i)
        if (kRulerBits[i] == bit)
            return m_labels[i];
    return nullptr;
}

void TBitRuler::setWidth(int width)
{
    m_width = width;
    place();
}

void TBitRuler::place()
{
    // Where the field draws its first character: inside its frame, its text
    // margins and the two pixels a line edit keeps on each side.
    QStyleOptionFrame option;
    option.initFrom(m_field);
    option.rect = m_field->rect();
    option.lineWidth = m_field->hasFrame() ? m_field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, m_field) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = m_field->style()->subElementRect(QStyle::SE_LineEditContents, &option, m_field);
    const int origin = m_field->mapTo(window(), QPoint(contents.left() + m_field->textMargins().left() + 2, 0)).x() -
                       mapTo(window(), QPoint(0, 0)).x();
    const QFontMetrics metrics(m_field->font());
    const QString sample = GroupBinText(QString(4 * m_width, QLatin1Char('0')), m_width);
    for (int i = 0; i < 4; ++i) {
        QLabel *l = m_labels[i];
        const bool shown = kRulerBits[i] < 4 * m_width;
        l->setVisible(shown);
        if (!shown)
            continue;
        const int x = origin + metrics.horizontalAdvance(sample.left(digitIndex(kRulerBits[i], m_width)));
        l->setGeometry(x, 0, l->sizeHint().width(), height());
    }
}

TConverterForm::TConverterForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("ConverterForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A tool window does not keep the program running.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Converter"));
    resize(460, 400);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(MakeToolHeader(QStringLiteral("Rapid Converter"),
                                     QStringLiteral("Convert decimal, hexadecimal and binary number"), this));
    auto *body = new QGridLayout;
    body->setContentsMargins(10, 6, 10, 0);
    layout->addLayout(body, 1);

    const char *captions[3] = {"Decimal", "Hexadecimal", "Binary"};
    const char *editNames[3] = {"DecimalEdit", "HexaEdit", "BinEdit"};
    const char *labelNames[3] = {"DecimalLabel", "HexaLabel", "BinLabel"};
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::TypeWriter);
    int row = 0;
    for (int i = 0; i < 3; ++i) {
        body->addWidget(new QLabel(QString::fromLatin1(captions[i]), this), row, 0);
        m_edits[i] = new QLineEdit(this);
        m_edits[i]->setObjectName(QString::fromLatin1(editNames[i]));
        m_edits[i]->setFont(mono);
        m_edits[i]->installEventFilter(this);
        if (i == 2) {
            // The bit ruler over the binary field; the field is wide enough
            // for 32 digits, their blanks and the ruler's last caption.
            m_ruler = new TBitRuler(m_edits[i], this);
            body->addWidget(m_ruler, row++, 1);
            const QFontMetrics metrics(mono);
            m_edits[i]->setMinimumWidth(
                metrics.horizontalAdvance(GroupBinText(QString(32, QLatin1Char('0')), 8) + QStringLiteral(" : bit")) + 16);
        }
        body->addWidget(m_edits[i], row++, 1);
        m_labels[i] = new QLabel(this);
        m_labels[i]->setObjectName(QString::fromLatin1(labelNames[i]));
        m_labels[i]->setStyleSheet(QStringLiteral("color: #C00000;"));
        body->addWidget(m_labels[i], row++, 1);
        const TConverterField f = kFields[i];
        connect(m_edits[i], &QLineEdit::textEdited, this, [this, f](const QString &t) { edited(f, t); });
    }
    body->setColumnStretch(1, 1);
    body->setRowStretch(row, 1);

    auto *bottom = new QHBoxLayout;
    auto *size = new QGroupBox(QStringLiteral(" Size "), this);
    auto *sizeLayout = new QHBoxLayout(size);
    const char *widthNames[3] = {"8 bits", "16 bits", "32 bits"};
    const int widths[3] = {2, 4, 8};
    for (int i = 0; i < 3; ++i) {
        m_widths[i] = new QRadioButton(QString::fromLatin1(widthNames[i]), size);
        sizeLayout->addWidget(m_widths[i]);
        const int w = widths[i];
        connect(m_widths[i], &QRadioButton::clicked, this, [this, w] { widthChosen(w); });
    }
    m_widths[2]->setChecked(true);
    bottom->addWidget(size);
    bottom->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("CloseButton"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    bottom->addWidget(close, 0, Qt::AlignBottom);
    layout->addLayout(bottom);
    layout->itemAt(layout->count() - 1)->layout()->setContentsMargins(10, 0, 10, 0);

    core::ApplyTheme(this);
}

TConverterForm *ConverterForm()
{
    return theForm();
}

TConverterForm *ShowConverter()
{
    if (!theForm())
        theForm() = new TConverterForm;
    theForm()->QWidget::show();
    theForm()->raise();
    theForm()->activateWindow();
    return theForm();
}

bool TConverterForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shortcuts (Ctrl+V, ...) type nothing; the text change that follows
        // them decides.
        const bool typed = !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
        const QString text = typed ? key->text() : QString();
        for (int i = 0; i < 3; ++i) {
            if (watched == m_edits[i] && !text.isEmpty()) {
                m_model.keyPressed(kFields[i], text.at(0));
                m_labels[i]->setText(m_model.field(kFields[i]).message);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TConverterForm::edited(TConverterField f, const QString &text)
{
    m_model.changed(f, text, edit(f)->hasFocus());
    show(f);
}

void TConverterForm::widthChosen(int width)
{
    m_ruler->setWidth(width);
    for (TConverterField f : kFields) {
        if (edit(f)->hasFocus()) {
            m_model.setWidth(width, &f);
            show(f);
            return;
        }
    }
    m_model.setWidth(width, nullptr);
}

void TConverterForm::show(TConverterField except)
{
    for (TConverterField f : kFields) {
        if (f != except && edit(f)->text() != m_model.field(f).text)
            edit(f)->setText(m_model.field(f).text);
        messageLabel(f)->setText(m_model.field(f).message);
    }
}

} // namespace velmora::codetools::ui
