#pragma once

#include <string>

#include "engine/file_item.h"

// Whether a manifest item has to be fetched, given the local record's item of
// the same name (null when there is none). Only the version number and the
// check sum decide. The local copy counts only when its file can be read, or
// when the item says a missing file is expected (archives are deleted after
// extraction). A check sum that differs from the file's MD5 is logged.
bool needsFetch(const FileItem& remote, const FileItem* local, const std::string& localRoot);
