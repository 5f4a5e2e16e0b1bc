#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// How a second start of a program reaches the running one: it asks, the
// running instance brings its window forward and says whether it had one.
namespace platform {

class RaiseListener {
  public:
    virtual ~RaiseListener() = default;
};

// The running instance listens under name (one listener per name and user).
// raiseWindow runs on a thread of the listener's own for each request and
// returns whether a window came forward. Empty when it cannot listen.
std::unique_ptr<RaiseListener> listenForRaise(const std::string& name,
                                              std::function<bool()> raiseWindow);

// True when an instance listening under name brought its window forward
// within the time-out.
bool askRunningInstanceToRaise(const std::string& name, int32_t timeoutMs);

}  // namespace platform
