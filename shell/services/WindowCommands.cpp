/*
 * Opens the windows and pages that the main window's remaining commands stand for. Windows come
 * from a registry of factories keyed by action name, which both the click handlers and the
 * enabling rules consult at the time of use, so factories may be registered before or after
 * installation. Web addresses, favourites and the site command go through the document manager.
 * The favourites live in the settings; the box is a copy that is refilled after a change.
 * Datasheet and manual rules share one cache, while the clicks ask the device definitions
 * directly.
 */
#include "shell/services/WindowCommands.h"

#include "core/settings/ApplicationSettings.h"
#include "core/project/ProjectDefinitionUnit.h"
#include "core/base/Prompter.h"
#include "core/project/ui/FavoriteManagementUnit.h"
#include "platform/ui/ActionUpdater.h"
#include "shell/documents/DocumentManagerUnit.h"
#include "shell/main/MainUnit.h"
#include "shell/main/Velmorix.h"
#include "toolchain/devices/DeviceDefinitionUtils.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QHash>
#include <QLineEdit>
#include <QPointer>

#include <memory>

namespace velmora::shell {

namespace {

// One registered command. Last is a QPointer, so it turns null by itself when the window is
// destroyed, and a single window can then be made anew.
struct TEntry {
    TCommandWindowFactory Factory;
    bool Single = true;
    QPointer<QWidget> Last;
};

// A local static is built on first use, so registration works even from another unit's static
// initialisation.
QHash<QString, TEntry> &registry()
{
    static QHash<QString, TEntry> r;
    return r;
}

// Each name is both the action's name in the main window and the key in the registry, so the two
// must match exactly. Names without an action are skipped at installation.
const char *const kWindowCommands[] = {"ShowUARTTerminalButton", "ShowTCPIPTerminalButton", "ShowASCIIChartButton",
                                       "ConvertButton",          "ShowCodeSnippetButton",   "PrintSetupButton",
                                       "ShowAboutButton",        "ShowHelpButton"};

void openCommandWindow(TMainForm *form, const QString &name)
{
    auto it = registry().find(name);
    if (it == registry().end() || !it->Factory)
        return;
    // A window that was closed but not deleted still counts as the one window: it is shown again
    // with its old state instead of being rebuilt.
    if (it->Single && it->Last) {
        it->Last->show();
        it->Last->raise();
        it->Last->activateWindow();
        return;
    }
    // For commands that are not single, Last follows the newest window and the earlier ones are no
    // longer tracked here.
    it->Last = it->Factory(form);
}

// The search button passes false, so an empty box does nothing. The Return key and a chosen
// favourite pass true and hand on even an empty text.
void openWebAddress(TMainForm *form, bool evenEmpty)
{
    QLineEdit *edit = form->WebEdit();
    if (!edit || (edit->text().isEmpty() && !evenEmpty))
        return;
    if (TDocumentManager *d = DocumentManager())
        d->OpenWebPage(edit->text());
    edit->clearFocus();
}

QString currentDevice()
{
    core::TIDEProject *p = core::CurrentProject();
    return p ? p->Device() : QString();
}

// Whether the current device's definition names a datasheet and a user
// manual. The rules ask at every key and the answer comes from the
// definition files: it is looked up once per device, and again when the
// program comes back to the front (the files may have changed meanwhile).
class TDeviceDocuments
{
public:
    bool datasheet() { return lookUp() && m_datasheet; }
    bool userManual() { return lookUp() && m_userManual; }
    // Dropping the flag is enough: the next question reads the definition again even when the
    // device is the same.
    void forget() { m_known = false; }

private:
    // True when a project is open; its device's answers are then known.
    bool lookUp()
    {
        // Without a project the answer is no, and the cached device is left alone for when a
        // project is open again.
        if (!core::CurrentProject())
            return false;
        const QString device = currentDevice();
        if (!m_known || device != m_device) {
            // A definition that cannot be read throws, and nothing is kept.
            const bool datasheet = toolchain::HasDeviceDatasheet(device);
            const bool userManual = toolchain::HasDeviceUserManual(device);
            m_device = device;
            m_datasheet = datasheet;
            m_userManual = userManual;
            m_known = true;
        }
        return true;
    }

