#pragma once

#include <functional>
#include <map>
#include <memory>

#include "launcher/skin/skin_elements.h"

// Pictures by resource id, decoded once: every element that names an id
// shares one picture object, and an id without a picture stays without one.
class SkinImages {
  public:
    // The picture behind an id; empty when there is none.
    using Source = std::function<std::unique_ptr<platform::Picture>(int32_t id)>;

    explicit SkinImages(Source source) : source_(std::move(source)) {}

    SkinPicture load(int32_t id);

  private:
    Source source_;
    std::map<int32_t, SkinPicture> cache_;
};
