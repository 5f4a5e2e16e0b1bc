#pragma once

#include <string>

#include "platform/stop_flag.h"

// Unpacks a 7-Zip archive with the external extractor program: full paths,
// every existing file overwritten without a question, into outputFolder.
// True when the extractor ran and ended without a fatal error (exit status 0
// or 1, a warning); a start failure logs "extract7z error:%d" with the
// system's error number, a fatal end "extract7z exit status:%d" (-1 when the
// extractor was killed). Waits as long as the extractor runs, unless stop is
// raised: the extractor is then ended at once, which is a failure without a
// log line, and outputFolder may hold part of the archive.
bool extractArchive(const std::string& extractor, const std::string& archive,
                    const std::string& password, const std::string& outputFolder,
                    const StopFlag& stop = StopFlag());

// The extractor beside the running program: "7-zip/7z.exe" in its folder.
std::string defaultExtractorPath();
