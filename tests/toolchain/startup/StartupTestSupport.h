#pragma once

// Installation data for the start-up configuration tests: device definition
// files and a resource library made in a temporary program folder.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include "tests/support/TestSupport.h"

namespace velmora::test {

// A fixture of tests/data/startup.
QString startupFixture(const QString &name);

// Writes McuDefs/<device>.def under the program folder from component text.
void writeDeviceDefinition(const QString &programFolder, const QString &device,
                           const QString &componentText);
// The LPC1768 definition of tests/data/startup.
void writeLpc1768Definition(const QString &programFolder);

// Packs TEXT resources (name, stored bytes) into libvexa.rcc of the program
// folder with Qt's resource compiler.
void writeResourceLibrary(const QString &programFolder,
                          const QList<QPair<QString, QByteArray>> &storedResources);

// A start-up template of the repository's installation data.
QByteArray shippedStartupTemplate(const QString &name);

} // namespace velmora::test
