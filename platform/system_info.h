#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Facts about the machine that the usage events carry. The portable code
// turns them into texts; every query here answers "nothing" on failure.
namespace platform {

// The running Windows version as the system reports it.
struct WindowsVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;       // only the low 16 bits are the build number
    uint32_t platformId = 0;  // kPlatformWin9x or kPlatformNt
    uint8_t productType = 0;  // kProductWorkstation for a client edition
    uint16_t processorArchitecture = 0;
    bool serverR2 = false;
};
constexpr uint32_t kPlatformWin9x = 1;
constexpr uint32_t kPlatformNt = 2;
constexpr uint8_t kProductWorkstation = 1;
constexpr uint16_t kProcessorAmd64 = 9;

// Nothing on other systems, and when the version query fails.
std::optional<WindowsVersion> windowsVersion();

// Where a system that is not Windows names itself in an os-release file;
// empty where there is none.
std::string osReleasePath();

// Hardware address of the first network adapter, in the system's order, that
// is not a loopback and has one; empty when there is none.
std::vector<uint8_t> firstAdapterAddress();

}  // namespace platform
