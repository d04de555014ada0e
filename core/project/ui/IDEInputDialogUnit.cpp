/*
 * Asks for one line of text in a modal dialog. InputQuery is the way in: it hands the question to
 * an installed function if there is one, and otherwise runs a dialog built for that one call. The
 * text travels through InputText, which fills the edit when the dialog shows and takes the edit's
 * text back when it closes. InputName adds a test for blank names on top.
 */
#include "core/project/ui/IDEInputDialogUnit.h"

#include "core/base/Prompter.h"
#include "core/theme/ui/ThemeStyle.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace velmora::core {

namespace {

// The function-local static is built on first use, so it is ready whichever source file calls
// first. It starts empty, which makes InputQuery run the real dialog.
TInputQuery &inputQueryHook()
{
    static TInputQuery hook;
    return hook;
}

} // namespace

TIDEInputDialogForm::TIDEInputDialogForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IDEInputDialogForm"));
    setModal(true);
    QStyle *style = QApplication::style();
    // 0 question, 1 information, 2 warning, 3 new item, 4 web address, 5 message.
    m_pictures = {style->standardIcon(QStyle::SP_MessageBoxQuestion),
                  style->standardIcon(QStyle::SP_MessageBoxInformation),
                  style->standardIcon(QStyle::SP_MessageBoxWarning),
                  style->standardIcon(QStyle::SP_FileDialogNewFolder),
                  style->standardIcon(QStyle::SP_DriveNetIcon),
                  style->standardIcon(QStyle::SP_FileDialogDetailedView)};

    auto *layout = new QVBoxLayout(this);
    auto *headerPanel = new QWidget(this);
    headerPanel->setObjectName(QStringLiteral("HeaderPanel"));
    headerPanel->setAutoFillBackground(true);
    headerPanel->setStyleSheet(QStringLiteral("#HeaderPanel { background: white; border-bottom: 1px solid #C8CEC9; }"));
    auto *headerLayout = new QHBoxLayout(headerPanel);
    m_glyph = new QLabel(headerPanel);
    m_glyph->setObjectName(QStringLiteral("HeaderGlyph"));
    // The pictures have to be filled before this line, which takes glyph 0 as the design glyph.
    m_glyph->setPixmap(m_pictures.value(0).pixmap(32, 32));
    m_header = new QLabel(headerPanel);
    m_header->setObjectName(QStringLiteral("HeaderCaption"));
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    headerLayout->addWidget(m_glyph);
    headerLayout->addWidget(m_header, 1);
    layout->addWidget(headerPanel);

    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("InputEdit"));
    m_edit->setMinimumWidth(320);
    layout->addWidget(m_edit);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_ok->setObjectName(QStringLiteral("ValidButton"));
    m_ok->setAutoDefault(false);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_ok, &QPushButton::clicked, this, &TIDEInputDialogForm::validButtonClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The window sees Enter before its controls.
    for (QWidget *w : {static_cast<QWidget *>(m_edit), static_cast<QWidget *>(m_ok),
                       static_cast<QWidget *>(m_cancel)})
        w->installEventFilter(this);
    ApplyTheme(this);
}

void TIDEInputDialogForm::Prepare(const QString &caption, const QString &headerCaption, int glyphIndex)
{
    setWindowTitle(caption);
    m_header->setText(headerCaption);
    if (glyphIndex >= 0 && glyphIndex < m_pictures.size())
        m_glyph->setPixmap(m_pictures.at(glyphIndex).pixmap(32, 32));
}

bool TIDEInputDialogForm::Execute(const QString &caption, const QString &headerCaption, int glyphIndex)
{
    Prepare(caption, headerCaption, glyphIndex);
    return exec() == QDialog::Accepted;
}

// Since done() writes InputText, a dialog run a second time starts with the text last typed. An
// empty InputText leaves the edit as it is.
void TIDEInputDialogForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!InputText.isEmpty())
        m_edit->setText(InputText);
    m_edit->setFocus();
}

bool TIDEInputDialogForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter is the Ok button, wherever the focus is.
            validButtonClick();
            // Consuming the key keeps the focused control and QDialog from acting on it too, so
            // Enter on Cancel still means Ok.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// accept(), reject() and Escape all end here. The text is saved before the base class ends exec(),
// so it can be read as soon as Execute returns.
void TIDEInputDialogForm::done(int result)
{
    InputText = m_edit->text();
    QDialog::done(result);
}

// Empty text keeps the dialog open after the message. Three spaces are not empty here and close it
// with Ok; InputName catches them.
void TIDEInputDialogForm::validButtonClick()
{
    if (m_edit->text().isEmpty()) {
        inform(windowTitle(), EmptyNameText);
        return;
    }
    accept();
}

// The caller's text is replaced after Cancel too, so a caller has to look at the result before
// using it.
bool InputQuery(const QString &caption, const QString &headerCaption, int glyphIndex, QString &text)
{
    if (inputQueryHook())
        return inputQueryHook()(caption, headerCaption, glyphIndex, text);
    TIDEInputDialogForm dialog(QApplication::activeWindow());
    dialog.InputText = text;
    const bool ok = dialog.Execute(caption, headerCaption, glyphIndex);
    text = dialog.InputText;
    return ok;
}

// Trimming serves the test alone: " A " comes back with its spaces. A blank name is not asked for
// again.
bool InputName(const QString &caption, const QString &headerCaption, int glyphIndex, QString &name)
{
    if (!InputQuery(caption, headerCaption, glyphIndex, name))
        return false;
    if (name.trimmed().isEmpty()) {
        inform(caption, TIDEInputDialogForm::EmptyNameText);
        return false;
    }
    return true;
}

void setInputQuery(TInputQuery query)
{
    inputQueryHook() = std::move(query);
}

} // namespace velmora::core
