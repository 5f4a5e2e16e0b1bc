#pragma once

#include <string>

#include "base/mem_stream.h"

// Bytes packed in the LZMA alone layout, as the content server delivers
// items, made with liblzma's encoder at a fast preset.
std::string packLzmaAlone(const std::string& bytes);

// A stream holding exactly these bytes, positions 0.
RefPtr<MemStream> memStreamOf(const std::string& bytes);
