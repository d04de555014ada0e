/*
 * Builds and runs the modal dialog that collects a project's name, folder, device and crystal. The
 * constructor creates the pages in a fixed order, and page changes then go through showPage, which
 * keeps the stack, the sub-caption and the footer buttons in step. The device grid is filled from
 * an INI text, one vendor tab at a time, and the choice is kept in m_selectedDevice rather than
 * read from the grid's selection. Nothing is checked while moving between pages: runChecks judges
 * the answers on arrival at the last page and decides whether Finish can be clicked.
 */
#include "core/project/ui/ProjectWizardUnit.h"

#include "core/settings/CodeAssistSettings.h"
#include "core/base/Exceptions.h"
#include "core/base/Log.h"
#include "core/data/ResourceLibrary.h"
#include "core/data/StreamIniFiles.h"
#include "core/data/TovalekUtils.h"
#include "core/theme/ui/ThemeStyle.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The wizard's pictures live in a resource of this static library.
static void initWizardResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this helper stays at file scope.
    // Without the call the linker may drop the resource, and the ":/wizard/" paths would find
    // nothing.
    Q_INIT_RESOURCE(wizard);
}

namespace velmora::core {

namespace {

// The reader is created on first use and handed out by reference, so the setter replaces the same
// object that readWizardList tests.
TWizardListReader &listReader()
{
    static TWizardListReader reader;
    return reader;
}

TFolderBrowser &folderBrowser()
{
    static TFolderBrowser browser;
    return browser;
}

// An installed reader takes precedence over the resource. A resource that cannot be read is logged
// and becomes nullopt, so the wizard still opens, only without vendors or devices.
std::optional<QString> readWizardList()
{
    if (listReader())
        return listReader()();
    try {
        return ReadResourceText(QStringLiteral("WIZARDLIST"));
    } catch (const EVelmoraException &e) {
        logWarning(QStringLiteral("WIZARDLIST: %1").arg(e.message()));
        return std::nullopt;
    }
}

QString withTrailingDelimiter(const QString &folder)
{
    // An empty folder stays empty, since adding a slash would turn "nothing entered" into the root
    // folder. "C:/work" becomes "C:/work/", while "C:\work\" is left as it is.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

// The name with its extension (after the last dot of the name) replaced.
QString changeExtension(const QString &name, const QString &ext)
{
    // Both searches give -1 when nothing is found. Comparing them keeps a dot in a folder name
    // from counting as the extension: in "/a.b/blink" sep is 4 and dot is 2, so ".tmp" is appended
    // and the folder part survives.
    const qsizetype sep = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot > sep ? name.left(dot) : name) + ext;
}

// showPage indexes this table with the page number, so it needs one entry per page, in the order
// the constructor adds the pages.
const char *const kSubCaptions[] = {
    "This Wizard helps you to create a new project, select a device...",
    "Select a folder where your project will be saved.",
    "Select the device you want to use.",
    "Select the main crystal connected to your device.",
    "Click on \"Finish\" button if the project has been successfully configured",
};

// The hidden grid column that holds each row's key. RowKey reads it, so the visible text can
// change without affecting which device is chosen.
constexpr int kKeyColumn = 2;

} // namespace

// Plain digits without separators or units, because the combo box text goes unchanged to the digit
// check in runChecks. The box is editable, so other values can be typed.
const QStringList TProjectWizardForm::CrystalList = {
    QStringLiteral("32768"),    QStringLiteral("4000000"),  QStringLiteral("6000000"),  QStringLiteral("8000000"),
    QStringLiteral("10000000"), QStringLiteral("12000000"), QStringLiteral("14745600"), QStringLiteral("16000000"),
    QStringLiteral("18432000"), QStringLiteral("20000000")};

// The list is read again at each vendor change, so a new reader also affects a wizard that is
// already open.
void setWizardListReader(TWizardListReader reader)
{
    listReader() = std::move(reader);
}

void setWizardFolderBrowser(TFolderBrowser browser)
{
    folderBrowser() = std::move(browser);
}

TProjectWizardForm::TProjectWizardForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ProjectWizardForm"));
    setWindowTitle(QStringLiteral("New Project"));
    setModal(true);
    resize(620, 460);
    // Must come before the icons, whose paths point into this resource.
    initWizardResources();
    // Pictures 0 and 1 are the header's; 2 and 3 the confirmation's.
    m_pictures = {QIcon(QStringLiteral(":/wizard/chip.svg")), QIcon(QStringLiteral(":/wizard/chip.svg")),
                  QIcon(QStringLiteral(":/wizard/configured.svg")), QIcon(QStringLiteral(":/wizard/not-configured.svg"))};

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header.
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("WizardHeader"));
    header->setStyleSheet(QStringLiteral("#WizardHeader { background: white; border-bottom: 1px solid #C8CEC9; }"));
    auto *headerLayout = new QHBoxLayout(header);
    auto *headerText = new QVBoxLayout;
    auto *caption = new QLabel(QStringLiteral("Project Configuration Wizard"), header);
    caption->setObjectName(QStringLiteral("MainCaption"));
    QFont big = caption->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 3);
    caption->setFont(big);
    m_subCaption = new QLabel(header);
    m_subCaption->setObjectName(QStringLiteral("SubCaption"));
    headerText->addWidget(caption);
    headerText->addWidget(m_subCaption);
    headerLayout->addLayout(headerText, 1);
    auto *headerPicture = new QLabel(header);
    headerPicture->setPixmap(m_pictures.at(0).pixmap(40, 40));
    headerLayout->addWidget(headerPicture);
    layout->addWidget(header);

    // The order of the addWidget calls below fixes the page numbers. showPage, runChecks and
    // kSubCaptions depend on 0 to 4 meaning the pages as numbered here, so a page added or moved
    // means changing those too.
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("WizardPages"));
    layout->addWidget(m_pages, 1);

    // 0 welcome.
    {
        auto *page = new QWidget(m_pages);
        auto *l = new QVBoxLayout(page);
        auto *text = new QLabel(QStringLiteral("Welcome to the project configuration Wizard. Click on the \"next \" "
                                               "button to configure your project."),
                                page);
        text->setObjectName(QStringLiteral("WelcomeLabel"));
        text->setWordWrap(true);
        l->addWidget(text);
        l->addStretch(1);
        m_pages->addWidget(page);
    }
    // 1 name and folder.
    {
        auto *page = new QWidget(m_pages);
        auto *l = new QGridLayout(page);
        l->addWidget(new QLabel(QStringLiteral("Project Name : "), page), 0, 0);
        m_nameEdit = new QLineEdit(page);
        m_nameEdit->setObjectName(QStringLiteral("ProjectNameEdit"));
        l->addWidget(m_nameEdit, 0, 1, 1, 2);
        l->addWidget(new QLabel(QStringLiteral("Project Path : "), page), 1, 0);
        m_pathEdit = new QLineEdit(page);
        m_pathEdit->setObjectName(QStringLiteral("ProjectPathEdit"));
        l->addWidget(m_pathEdit, 1, 1);
        m_browse = new QToolButton(page);
        m_browse->setObjectName(QStringLiteral("BrowseButton"));
        m_browse->setText(QStringLiteral("..."));
        connect(m_browse, &QToolButton::clicked, this, &TProjectWizardForm::browseFolder);
        l->addWidget(m_browse, 1, 2);
        l->setRowStretch(2, 1);
        l->setColumnStretch(1, 1);
        m_pages->addWidget(page);
    }
    // 2 device.
    {
        auto *page = new QWidget(m_pages);
        auto *l = new QVBoxLayout(page);
        m_vendors = new QTabBar(page);
        m_vendors->setObjectName(QStringLiteral("DevicesPager"));
        m_vendors->setExpanding(false);
        l->addWidget(m_vendors);
        // The columns are the visible text, a narrow spacer and the hidden key.
        m_grid = new QTableWidget(0, 3, page);
        m_grid->setObjectName(QStringLiteral("DeviceGrid"));
        m_grid->horizontalHeader()->hide();
        m_grid->verticalHeader()->hide();
        m_grid->setShowGrid(false);
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
        m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
        // Without this the style's minimum section size could keep the spacer column wider than
        // its 10 pixels.
        m_grid->horizontalHeader()->setMinimumSectionSize(0);
        m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
        m_grid->setColumnWidth(1, 10);
        m_grid->setColumnHidden(kKeyColumn, true);
        m_grid->setStyleSheet(QStringLiteral("QTableWidget { background: white; }"
                                             "QTableWidget::item:selected { background: #D6E8FA; color: black; }"));
        // Mouse events of a scroll area arrive at its viewport, not at the table itself, so the
        // filter has to be installed there.
        m_grid->viewport()->installEventFilter(this);
        // The first click of a double click already chooses the device; the double click chooses
        // it again and moves on to the next page.
        connect(m_grid, &QTableWidget::cellClicked, this, [this](int row, int) { gridCellClicked(row, false); });
        connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { gridCellClicked(row, true); });
        // Moving through the list with the keyboard chooses as a click does.
        connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
            // A row of -1 means the current cell was cleared, as when the grid is emptied. The
            // focus test leaves out changes made by code while the user is elsewhere, and family
            // headers or rows without a key leave the earlier choice standing.
            if (row >= 0 && m_grid->hasFocus() && RowKey(row) != QLatin1String("H") && !RowKey(row).isEmpty())
                m_selectedDevice = RowKey(row);
        });
        l->addWidget(m_grid, 1);
        m_pages->addWidget(page);
    }
    // 3 crystal.
    {
        auto *page = new QWidget(m_pages);
        auto *l = new QGridLayout(page);
        l->addWidget(new QLabel(QStringLiteral("Main crystal : "), page), 0, 0);
        m_xtal = new QComboBox(page);
        m_xtal->setObjectName(QStringLiteral("XTalBox"));
        m_xtal->setEditable(true);
        m_xtal->addItems(CrystalList);
        // Adding items to an empty combo box selects the first one. Clearing both index and text
        // makes the user choose a crystal, as an empty text fails the check on the last page.
        m_xtal->setCurrentIndex(-1);
        m_xtal->setEditText(QString());
        l->addWidget(m_xtal, 0, 1);
        l->addWidget(new QLabel(QStringLiteral("Hz"), page), 0, 2);
        l->setRowStretch(1, 1);
        l->setColumnStretch(1, 1);
        m_pages->addWidget(page);
    }
    // 4 confirmation.
    {
        auto *page = new QWidget(m_pages);
        auto *l = new QGridLayout(page);
        m_successPictureLabel = new QLabel(page);
        m_successPictureLabel->setObjectName(QStringLiteral("SuccessPicture"));
        m_success = new QLabel(page);
        m_success->setObjectName(QStringLiteral("SuccessLabel"));
        QFont bold = m_success->font();
        bold.setBold(true);
        m_success->setFont(bold);
        m_error = new QLabel(page);
        m_error->setObjectName(QStringLiteral("ErrorLabel"));
        m_error->setStyleSheet(QStringLiteral("color: #B00000;"));
        m_error->setWordWrap(true);
        l->addWidget(m_successPictureLabel, 0, 0);
        l->addWidget(m_success, 0, 1);
        l->addWidget(m_error, 1, 1);
        l->setRowStretch(2, 1);
        l->setColumnStretch(1, 1);
        m_pages->addWidget(page);
    }

    // Footer.
    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(10, 8, 10, 10);
    footer->addStretch(1);
    m_prev = new QPushButton(QStringLiteral("Back"), this);
    m_prev->setObjectName(QStringLiteral("PrevButton"));
    m_prev->setEnabled(false);
    m_next = new QPushButton(QStringLiteral("Next"), this);
    m_next->setObjectName(QStringLiteral("NextButton"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    for (QPushButton *b : {m_prev, m_next, m_cancel}) {
        // Buttons in a QDialog are auto-default unless told otherwise, and then Enter in the name
        // or path field would press one of them.
        b->setAutoDefault(false);
        footer->addWidget(b);
    }
    layout->addLayout(footer);
    connect(m_prev, &QPushButton::clicked, this, &TProjectWizardForm::Back);
    // One button serves both purposes, and m_finish is read at the time of the click. showPage
    // clears the flag and runChecks sets it, so accept is reached only from the last page.
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (m_finish)
            accept();
        else
            Next();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // 1. Theme; no device yet.
    ApplyTheme(this);
    m_selectedDevice.clear();
    // 2. One tab per vendor.
    if (const std::optional<QString> text = readWizardList()) {
        m_listText = *text;
        m_listLoaded = true;
        const TStreamIniFile ini(m_listText);
        for (const QString &vendor :
             CommaTextToList(ini.ReadString(QStringLiteral("VENDORS"), QStringLiteral("Value"), QString())))
            m_vendors->addTab(vendor);
        // The first tab is made current before FillDeviceGrid is called with the current index
        // below.
        if (m_vendors->count() > 0)
            m_vendors->setCurrentIndex(0);
    }
    // 3. The grid for the first vendor.
    if (m_vendors->count() > 0)
        FillDeviceGrid(m_vendors->currentIndex());
    // Connected only now because adding the first tab already emits currentChanged. The grid is
    // therefore filled once, by the direct call above, and afterwards by the signal.
    connect(m_vendors, &QTabBar::currentChanged, this, &TProjectWizardForm::FillDeviceGrid);
    // 4. First page.
    m_projectDir.clear();
    m_projectFileName.clear();
    showPage(0);
}

// Returns the text exactly as chosen or typed, without trimming or conversion. Only runChecks
// tells whether it is a usable number, so read it after the dialog has been accepted.
QString TProjectWizardForm::CrystalText() const
{
    return m_xtal->currentText();
}

// A row out of range, or one whose key cell is not set yet, gives an empty string. Callers rely on
// this instead of testing the row number first.
QString TProjectWizardForm::RowKey(int row) const
{
    const QTableWidgetItem *item = m_grid->item(row, kKeyColumn);
    return item ? item->text() : QString();
}

int TProjectWizardForm::RowOfDevice(const QString &device) const
{
    // Needed because a row without a key also reads as empty and would match. Only the current
    // vendor's rows are searched, so another vendor's device gives -1.
    if (device.isEmpty())
        return -1;
    for (int row = 0; row < m_grid->rowCount(); ++row)
        if (RowKey(row) == device)
            return row;
    return -1;
}

// Walks the list from vendor to families to devices, using each name found as the key of the next
// lookup. For family F1 with devices D1 and D2 the rows are 0 "F1 Family", 1 D1 and 2 D2. The
// choice is then taken from row 1, as row 0 is a header, so changing the tab discards the earlier
// device. With no rows the key is empty and runChecks reports a missing device.
void TProjectWizardForm::FillDeviceGrid(int vendorTab)
{
    // 1. No rows.
    m_grid->setRowCount(0);
    // 2. The vendor's families, read again.
    if (const std::optional<QString> text = readWizardList()) {
        // When the new read fails, the text from the last successful read is kept and the grid is
        // filled from that.
        m_listText = *text;
        m_listLoaded = true;
    }
    // An invalid tab index gives an empty text, and the grid then stays empty.
    const QString vendor = m_vendors->tabText(vendorTab);
    if (m_listLoaded && !vendor.isEmpty()) {
        const TStreamIniFile ini(m_listText);
        // 3. A header row per family, then its devices, one row at a time.
        const auto addRow = [this](const QString &text, const QString &key) {
            // The row count before the insertion is the index of the new last row.
            const int row = m_grid->rowCount();
            m_grid->insertRow(row);
            auto *cell = new QTableWidgetItem(text);
            if (key == QLatin1String("H")) {
                QFont bold = cell->font();
                bold.setBold(true);
                cell->setFont(bold);
                cell->setForeground(QColor(0x2E, 0x5E, 0x3E));
            } else {
                cell->setIcon(m_pictures.at(1));
                // Shading follows the grid row, headers included: a device in row 1 is grey and
                // the one in row 2 white.
                cell->setBackground(row % 2 ? QColor(0xF4, 0xF4, 0xF4) : QColor(Qt::white));
            }
            m_grid->setItem(row, 0, cell);
            // The spacer gets an item although it shows nothing, because itemAt returns null for a
            // cell without one and eventFilter would take a click there as outside the rows.
            m_grid->setItem(row, 1, new QTableWidgetItem);
            m_grid->setItem(row, kKeyColumn, new QTableWidgetItem(key));
            m_grid->setRowHeight(row, key == QLatin1String("H") ? 45 : 26);
        };
        for (const QString &family :
             CommaTextToList(ini.ReadString(QStringLiteral("VENDORSFAMILIES"), vendor, QString()))) {
            addRow(family + QStringLiteral(" Family"), QStringLiteral("H"));
            for (const QString &device :
                 CommaTextToList(ini.ReadString(QStringLiteral("FAMILIES"), family, QString())))
                addRow(device + QStringLiteral("  -  Flash: ") + ini.ReadString(device, QStringLiteral("Flash"), QString()) +
                           QStringLiteral("   Ram: ") + ini.ReadString(device, QStringLiteral("Ram"), QString()),
                       device);
        }
    }
    // 4. The vendor's first device.
    m_selectedDevice = RowKey(1);
}

bool TProjectWizardForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // A click outside every cell makes row 0 current.
        const QPoint point = static_cast<QMouseEvent *>(event)->position().toPoint();
        // Row 0 is a family header, so only the highlight moves and m_selectedDevice keeps its
        // value. The event is then passed on, so the table still handles the release itself.
        if (!m_grid->itemAt(point) && m_grid->rowCount() > 0)
            m_grid->setCurrentCell(0, 0);
    }
    return QDialog::eventFilter(watched, event);
}

