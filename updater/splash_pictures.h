#pragma once

#include <cstdint>
#include <span>
#include <string>

// The splash pictures built into the program (from updater/pictures), by file
// name: "129.png" to "135.png". Empty for any other name.
std::span<const uint8_t> splashPictureFile(const std::string& fileName);
