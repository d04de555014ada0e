#pragma once

// The number converter ("Converter"): decimal, hexadecimal and binary fields
// of an unsigned number of 8, 16 or 32 bits kept in step by TConverter. Keys
// go through the model's filters before the field takes them (keys that
// type a character only) and every change of a field's text converts or
// shows the error; only the field being edited converts. The bit ruler over
// the binary field puts "31", "15", "7" and the "0" of "0 : bit" over the
// first digits of their bytes, for the width chosen. One window at a time
// (ShowConverter), freed when closed.

#include "codetools/terminals/ConverterUtils.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QRadioButton;

namespace velmora::codetools::ui {

// The labels over the binary field, each over the digit of its bit.
class TBitRuler : public QWidget
{
    Q_OBJECT
public:
    TBitRuler(QLineEdit *field, QWidget *parent);
    // Width in hexadecimal digits (2, 4, 8), as the converter's.
    void setWidth(int width);
    // The label of a bit (31, 15, 7 or 0).
    QLabel *label(int bit) const;

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    void showEvent(QShowEvent *) override { place(); }

private:
    void place();
    QLineEdit *m_field;
    QLabel *m_labels[4];
    int m_width = 8;
};

class TConverterForm : public QWidget
{
    Q_OBJECT
public:
    explicit TConverterForm(QWidget *parent = nullptr);

    const TConverter &model() const { return m_model; }
    QLineEdit *edit(TConverterField f) const { return m_edits[int(f)]; }
    QLabel *messageLabel(TConverterField f) const { return m_labels[int(f)]; }
    TBitRuler *bitRuler() const { return m_ruler; }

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
    TBitRuler *m_ruler = nullptr;
};

TConverterForm *ConverterForm();
TConverterForm *ShowConverter();

} // namespace velmora::codetools::ui
