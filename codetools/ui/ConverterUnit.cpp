/*
 * Shows one number as decimal, hexadecimal and binary at once, with the conversion left to
 * m_model. A key press first goes through the event filter to the model, then the changed text
 * reaches edited(), and show() copies the model's texts back into the other fields. The field
 * being typed in is never rewritten by this path, and programmatic updates do not count as edits,
 * so the fields cannot trigger each other endlessly.
 */
#include "codetools/ui/ConverterUnit.h"

#include "codetools/ui/TerminalPane.h"
#include "core/ui/ThemeStyle.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velmora::codetools::ui {

namespace {

// Becomes null when the form is deleted on close, so ShowConverter() then builds a new one.
QPointer<TConverterForm> &theForm()
{
    static QPointer<TConverterForm> form;
    return form;
}

// The order ties everything together: index i here must denote the same field as m_edits[i],
// m_labels[i] and the caption arrays in the constructor.
constexpr TConverterField kFields[3] = {TConverterField::Decimal, TConverterField::Hexa, TConverterField::Binary};

} // namespace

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
    // Counts grid rows, since the binary field takes one more than the others. Decimal uses rows 0
    // and 1, hexadecimal 2 and 3, binary 4 to 6 with its caption beside the ruler, and row 7 takes
    // the spare height.
    int row = 0;
    for (int i = 0; i < 3; ++i) {
        body->addWidget(new QLabel(QString::fromLatin1(captions[i]), this), row, 0);
        m_edits[i] = new QLineEdit(this);
        m_edits[i]->setObjectName(QString::fromLatin1(editNames[i]));
        m_edits[i]->setFont(mono);
        m_edits[i]->installEventFilter(this);
        if (i == 2) {
            // The bit ruler over the binary field.
            auto *ruler = new QHBoxLayout;
            for (const char *t : {"31", "15", "7", "0 : bit"}) {
                auto *l = new QLabel(QString::fromLatin1(t), this);
                l->setStyleSheet(QStringLiteral("color: #606060;"));
                ruler->addWidget(l);
                ruler->addStretch(1);
            }
            body->addLayout(ruler, row++, 1);
        }
        body->addWidget(m_edits[i], row++, 1);
        m_labels[i] = new QLabel(this);
        m_labels[i]->setObjectName(QString::fromLatin1(labelNames[i]));
        m_labels[i]->setStyleSheet(QStringLiteral("color: #C00000;"));
        body->addWidget(m_labels[i], row++, 1);
        const TConverterField f = kFields[i];
        // textEdited fires for user input only, not for setText(); with textChanged, each update
        // made by show() would come back as a new edit.
        connect(m_edits[i], &QLineEdit::textEdited, this, [this, f](const QString &t) { edited(f, t); });
    }
    body->setColumnStretch(1, 1);
    body->setRowStretch(row, 1);

    auto *bottom = new QHBoxLayout;
    auto *size = new QGroupBox(QStringLiteral(" Size "), this);
    auto *sizeLayout = new QHBoxLayout(size);
    const char *widthNames[3] = {"8 bits", "16 bits", "32 bits"};
    // The model takes the width as 2, 4 or 8, a quarter of the bits on the button.
    const int widths[3] = {2, 4, 8};
    for (int i = 0; i < 3; ++i) {
        m_widths[i] = new QRadioButton(QString::fromLatin1(widthNames[i]), size);
        sizeLayout->addWidget(m_widths[i]);
        const int w = widths[i];
        connect(m_widths[i], &QRadioButton::clicked, this, [this, w] { widthChosen(w); });
    }
    // setChecked() does not emit clicked, so the model is not told; its starting width has to
    // match this button.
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
    // Qualified because show(TConverterField) hides the base class's show().
    theForm()->QWidget::show();
    theForm()->raise();
    theForm()->activateWindow();
    return theForm();
}

bool TConverterForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // Keys such as Shift or the arrows carry no text and are skipped, which also keeps at(0)
        // within bounds.
        const QString text = static_cast<QKeyEvent *>(event)->text();
        for (int i = 0; i < 3; ++i) {
            if (watched == m_edits[i] && !text.isEmpty()) {
                m_model.keyPressed(kFields[i], text.at(0));
                m_labels[i]->setText(m_model.field(kFields[i]).message);
            }
        }
    }
    // The key is passed on whatever the model's message says, so the edit field still handles it
    // and edited() may follow.
    return QWidget::eventFilter(watched, event);
}

void TConverterForm::edited(TConverterField f, const QString &text)
{
    m_model.changed(f, text, edit(f)->hasFocus());
    show(f);
}

void TConverterForm::widthChosen(int width)
{
    for (TConverterField f : kFields) {
        if (edit(f)->hasFocus()) {
            // The focused field is handed over as the one the user is working in, and show()
            // leaves its text alone. The pointer refers to the loop variable and is valid only
            // during the call.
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
        // Equal texts are skipped because setText() moves the cursor to the end and clears the
        // undo history. Messages are refreshed for all three fields, including the excepted one.
        if (f != except && edit(f)->text() != m_model.field(f).text)
            edit(f)->setText(m_model.field(f).text);
        messageLabel(f)->setText(m_model.field(f).message);
    }
}

} // namespace velmora::codetools::ui
