#pragma once

#include <string>
#include <vector>

#include "engine/file_item.h"

// The game client's command line: its bare program name, then, only when the
// updater got a parameter string, one blank and that string unchanged.
std::string clientCommandLine(const std::string& startParam);

// Starts the program a command line names, sharing our console, but only when
// its file carries the publisher's signature for `role` and, given a signed
// manifest's items, is the file they list (manifest_pin.h); nothing waits
// for it. False when it was refused or could not start.
bool startSignedProgram(const std::string& commandLine, const std::string& role,
                        const std::string& publisherKey,
                        const std::vector<FileItem>* signedManifest);
