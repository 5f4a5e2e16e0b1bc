#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One file of a version: an entry of a version manifest or of the local
// version record, and the unit of fetching and installing.
struct FileItem {
    int32_t version = 0;
    std::string name;        // identity; manifest and record items match by it exactly
    std::string file;        // path below the version folder on the server, lower case
    std::string path;        // local folder below the local root, lower case; may be empty
    bool init = false;       // a plug-in to register after writing
    std::string check;       // MD5 of the installed file, lower-case hex; may be empty
    std::string sha256;      // SHA-256 of the fetched contents, lower-case hex; may be empty
    std::string unzip;       // empty: delivered LZMA-packed; "1": a 7-Zip archive
    std::string igorneFile;  // not empty: a missing local file alone causes no fetch
    std::string size;        // decimal byte count, for progress totals only
    std::string verdata;     // name of a variant set; may be empty
    int32_t variantIndex = -1;
    std::string staged;  // once fetched, unpacked and checked: the file that holds them
};

// The value of the item name that is fetched and installed before all others.
inline constexpr const char kLoadingPictureName[] = "loading_jpg";

// Decimal text read the way the C library's atoi reads it: leading blanks and
// a sign allowed, reading stops at the first other character, no digits give
// 0. Values beyond 32 bits keep their low 32 bits.
int32_t decimalValue(std::string_view text);

// The file name of the item on disk: the last component of its file value.
std::string localFileName(const FileItem& item);

// Where the item lives below localRoot (which ends with a separator).
std::string targetPath(const std::string& localRoot, const FileItem& item);

// Whether a file or path value could name a place outside the local folder:
// a ".." component, a drive ("C:" first) or a double quote. A colon further on
// names a stream on Windows, which windowsNameFault refuses.
bool leavesLocalFolder(const std::string& value);
