#pragma once

// The new-project wizard: a modal five-page dialog asking for the project's
// name and folder, its device and the crystal on the board, checking the
// answers and handing them back. It writes no file; the new-project command
// builds the project from its answers.

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableWidget;
class QToolButton;

namespace velmora::core {

class TProjectWizardForm : public QDialog
{
    Q_OBJECT
public:
    explicit TProjectWizardForm(QWidget *parent = nullptr);

    // ---- Answers
    int PageIndex() const { return m_pageIndex; }
    const QString &SelectedDevice() const { return m_selectedDevice; }
    const QString &ProjectDir() const { return m_projectDir; }
    const QString &ProjectFileName() const { return m_projectFileName; }
    QString CrystalText() const;

    // ---- Controls
    QLineEdit *ProjectNameEdit() const { return m_nameEdit; }
    QLineEdit *ProjectPathEdit() const { return m_pathEdit; }
    QToolButton *BrowseButton() const { return m_browse; }
    QTabBar *DevicesPager() const { return m_vendors; }
    QTableWidget *DeviceGrid() const { return m_grid; }
    QComboBox *XTalBox() const { return m_xtal; }
    QLabel *SuccessLabel() const { return m_success; }
    QLabel *ErrorLabel() const { return m_error; }
    QLabel *SubCaptionLabel() const { return m_subCaption; }
    QPushButton *PrevButton() const { return m_prev; }
    QPushButton *NextButton() const { return m_next; }
    QPushButton *CancelButton() const { return m_cancel; }
    QStackedWidget *Pages() const { return m_pages; }
    // The picture the success label shows: 2 configured, 3 not.
    int SuccessPicture() const { return m_successPicture; }
    // The "Next" button closes with Ok (it reads "Finish").
    bool NextIsFinish() const { return m_finish; }

    // The grid row whose key is the device (-1 when none).
    int RowOfDevice(const QString &device) const;
    // The key of a grid row: "H" for a family header, else the device name.
    QString RowKey(int row) const;

    void Next();
    void Back();
    // Fills the grid for the vendor tab (run when the tab changes).
    void FillDeviceGrid(int vendorTab);

    // The crystal frequencies offered, in hertz.
    static const QStringList CrystalList;

    // Texts of the checks.
    inline static const QString ProjectNameHasPathText = QStringLiteral("The project name must not contain a path.");
    inline static const QString CrystalRangeText =
        QStringLiteral("The crystal must be a whole number of hertz from 1 to 50000000.");

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPage(int index);
    void runChecks();
    void gridCellClicked(int row, bool doubleClick);
    void browseFolder();

    int m_pageIndex = 0;
    QString m_selectedDevice;
    QString m_projectDir;
    QString m_projectFileName;
    int m_successPicture = 2;
    bool m_finish = false;
    QString m_listText;
    bool m_listLoaded = false;

    QLabel *m_subCaption = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLineEdit *m_nameEdit = nullptr;
    QLineEdit *m_pathEdit = nullptr;
    QToolButton *m_browse = nullptr;
    QTabBar *m_vendors = nullptr;
    QTableWidget *m_grid = nullptr;
    QComboBox *m_xtal = nullptr;
    QLabel *m_successPictureLabel = nullptr;
    QLabel *m_success = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_prev = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_cancel = nullptr;
    QList<QIcon> m_pictures;
};

// Where the wizard reads its device list (an INI text): the resource
// library's WIZARDLIST by default; nullopt when the library does not load.
// A test installs its own (an empty function restores the default).
using TWizardListReader = std::function<std::optional<QString>()>;
void setWizardListReader(TWizardListReader reader);

// The folder browser of the "..." button (a test installs its own).
using TFolderBrowser = std::function<QString(QWidget *parent, const QString &caption, const QString &start)>;
void setWizardFolderBrowser(TFolderBrowser browser);

} // namespace velmora::core
