/*
 * Looks up the PNG bytes held for an id and decodes them; a null decode result leads to the
 * placeholder.
 */
#include "launcher/ui/skin_picture_source.h"

#include "launcher/pictures/launcher_pictures.h"
#include "launcher/ui/placeholder_pictures.h"

std::unique_ptr<platform::Picture> skinPicture(int32_t id) {
    const std::span<const uint8_t> png = launcherPicture(id);
    if (std::unique_ptr<platform::Picture> picture = platform::decodePng(png.data(), png.size())) {
        return picture;
    }
    return placeholderPicture(id);
}