    QString m_device;
    bool m_known = false;
    bool m_datasheet = false;
    bool m_userManual = false;
};

void refillFavorites(TMainForm *form)
{
    QComboBox *box = form->FavoriteBox();
    const core::TSettings *settings = core::IDESettings();
    if (!box || !settings)
        return;
    // Clearing, filling and selecting would each report index changes; listeners of the box should
    // not take a refill for a choice.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(settings->Favorites);
    // With three favourites the first is shown; with none the index is -1, which means no
    // selection.
    box->setCurrentIndex(box->count() > 0 ? 0 : -1);
}

// The favourites label opens the manager.
class TFavoriteLabelFilter : public QObject
{
public:
    explicit TFavoriteLabelFilter(TMainForm *form)
        : QObject(form), m_form(form)
    {
    }

protected:
    // Acts on the release of any mouse button, then lets the event go on to the label.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            FavoriteLabelClick(m_form);
        return QObject::eventFilter(watched, event);
    }

private:
    TMainForm *m_form;
};

} // namespace

// An empty run shows the dialog modally and takes Accepted as yes. A given run replaces that step,
// and its result alone decides whether the favourites are stored.
void FavoriteLabelClick(TMainForm *form, const std::function<bool(core::TFavoriteManagementForm &)> &run)
{
    core::TSettings *settings = core::IDESettings();
    if (!settings)
        return;
    core::TFavoriteManagementForm dialog(settings->Favorites, form);
    if (!(run ? run(dialog) : dialog.exec() == QDialog::Accepted))
        return;
    // The settings change before the save, and the box is refilled from them, so box and settings
    // agree.
    settings->Favorites = dialog.Favorites();
    core::saveOrTell(ApplicationTitle, [settings] { settings->SaveSettings(); });
    refillFavorites(form);
    // The manager may also return an address to visit. It is opened directly, after the list is
    // stored, and an empty one means that no page was chosen.
    if (!dialog.ChosenAddress.isEmpty() && form->WebEdit()) {
        form->WebEdit()->setText(dialog.ChosenAddress);
        if (TDocumentManager *d = DocumentManager())
            d->OpenWebPage(dialog.ChosenAddress);
    }
}

void AddToFavoriteItemClick(TMainForm *form)
{
    core::TSettings *settings = core::IDESettings();
    if (!settings || !form->WebEdit())
        return;
    settings->Favorites << form->WebEdit()->text();
    refillFavorites(form);
    core::saveOrTell(ApplicationTitle, [settings] { settings->SaveSettings(); });
}

void registerCommandWindow(const QString &actionName, TCommandWindowFactory factory, bool single)
{
    // Registering a name again replaces the factory and the mode but keeps Last, so a window that
    // is already open is still found.
    TEntry &e = registry()[actionName];
    e.Factory = std::move(factory);
    e.Single = single;
}

void unregisterCommandWindow(const QString &actionName)
{
    // The entry goes and the command turns off at the next update. An open window stays open but
    // is no longer reported by commandWindow.
    registry().remove(actionName);
}

QWidget *commandWindow(const QString &actionName)
{
    // constFind and not operator[], which would insert an empty entry; the rules test contains()
    // and would then enable a command that has no factory.
    auto it = registry().constFind(actionName);
    return it == registry().constEnd() ? nullptr : it->Last.data();
}

