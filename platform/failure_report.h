#pragma once

#include <string>

// Failures a backend cannot hand back to its caller, such as an address
// refused or a browser control that did not start, are told through this
// one call. The log installs where the lines go, so platform code needs
// nothing above it; until then they are dropped. Any thread.
namespace platform {

using FailureSink = void (*)(const char* line);

void setFailureSink(FailureSink sink);
void reportFailure(const std::string& line);

}  // namespace platform
