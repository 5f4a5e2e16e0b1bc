#pragma once

#include <string>

// Publishes the build folder as version into the channel folder, stamped
// with the present time, as `vela publish` would; a failure fails the test
// that asked (wrap the call in ASSERT_NO_FATAL_FAILURE to stop there).
void publishNow(const std::string& buildFolder, const std::string& channelFolder,
                const std::string& version);
