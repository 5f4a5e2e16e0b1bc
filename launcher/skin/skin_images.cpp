/*
 * Remembers the source's answer for each id, an empty one too, so misses aren't retried.
 */
#include "launcher/skin/skin_images.h"

SkinPicture SkinImages::load(int32_t id) {
    const auto found = cache_.find(id);
    if (found != cache_.end()) {
        return found->second;
    }
    SkinPicture picture = source_(id);
    cache_[id] = picture;
    return picture;
}
