#pragma once

// The texts of the main window's status panels (0 to 5; panels 1 to 5
// belong to the documents) and the labels that show them.

#include <QObject>
#include <QString>
#include <QVector>

class QStatusBar;

namespace velmora::shell {

class TStatusPanels : public QObject
{
    Q_OBJECT
public:
    enum { PanelCount = 6 };
    explicit TStatusPanels(QObject *parent = nullptr);

    QString text(int panel) const { return m_texts.value(panel); }
    void setText(int panel, const QString &text);
    // Panels 1 to 5.
    void clearDocumentPanels();
    void clearAll();

    // Shows the panels in the status bar (once per bar).
    void attach(QStatusBar *bar);

signals:
    void textChanged(int panel, const QString &text);

private:
    QVector<QString> m_texts;
};

} // namespace velmora::shell
