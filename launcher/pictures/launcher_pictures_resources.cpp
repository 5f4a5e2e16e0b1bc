#include <windows.h>

#include "launcher/pictures/launcher_pictures.h"

// The pictures are resources of type "PNG" in the program's own file
// (launcher_pictures.rc); a resource stays mapped as long as the program runs.
std::span<const uint8_t> launcherPicture(int resourceId) {
    HMODULE program = ::GetModuleHandleW(nullptr);
    HRSRC found = ::FindResourceW(program, MAKEINTRESOURCEW(resourceId), L"PNG");
    HGLOBAL loaded = found ? ::LoadResource(program, found) : nullptr;
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes) {
        return {};
    }
    return {static_cast<const uint8_t*>(bytes), ::SizeofResource(program, found)};
}
