#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

#include "platform/system_info.h"

namespace platform {

std::optional<WindowsVersion> windowsVersion() {
    return std::nullopt;
}

std::string osReleasePath() {
    return "/etc/os-release";
}

std::vector<uint8_t> firstAdapterAddress() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return {};
    }
    std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owner(list, &::freeifaddrs);
    // Each interface appears once per address family; its AF_PACKET entry
    // carries the hardware address.
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET ||
            (entry->ifa_flags & IFF_LOOPBACK)) {
            continue;
        }
        const auto* link = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        // Longer addresses (InfiniBand) are cut to the eight bytes that the
        // other systems report at most.
        size_t length = std::min<size_t>(link->sll_halen, sizeof link->sll_addr);
        if (length > 0) {
            return std::vector<uint8_t>(link->sll_addr, link->sll_addr + length);
        }
    }
    return {};
}

}  // namespace platform
