#pragma once

#include <string>

// Starts the game client a page asked for. The first token of commandLine
// names the client relative to the current folder ('\' separators allowed);
// the rest are its arguments, split by the Windows rules. No shell is
// involved, and the file must carry the publisher's signature for the client
// role, so a page cannot start anything else. Nothing waits for the client.
// False when refused or it could not start.
bool startGameClient(const std::string& commandLine, const std::string& publisherKeyPath);
