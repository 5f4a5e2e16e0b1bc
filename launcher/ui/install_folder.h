#pragma once

#include <cstdint>
#include <optional>
#include <string>

// How a folder the person picks becomes the folder the client goes into, and
// the texts the install-path box and the free-space label show.

// The folder with a separator at its end and, unless it already contains
// it, the edition's client sub-folder after it: "/home/a/Games" gives
// "/home/a/Games/velaorbis/vela/". The test looks for the sub-folder's '/'
// form as it is: "/x/velaorbis/vela" keeps it, while a Windows pick
// "D:\x\velaorbis\vela" gets a second one.
std::string installFolderFor(const std::string& picked, const std::string& clientSubfolder);

// The folder as the box shows it: doubled separators collapsed, '/' kept.
std::string shownInstallFolder(const std::string& installDir);

// The folder to offer: the stored one, else the system's default.
std::string initialInstallFolder(const std::string& stored, const std::string& defaultFolder);

// "%.2fGB" of the free bytes, scaled in 32-bit float; an unknown free space
// (nothing) shows as the largest count, 17179869184.00GB.
std::string freeSpaceText(std::optional<uint64_t> freeBytes);
