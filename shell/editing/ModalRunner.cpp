/*
 * Runs a modal dialog through the installed runner, or with exec() if none is set, and returns its
 * result.
 */
#include "shell/editing/ModalRunner.h"

namespace velmora::shell {

namespace {
TModalRunner g_runner;
}

int RunModal(QDialog &dialog)
{
    if (g_runner)
        return g_runner(dialog);
    return dialog.exec();
}

TModalRunner setModalRunner(TModalRunner runner)
{
    TModalRunner previous = std::move(g_runner);
    g_runner = std::move(runner);
    return previous;
}

} // namespace velmora::shell