void TProjectWizardForm::gridCellClicked(int row, bool doubleClick)
{
    const QString key = RowKey(row);
    // A click on a family header changes nothing, and a double click on one does not advance the
    // wizard.
    if (key.isEmpty() || key == QLatin1String("H"))
        return;
    m_selectedDevice = key;
    if (doubleClick)
        Next();
}

void TProjectWizardForm::browseFolder()
{
    const QString start = m_pathEdit->text();
    const QString caption = QStringLiteral("Please Select a folder");
    // An installed browser replaces Qt's folder dialog. Either one returns an empty string when
    // the user cancels, and the path already entered is then kept.
    const QString chosen = folderBrowser() ? folderBrowser()(this, caption, start)
                                           : QFileDialog::getExistingDirectory(this, caption, start);
    if (!chosen.isEmpty())
        m_pathEdit->setText(chosen);
}

void TProjectWizardForm::Next()
{
    // The limit keeps the index within the five pages and within kSubCaptions. Incomplete answers
    // do not hold the user back here; they are reported on the last page.
    if (m_pageIndex < 4)
        showPage(m_pageIndex + 1);
}

void TProjectWizardForm::Back()
{
    if (m_pageIndex > 0)
        showPage(m_pageIndex - 1);
}

// Expects an index from 0 to 4, which is used on kSubCaptions without a check. Next and Back keep
// to that range.
void TProjectWizardForm::showPage(int index)
{
    m_pageIndex = index;
    m_pages->setCurrentIndex(index);
    m_subCaption->setText(QString::fromUtf8(kSubCaptions[index]));
    m_prev->setEnabled(index > 0);
    // The button is reset to a plain, enabled "Next" on each page change, which undoes what
    // runChecks did when the user goes back from the last page. The reset must stay ahead of the
    // switch, or it would overwrite the result for page 4.
    m_finish = false;
    m_next->setText(QStringLiteral("Next"));
    m_next->setEnabled(true);
    switch (index) {
    case 1: m_nameEdit->setFocus(); break;
    case 2: {
        // Puts the highlight back on the remembered device, which may differ from the current cell
        // after a click on a header or on empty space.
        const int row = RowOfDevice(m_selectedDevice);
        if (row >= 0)
            m_grid->setCurrentCell(row, 0);
        m_grid->setFocus();
        break;
    }
    case 3: m_xtal->setFocus(); break;
    case 4:
        // Runs at each arrival, so answers corrected after going back are judged afresh.
        runChecks();
        break;
    default: break;
    }
}

