#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Far beyond any real configuration, manifest or variant table, in line with
// the local record's own limit: what the server sends past it is refused.
inline constexpr uint64_t kMaxChannelDocumentBytes = 64 * 1024 * 1024;

// The channel configuration "config.xml" names the current version:
//
//   <s3config><filever><version id="20240501"/>...
//
// Each step takes the first child element only; a later sibling of the same
// name is not looked at. The version folder on the server is the channel
// folder followed by the id and "/".

// False when the path is missing or the text is not well-formed.
bool readChannelVersion(const char* text, size_t length, std::string& versionId);
