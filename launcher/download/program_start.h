#pragma once

#include <functional>
#include <string>
#include <vector>

// Where the downloaded installer may lie and how the launcher's programs are
// started: never through a shell, and only when they carry the publisher's
// signature for their role.

// The installer "vela/VelaInstall.exe" of the client: first beside the
// install folder (the stored folder without its last sub-folder, as the
// installed client's path is found), then below the current folder, where a
// launcher started from the client's own parent folder finds it. Empty
// stored folders give only the second.
struct ProgramPlace {
    std::string folder;
    std::string name;
};
std::vector<ProgramPlace> installerPlaces(const std::string& storedFolder,
                                          const std::string& clientSubfolder);

// Starts the first of places that exists (its name in any letter case, as
// the engine stores names in lower case) when it is signed for role. False
// when none exists, it is not signed, or it could not start.
bool startFirstSigned(const std::vector<ProgramPlace>& places, const std::string& role,
                      const std::string& publisherKey);

// Starts the program at path, without arguments, when it is signed for role.
bool startSigned(const std::string& path, const std::string& role, const std::string& publisherKey);
