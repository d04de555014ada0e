#pragma once

// The source editors' highlighters: Pascal (the main highlighter, coloured
// from the editor settings file) and the GNU linker-script highlighter of
// ".ld" documents.

#include "core/settings/EditorSettings.h"

#include <Qsci/qscilexercustom.h>
#include <Qsci/qscilexerpascal.h>

namespace velmora::shell {

// The editor font: Courier New, 13 pixels (a metric-compatible monospace
// where it is missing).
QFont EditorFont();
// Point size of a height in pixels on the screen.
qreal PixelsToPoints(int pixels);

class TPascalHighlighter : public QsciLexerPascal
{
    Q_OBJECT
public:
    explicit TPascalHighlighter(QObject *parent = nullptr);

    // Pascal ignores letter case.
    bool caseSensitive() const override { return false; }
    QFont defaultFont(int style) const override;
    // The reserved words and directives of Free Pascal's modes (the
    // component's own list runs some words together).
    const char *keywords(int set) const override;

    // Colours and font styles of the settings' highlight attributes.
    void ApplyAppearance(const core::TEditorAppearance &appearance);
};

class TLinkerScriptHighlighter : public QsciLexerCustom
{
    Q_OBJECT
public:
    enum Style { Default = 0, Comment = 1, Keyword = 2, Number = 3, String = 4, Symbol = 5, Identifier = 6 };

    explicit TLinkerScriptHighlighter(QObject *parent = nullptr);

    const char *language() const override { return "LinkerScript"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    QColor defaultPaper(int style) const override;
    void styleText(int start, int end) override;

    void ApplyAppearance(const core::TEditorAppearance &appearance);

private:
    QColor m_paper = Qt::white;
};

} // namespace velmora::shell
