#pragma once

// How the editing commands show their modal dialogs. The program runs them
// with exec(); a test installs a runner that fills the dialog and presses
// its buttons, so the same command code runs without a user.

#include <QDialog>

#include <functional>

namespace velmora::shell {

// Returns the dialog's result (QDialog::Accepted for Ok).
using TModalRunner = std::function<int(QDialog &dialog)>;

int RunModal(QDialog &dialog);
// nullptr restores exec(); returns the previous runner.
TModalRunner setModalRunner(TModalRunner runner);

} // namespace velmora::shell
