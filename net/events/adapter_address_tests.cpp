/*
 * Checks the formatter against fixed byte lists, then compares the machine's real answer with one
 * worked out separately from the Linux sysfs listing. The second test is skipped where that
 * listing does not exist.
 */
#include "net/events/adapter_address.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(AdapterAddress, TextTable) {
    struct Case {
        const char* name;
        std::vector<uint8_t> address;
        const char* text;
    };
    const Case cases[] = {
        {"six bytes", {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, "00-1A-2B-3C-4D-5E"},
        {"none", {}, ""},
        {"one byte has no separator", {0x0A}, "0A"},
        {"extremes", {0xFF, 0x00}, "FF-00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(adapterAddressText(c.address), c.text) << c.name;
    }
}

std::string firstLineOf(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The same rule read from the kernel's own listing: the lowest interface
// index that is not a loopback and has an address.
std::string expectedFromSysfs() {
    const std::filesystem::path root = "/sys/class/net";
    long bestIndex = -1;
    std::string best;
    std::error_code error;
    // With the error code passed in, a directory that cannot be opened gives an empty loop, and
    // the result stays empty.
    for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
        const long flags = std::stol(firstLineOf(entry.path() / "flags"), nullptr, 16);
        const long length = std::stol(firstLineOf(entry.path() / "addr_len"));
        const long index = std::stol(firstLineOf(entry.path() / "ifindex"));
        const long kLoopback = 0x8;
        // The directory comes in no particular order, so the lowest index has to be searched for;
        // bestIndex is -1 until a first candidate is found.
        if ((flags & kLoopback) || length == 0 || (bestIndex >= 0 && index > bestIndex)) {
            continue;
        }
        std::string address = firstLineOf(entry.path() / "address");
        // Each byte takes two digits and a colon, except that the last has no colon: 6 bytes make
        // 6 * 3 - 1 = 17 characters. Longer addresses are cut to 8 bytes, 23 characters.
        address = address.substr(0, std::min<long>(length, 8) * 3 - 1);
        for (char& c : address) {
            c = c == ':' ? '-' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        bestIndex = index;
        best = address;
    }
    return best;
}

TEST(AdapterAddress, MachineAnswerIsTheFirstNonLoopbackAdapter) {
    if (!std::filesystem::exists("/sys/class/net")) {
        GTEST_SKIP() << "no sysfs network listing";
    }
    EXPECT_EQ(GetAdapterAddressText(), expectedFromSysfs());
}

}  // namespace
