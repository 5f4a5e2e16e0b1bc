#pragma once

#include <cstdint>
#include <span>
#include <string>

// The publisher's age-appropriateness notice, built into the program from
// launcher/ui/age_notice.txt.
std::string ageNoticeText();

// The launcher's built-in text files by file name; empty for any other name.
std::span<const uint8_t> launcherTextFile(const std::string& fileName);
