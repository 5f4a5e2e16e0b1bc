#include <windows.h>

#include "platform/replace_file.h"
#include "platform/win32/wide_path.h"

namespace platform {

// Windows files carry no permission bits of their own to keep. A running
// program's file cannot be replaced here; the updater takes the script road.
bool replaceFileKeepingMode(const std::string& replacement, const std::string& target) {
    return ::MoveFileExW(win32::widePath(replacement).c_str(), win32::widePath(target).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

}  // namespace platform
