/*
 * Declares the factory for a GTK exit prompt that reports OK through events.
 */
#pragma once

#include <memory>

#include "platform/control_windows.h"

namespace platform {

std::unique_ptr<ExitPromptWindow> createGtkExitPrompt(const ExitPromptForm& form,
                                                      ExitPromptEvents& events);

}  // namespace platform
