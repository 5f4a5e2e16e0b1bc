#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The free bytes (all of them, not only the caller's share) of the file
// system that holds path, or would hold it: a folder not made yet is asked
// through its nearest existing parent. Nothing when the system cannot tell.
std::optional<uint64_t> freeDiskBytes(const std::string& path);

// The bytes the calling user may still write on the file system that holds
// the existing folder: what a run can fill before its writes fail. Nothing
// when the system cannot tell.
std::optional<uint64_t> writableDiskBytes(const std::string& folder);

// The person's home folder, without a separator at its end; empty when
// unknown.
std::string homeFolder();

// Where a client goes when the person has chosen no folder: "Games/" in the
// home folder on POSIX systems; on Windows the root of the first drive from
// D: to Z: ("E:\"), else "C:\". Made only when the download starts.
std::string defaultInstallFolder();

}  // namespace platform
