#pragma once

#include <memory>

#include "platform/folder_widgets.h"

namespace platform::win32 {

// A read-only edit control over the skin window and the shell's folder
// browser (SHBrowseForFolderW). COM must be initialised on the loop thread.
std::unique_ptr<FolderWidgets> createFolderWidgets();

}  // namespace platform::win32
