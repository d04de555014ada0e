#pragma once

// The one-line input dialog of the program's small questions (section names,
// web links, macro names, favourite addresses): a header with a caption and
// a glyph, an edit, "Ok" and "Cancel".

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace velmora::core {

class TIDEInputDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TIDEInputDialogForm(QWidget *parent = nullptr);

    QLineEdit *InputEdit() const { return m_edit; }
    QPushButton *ValidButton() const { return m_ok; }
    QPushButton *CancelButton() const { return m_cancel; }
    QLabel *HeaderLabel() const { return m_header; }
    QLabel *GlyphLabel() const { return m_glyph; }
    // The header glyphs 0 to 5.
    const QList<QIcon> &PictureList() const { return m_pictures; }

    // A starting text copied into the edit when the dialog shows; after
    // Execute, the edit's text (whatever the result).
    QString InputText;

    // Shows the dialog modally; true when it closed with Ok. A glyph index
    // outside 0..5 keeps the design glyph.
    bool Execute(const QString &caption, const QString &headerCaption, int glyphIndex);
    // The same without running it: what Execute sets before showing.
    void Prepare(const QString &caption, const QString &headerCaption, int glyphIndex);

    inline static const QString EmptyNameText = QStringLiteral("Enter a name please.");

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void validButtonClick();

    QLabel *m_header = nullptr;
    QLabel *m_glyph = nullptr;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QList<QIcon> m_pictures;
};

// How windows ask for one line of text: the dialog above by default; a test
// installs its own answers. Returns true on Ok; `text` holds the starting
// text on entry and the typed text afterwards.
using TInputQuery = std::function<bool(const QString &caption, const QString &headerCaption, int glyphIndex,
                                       QString &text)>;
bool InputQuery(const QString &caption, const QString &headerCaption, int glyphIndex, QString &text);
// The same for a name: Ok with an empty name (Enter closes the dialog with
// Ok whatever the edit holds) shows "Enter a name please." and gives false.
bool InputName(const QString &caption, const QString &headerCaption, int glyphIndex, QString &name);
// Installs the way (an empty function restores the dialog).
void setInputQuery(TInputQuery query);

} // namespace velmora::core
