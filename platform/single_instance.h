#pragma once

#include <memory>
#include <string>

namespace platform {

// A name that one process at a time may hold, for programs that must not run
// twice. The hold ends when the object goes or the process ends, however it
// ends, so a crashed instance never blocks the next one.
class SingleInstanceLock {
  public:
    virtual ~SingleInstanceLock() = default;
};

// Empty when another holder has the name (or it cannot be checked).
std::unique_ptr<SingleInstanceLock> acquireSingleInstance(const std::string& name);

}  // namespace platform
