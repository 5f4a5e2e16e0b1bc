#include "launcher/pictures/launcher_pictures.h"

#include <string>

// Defined by the embedding generated from the PNG files (see CMakeLists.txt).
std::span<const uint8_t> launcherPictureFile(const std::string& fileName);

std::span<const uint8_t> launcherPicture(int resourceId) {
    return launcherPictureFile(std::to_string(resourceId) + ".png");
}
