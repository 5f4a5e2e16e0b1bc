/*
 * Writes a chunk index as bytes and reads it back. The writer appends the fields in order; the
 * reader takes them through one cursor that will not pass the end, and a false at any depth ends
 * in no index at all. Counts are held to the bytes still left before a vector is sized by them, so
 * a short input cannot ask for much memory. Bytes left over are refused too, which lets an
 * accepted index write back to the same bytes.
 */
#include "engine/chunk_index.h"

#include <cstring>
#include <unordered_set>

namespace {

constexpr char kMagic[] = "vela-chunks 1\n";
// Leaves out the string's closing zero, which is not in the file: 14 bytes.
constexpr size_t kMagicBytes = sizeof kMagic - 1;
constexpr size_t kChunkEntryBytes = 32 + 4 + 4;

// Low byte first on any machine: 300 in 2 bytes becomes 2C 01. Bits above the given bytes are
// dropped, so the value must fit its field.
void putNumber(std::string& text, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) {
        text += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// Reads the index front to back; any read past the end fails it.
class IndexCursor {
  public:
    IndexCursor(const char* data, size_t size)
        : data_(reinterpret_cast<const uint8_t*>(data)), left_(size) {}

    // On false the value and the cursor stay as they were. At most 8 bytes fit the value.
    bool number(uint64_t& value, size_t bytes) {
        if (left_ < bytes) {
            return false;
        }
        value = 0;
        for (size_t i = 0; i < bytes; ++i) {
            // Widened before the shift: as a plain int, a high byte shifted by 24 would run into
            // the sign bit.
            value |= uint64_t{data_[i]} << (8 * i);
        }
        skip(bytes);
        return true;
    }
    bool bytes(void* into, size_t count) {
        if (left_ < count) {
            return false;
        }
        std::memcpy(into, data_, count);
        skip(count);
        return true;
    }
    size_t left() const { return left_; }

  private:
    void skip(size_t count) {
        data_ += count;
        left_ -= count;
    }
    const uint8_t* data_;
    size_t left_;
};

bool readChunk(IndexCursor& cursor, ChunkRef& chunk) {
    uint64_t size = 0;
    uint64_t stored = 0;
    // Both sizes are checked as 64-bit numbers, before they are narrowed. A stored size equal to
    // the size passes: it marks a chunk stored as it is.
    if (!cursor.bytes(chunk.name.data(), chunk.name.size()) || !cursor.number(size, 4) ||
        !cursor.number(stored, 4) || size == 0 || size > kMostChunkBytes || stored == 0 ||
        stored > size) {
        return false;
    }
    chunk.size = static_cast<uint32_t>(size);
    chunk.stored = static_cast<uint32_t>(stored);
    return true;
}

bool readItem(IndexCursor& cursor, ItemChunks& item) {
    uint64_t nameBytes = 0;
    uint64_t count = 0;
    if (!cursor.number(nameBytes, 2) || nameBytes == 0 || nameBytes > kMostItemNameBytes) {
        return false;
    }
    item.item.resize(static_cast<size_t>(nameBytes));
    // Dividing what is left cannot overflow as multiplying the count could. With 100 bytes left,
    // at most 2 chunks of 40 bytes pass.
    if (!cursor.bytes(item.item.data(), item.item.size()) || !cursor.number(count, 4) ||
        count > cursor.left() / kChunkEntryBytes) {
        return false;
    }
    item.chunks.resize(static_cast<size_t>(count));
    uint64_t total = 0;
    for (ChunkRef& chunk : item.chunks) {
        if (!readChunk(cursor, chunk)) {
            return false;
        }
        total += chunk.size;
    }
    // The sum cannot wrap: fewer than 2^32 chunks of at most 2^20 bytes stay below 2^52. An item
    // of no chunks passes with a total of 0.
    return total <= kMostIndexedItemBytes;
}

}  // namespace

uint64_t ItemChunks::size() const {
    uint64_t total = 0;
    for (const ChunkRef& chunk : chunks) {
        total += chunk.size;
    }
    return total;
}

std::string chunkIndexText(const std::vector<ItemChunks>& items) {
    std::string text(kMagic, kMagicBytes);
    putNumber(text, items.size(), 4);
    for (const ItemChunks& item : items) {
        putNumber(text, item.item.size(), 2);
        text += item.item;
        putNumber(text, item.chunks.size(), 4);
        for (const ChunkRef& chunk : item.chunks) {
            text.append(reinterpret_cast<const char*>(chunk.name.data()), chunk.name.size());
            putNumber(text, chunk.size, 4);
            putNumber(text, chunk.stored, 4);
        }
    }
    return text;
}

std::optional<std::vector<ItemChunks>> readChunkIndex(const char* data, size_t size) {
    if (size < kMagicBytes || std::memcmp(data, kMagic, kMagicBytes) != 0) {
        return std::nullopt;
    }
    IndexCursor cursor(data + kMagicBytes, size - kMagicBytes);
    uint64_t count = 0;
    // Each item takes at least its name length, one name byte and its count.
    if (!cursor.number(count, 4) || count > kMostIndexedItems || count > cursor.left() / 7) {
        return std::nullopt;
    }
    std::vector<ItemChunks> items(static_cast<size_t>(count));
    std::unordered_set<std::string> names;
    for (ItemChunks& item : items) {
        // The set refuses a second entry of the same name, so a lookup by name has one answer.
        if (!readItem(cursor, item) || !names.insert(item.item).second) {
            return std::nullopt;
        }
    }
    if (cursor.left() != 0) {
        return std::nullopt;
    }
    return items;
}

// Compares names exactly, case included, and walks the whole index. The pointer leads into the
// caller's vector and is good while that vector is neither changed nor destroyed.
const ItemChunks* findItemChunks(const std::vector<ItemChunks>& index, const std::string& item) {
    for (const ItemChunks& entry : index) {
        if (entry.item == item) {
            return &entry;
        }
    }
    return nullptr;
}
