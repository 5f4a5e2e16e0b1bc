#pragma once

#include <cstdint>
#include <optional>

#include "engine/file_item.h"

// What the server sends for an item is untrusted: these are the limits and
// checks that stand between its bytes and the item's place.

// The item's size as the manifest states it: the installed file's bytes.
// Nothing when the manifest gives no usable size.
std::optional<uint64_t> statedSize(const FileItem& item);

// The most bytes the server may send for the item, known before the first
// byte is read: a packed item may be a little larger than its contents when
// they do not compress; an item delivered as it is, exactly its size. An item
// without a size is held to what one item may be at all.
uint64_t bodyLimitOf(const FileItem& item);
