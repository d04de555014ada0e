#pragma once

#include "core/base/Prompter.h"

namespace velmora::shell {

// Questions and messages of the model code as the desktop's message boxes,
// over the active window.
class TDialogPrompter : public core::IPrompter
{
public:
    core::PromptAnswer ask(core::PromptKind kind, const QString &caption, const QString &text,
                           core::PromptButtons buttons) override;
};

} // namespace velmora::shell
