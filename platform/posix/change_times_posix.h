#pragma once

namespace platform::posix {

// Whether a file system of this type (statfs's f_type) keeps a change time
// of its own. FAT and exFAT keep none: Linux shows the modification time in
// its place, which a program can set back.
bool fileSystemKeepsChangeTimes(long type);

}  // namespace platform::posix
