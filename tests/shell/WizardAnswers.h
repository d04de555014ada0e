#pragma once

// Answers the new-project wizard once the command shows it, through its
// controls as a user would: name, folder, device, crystal, then Finish.
// `answered` says what happened: "finished <device>", "no device <device>"
// or "refused: <the wizard's message>" (the wizard is cancelled then).
// `afterFinish` runs right after Finish is pressed, before the command goes
// on (a test can spoil the folder there).

#include "core/project/ui/ProjectWizardUnit.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace velmora::test {

inline void answerWizard(const QString &name, const QString &folder, const QString &device, const QString &crystal,
                         QString *answered, std::function<void()> afterFinish = {})
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto *w = qobject_cast<core::TProjectWizardForm *>(QApplication::activeModalWidget());
        if (!w)
            return;
        timer->stop();
        timer->deleteLater();
        QTest::mouseClick(w->NextButton(), Qt::LeftButton);
        w->ProjectNameEdit()->setText(name);
        w->ProjectPathEdit()->setText(folder);
        QTest::mouseClick(w->NextButton(), Qt::LeftButton);
        for (int tab = 0; tab < w->DevicesPager()->count() && w->RowOfDevice(device) < 0; ++tab)
            w->DevicesPager()->setCurrentIndex(tab);
        const int row = w->RowOfDevice(device);
        if (row < 0) {
            *answered = QStringLiteral("no device ") + device;
            w->reject();
            return;
        }
        QTableWidget *grid = w->DeviceGrid();
        grid->scrollToItem(grid->item(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 0)).center());
        QTest::mouseClick(w->NextButton(), Qt::LeftButton);
        w->XTalBox()->setEditText(crystal);
        QTest::mouseClick(w->NextButton(), Qt::LeftButton);
        if (!w->NextIsFinish() || !w->NextButton()->isEnabled()) {
            *answered = QStringLiteral("refused: ") + w->ErrorLabel()->text();
            w->reject();
            return;
        }
        *answered = QStringLiteral("finished ") + w->SelectedDevice();
        QTest::mouseClick(w->NextButton(), Qt::LeftButton);
        if (afterFinish)
            afterFinish();
    });
    timer->start();
}

} // namespace velmora::test
