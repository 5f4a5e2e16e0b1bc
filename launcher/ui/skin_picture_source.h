#pragma once

#include <cstdint>
#include <memory>

#include "platform/picture.h"

// The main window's picture of a resource id: the one built into the
// program, or a plain stand-in of the right size when it lacks one (so a
// damaged picture never shifts the layout).
std::unique_ptr<platform::Picture> skinPicture(int32_t id);
