#pragma once

// The general helpers that work on widgets and fonts.

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStyle>

class QComboBox;
class QFontMetrics;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace velmora::core {

// Selects the item whose text equals `text` exactly; with several equal
// items, the last one. Nothing changes when there is none.
void SelectComboItem(const QString &text, QComboBox *combo);
// The text when it fits in `width` pixels, else its longest beginning
// followed by "..." that fits ("..." alone at worst).
QString FitTextToWidth(const QString &text, const QFontMetrics &metrics, int width);
// The icon of files of that type (16 or 32 pixels), found by the name alone:
// the file need not exist.
QPixmap GetFileTypeIcon(const QString &fileName, bool small);

// The style's standard icon, looked up when it is first drawn or asked for
// a picture: the lookup goes through the desktop's icon theme, and a window
// may hold many icons nobody sees before the window is opened.
QIcon StandardIconOnUse(QStyle::StandardPixmap icon);

// The white band with a dialog's title (rich text) at its top.
QLabel *NewDialogHeader(const QString &html, QWidget *parent);
// A path edit with its narrow "..." browse button on one row; the caller
// adds the row and connects the button.
QHBoxLayout *NewBrowseRow(QLineEdit *edit, QPushButton *&browse, QWidget *parent);
// A browse button ("..."), as narrow as its text allows and never narrower:
// the style's minimum width of text buttons would make it wide, a fixed
// width below the text's clips it.
QPushButton *NewBrowseButton(QWidget *parent = nullptr);

} // namespace velmora::core
