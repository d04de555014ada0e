#pragma once

// The number converter ("Converter"): decimal, hexadecimal and binary fields
// of an unsigned number of 8, 16 or 32 bits kept in step by TConverter. Keys
// go through the model's filters before the field takes them; only the field
// being edited converts. One window at a time (ShowConverter), freed when
// closed.

#include "codetools/ConverterUtils.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QRadioButton;

namespace velmora::codetools::ui {

class TConverterForm : public QWidget
{
    Q_OBJECT
public:
    explicit TConverterForm(QWidget *parent = nullptr);

    const TConverter &model() const { return m_model; }
    QLineEdit *edit(TConverterField f) const { return m_edits[int(f)]; }
    QLabel *messageLabel(TConverterField f) const { return m_labels[int(f)]; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void edited(TConverterField f, const QString &text);
    void widthChosen(int width);
    void show(TConverterField except);

    TConverter m_model;
    QLineEdit *m_edits[3];
    QLabel *m_labels[3];
    QRadioButton *m_widths[3];
};

TConverterForm *ConverterForm();
TConverterForm *ShowConverter();

} // namespace velmora::codetools::ui