void installWindowCommands(TMainForm *form)
{
    platform::ui::TActionUpdater *updater = form->ActionUpdater();
    for (const char *n : kWindowCommands) {
        const QString name = QString::fromLatin1(n);
        if (QAction *a = form->action(name)) {
            QObject::connect(a, &QAction::triggered, form, [form, name] { openCommandWindow(form, name); });
            updater->setEnabledRule(a, [name] { return registry().contains(name); });
        }
    }
    if (QAction *a = form->action(QStringLiteral("ShowWelcomePageAction"))) {
        QObject::connect(a, &QAction::triggered, form, [a] {
            TDocumentManager *d = DocumentManager();
            if (!d)
                return;
            // Qt toggles a checkable action before it emits triggered, so this is the new state:
            // checked shows the page, unchecked closes it.
            if (a->isChecked()) {
                d->ShowWelcomePage();
                return;
            }
            for (int i = 0; i < d->DocumentCount(); ++i)
                if (d->GetDocument(i)->DocumentClass() == 0) {
                    // Closing may change the document list, so the loop stops at once and does not
                    // go on with a stale index.
                    d->GetDocument(i)->Close();
                    break;
                }
        });
        updater->setEnabledRule(a, [] { return core::IDESettings() && core::IDESettings()->ShowWelcomePage; });
    }
    // Shared by both rules and the state handler; the cache lives as long as one of these lambdas
    // does.
    auto documents = std::make_shared<TDeviceDocuments>();
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, form, [documents](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            documents->forget();
    });
    if (QAction *a = form->action(QStringLiteral("ShowDSAction"))) {
        QObject::connect(a, &QAction::triggered, form, [] {
            // Asked afresh rather than from the cache, because the files may have changed since
            // the rule last looked.
            if (toolchain::HasDeviceDatasheet(currentDevice()))
                toolchain::OpenDeviceDatasheet(currentDevice());
        });
        updater->setEnabledRule(a, [documents] { return documents->datasheet(); });
    }
    if (QAction *a = form->action(QStringLiteral("ShowUMAction"))) {
        QObject::connect(a, &QAction::triggered, form, [] {
            if (toolchain::HasDeviceUserManual(currentDevice()))
                toolchain::OpenDeviceUserManual(currentDevice());
        });
        updater->setEnabledRule(a, [documents] { return documents->userManual(); });
    }
    if (QAction *a = form->action(QStringLiteral("GotoTovalekSiteAction"))) {
        QObject::connect(a, &QAction::triggered, form, [] {
            if (core::IDESettings() && !core::IDESettings()->MainWebSite.isEmpty())
                if (TDocumentManager *d = DocumentManager())
                    d->OpenWebPage(core::IDESettings()->MainWebSite);
        });
        updater->setEnabledRule(a, [] { return core::IDESettings() && !core::IDESettings()->MainWebSite.isEmpty(); });
    }
    if (QAction *a = form->action(QStringLiteral("WebSearchButton"))) {
        QObject::connect(a, &QAction::triggered, form, [form] { openWebAddress(form, false); });
        updater->setEnabledRule(a, [] { return true; });
    }
    if (QComboBox *box = form->FavoriteBox()) {
        refillFavorites(form);
        // The activated signal comes from the user's choice, also when the same entry is chosen
        // again, so the first favourite can be opened although it is already selected.
        QObject::connect(box, &QComboBox::activated, form, [form, box](int index) {
            if (index < 0 || !form->WebEdit())
                return;
            form->WebEdit()->setText(box->itemText(index));
            openWebAddress(form, true);
        });
        // The box's menu holds the ribbon's own item.
        if (QAction *add = form->action(QStringLiteral("AddToFavoriteItem"))) {
            QObject::connect(add, &QAction::triggered, form, [form] { AddToFavoriteItemClick(form); });
            updater->setEnabledRule(add, [] { return true; });
        }
    }
    if (auto *label = form->findChild<QLabel *>(QStringLiteral("FavoriteLabel")))
        label->installEventFilter(new TFavoriteLabelFilter(form));
    if (QLineEdit *edit = form->WebEdit())
        QObject::connect(edit, &QLineEdit::returnPressed, form, [form] { openWebAddress(form, true); });
}

} // namespace velmora::shell
