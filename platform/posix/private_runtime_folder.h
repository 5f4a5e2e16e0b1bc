#pragma once

#include <optional>
#include <string>

namespace platform {

// A folder for the user's lock files and sockets that no other user can
// enter: the user's runtime folder, or without one a folder of the user's
// own in /tmp, made when missing. Nothing when the /tmp folder is not ours
// alone (a link, another owner, writable by others): another user could
// then hold our names, or put theirs there first.
std::optional<std::string> privateRuntimeFolder();

}  // namespace platform
