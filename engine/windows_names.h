#pragma once

#include <string_view>

// Windows spells one file several ways: it drops trailing dots and blanks
// from every component, opens a file by its short (8.3) name as well as by
// its own, reads "name:stream" as a stream of name, and takes CON, NUL, COM1
// and the like, with any extension, for devices. A delivered name that
// Windows would read as another file's, a stream or a device is refused on
// every system, so that one channel installs the same everywhere.

// Why Windows would not take path ('/' or '\' separated, relative) as the
// one file it spells, as words to follow the path in a log line; null when
// it would.
const char* windowsNameFault(std::string_view path);

// The component as Windows resolves it: trailing dots and blanks dropped,
// but "." and ".." left as they are.
std::string_view windowsResolvedComponent(std::string_view component);
