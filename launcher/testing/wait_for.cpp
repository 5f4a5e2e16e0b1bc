/*
 * Polls a condition against the steady clock, so changing the system time neither shortens nor
 * stretches the wait.
 */
#include "launcher/testing/wait_for.h"

#include <chrono>
#include <thread>

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The time is checked first, so a timeout of 0 returns false without asking.
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