// Runs the checks in order without stopping at the first failure. The label holds one message and
// each failure replaces the one before, so the last failing check is the one shown: with both the
// name and the crystal empty, the user reads the crystal message.
void TProjectWizardForm::runChecks()
{
    m_error->clear();
    bool failed = false;
    const auto fail = [&](const QString &text) {
        m_error->setText(text);
        failed = true;
    };
    // 1. Configured, until a check fails.
    m_successPicture = 2;
    m_success->setText(QStringLiteral("Your project has been successfully configured !"));
    // 2. The answers.
    const QString name = m_nameEdit->text();
    const QString folder = m_pathEdit->text();
    // Both results are stored even if a check fails later, so they count only once the dialog has
    // been accepted. The name "blink" gives "blink.kvproj", and so does "blink.v2", because the
    // part after the last dot is replaced.
    m_projectDir = withTrailingDelimiter(folder);
    m_projectFileName = changeExtension(name, QStringLiteral(".kvproj"));
    // 3. A name, and only a name: it never reaches another folder.
    bool nameOk = true;
    if (name.isEmpty()) {
        fail(QStringLiteral("Set a Filename for your project"));
        nameOk = false;
    } else if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
               name.contains(QLatin1String(".."))) {
        // The test for ".." looks anywhere in the name, so "a..b" is refused as well.
        fail(ProjectNameHasPathText);
        nameOk = false;
    }
    // 4., 5.
    if (folder.isEmpty())
        fail(QStringLiteral("Select a directory for your project"));
    if (m_selectedDevice.isEmpty())
        fail(QStringLiteral("Set a Device Target please !"));
    // 6. An existing project first, then the folder is tried for writing.
    if (nameOk && !folder.isEmpty() && !m_selectedDevice.isEmpty()) {
        // Disk checks wait until name, folder and device are all present, so no path is built from
        // a missing or refused part.
        const QString target = m_projectDir + m_projectFileName;
        // The trial uses a sibling name, "blink.tmp" for "blink.kvproj", so the project's own file
        // name is not touched by it.
        if (QFileInfo::exists(target))
            fail(QStringLiteral("Project already exists! Please Change the name of your project"));
        else if (!CanCreateFile(changeExtension(target, QStringLiteral(".tmp"))))
            fail(QStringLiteral("Project filename is not valid or directory does not exists.") + QLatin1Char('\n') +
                 QStringLiteral("Please verify your path."));
    }
    // 7. The crystal: a whole number of hertz.
    const QString crystal = CrystalText();
    if (crystal.isEmpty()) {
        fail(QStringLiteral("Select a crystal please"));
    } else {
        // At most nine digits keeps the conversion far from overflow, and a sign, space, decimal
        // point or unit fails the match. "0" matches but falls below 1, "50000001" exceeds the
        // limit, and "8000000" passes.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
        const bool whole = digits.match(crystal).hasMatch();
        const qlonglong hertz = whole ? crystal.toLongLong() : 0;
        if (!whole || hertz < 1 || hertz > 50000000)
            fail(CrystalRangeText);
    }
    // 8.
    if (failed) {
        // The number is an index into m_pictures, so it must match the order in which the
        // constructor fills that list.
        m_successPicture = 3;
        m_success->setText(QStringLiteral("Your project has not been configured !"));
    }
    m_successPictureLabel->setPixmap(m_pictures.at(m_successPicture).pixmap(48, 48));
    // The flag is set after a failure too. What then blocks accept is the disabled button, leaving
    // the user to go back or cancel.
    m_finish = true;
    m_next->setText(QStringLiteral("Finish"));
    m_next->setEnabled(!failed);
}

} // namespace velmora::core
