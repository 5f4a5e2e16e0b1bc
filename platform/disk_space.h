#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The free bytes (all of them, not only the caller's share) of the file
// system that holds path, or would hold it: a folder not made yet is asked
// through its nearest existing parent. Nothing when the system cannot tell.
std::optional<uint64_t> freeDiskBytes(const std::string& path);

// The person's home folder, without a separator at its end; empty when
// unknown.
std::string homeFolder();

}  // namespace platform
