#pragma once

// The read-only views of other languages' sources: TSourceViewerForm shows a
// file in a read-only editor with the C and C++ highlighter (".c", ".cpp",
// ".h") or our assembler highlighter (".s", ".asm"), chosen by the file's
// extension in lower case; other files get none.

#include <Qsci/qscilexercustom.h>

#include <QByteArray>
#include <QVector>
#include <QWidget>

class QLabel;
class QsciLexer;
class QsciScintilla;

namespace velmora::shell {

enum class TViewerHighlighter { None, Cpp, Asm };
TViewerHighlighter ViewerHighlighterFor(const QString &fileName);

// The assembler highlighter: ";", "@" and "//" line comments, "/* */"
// comments over lines, numbers and strings.
class TAsmLexer : public QsciLexerCustom
{
    Q_OBJECT
public:
    enum { Default = 0, Comment = 1, Number = 2, String = 3 };

    explicit TAsmLexer(QObject *parent = nullptr);
    const char *language() const override { return "Assembler"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    void styleText(int start, int end) override;

    struct TSpan {
        int Length;
        int Style;
    };
    // Styles one line (its bytes without the line end); `inComment` is true
    // when a block comment runs into the line and is left true when one
    // runs out of it.
    static QVector<TSpan> StyleLine(const QByteArray &line, bool &inComment);
};

class TSourceViewerForm : public QWidget
{
    Q_OBJECT
public:
    explicit TSourceViewerForm(QWidget *parent = nullptr);

    // Chooses the highlighter by the name and shows the file; false when it
    // cannot be read (the view says why).
    bool LoadFromFile(const QString &fileName);

    QsciScintilla *Editor() const { return m_editor; }
    TViewerHighlighter Highlighter() const { return m_highlighter; }
    QLabel *MessageLabel() const { return m_message; }

private:
    QsciScintilla *m_editor = nullptr;
    QLabel *m_message = nullptr;
    TViewerHighlighter m_highlighter = TViewerHighlighter::None;
};

} // namespace velmora::shell
