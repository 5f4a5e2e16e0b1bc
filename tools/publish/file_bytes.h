#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Whole-file reads and writes. A read fails when the file grows or shrinks
// while it is read; a write fails unless every byte reached the file.
bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes);
bool writeFileBytes(const std::string& path, const void* data, size_t size);
// Writes beside the path first and then renames, so that readers see the
// old file or the new one, never a part.
bool replaceFileBytes(const std::string& path, const std::string& text);
