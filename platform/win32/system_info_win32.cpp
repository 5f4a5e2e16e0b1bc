/*
 * Answers system questions on Windows: which version runs, where a release file lies (an empty
 * path here) and the hardware address of the first network adapter. The version is asked of ntdll
 * first, and for two versions that answer is enough. Otherwise GetVersionExA and GetSystemInfo add
 * the product details, and GetVersionExA's numbers stand in when ntdll gave none. The functions
 * share no state, so callers may ask in any order.
 */
#include <windows.h>
#include <winsock2.h>
// iphlpapi.h needs the types of the two above.
#include <iphlpapi.h>

#include <algorithm>

#include "platform/system_info.h"

namespace platform {

namespace {

using RtlGetNtVersionNumbers = void(WINAPI*)(DWORD*, DWORD*, DWORD*);

// The true numbers: GetVersionEx answers what the program's manifest claims
// to support, not what runs.
bool trueVersionNumbers(WindowsVersion& version) {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    auto query = ntdll ? reinterpret_cast<RtlGetNtVersionNumbers>(reinterpret_cast<void*>(
                             ::GetProcAddress(ntdll, "RtlGetNtVersionNumbers")))
                       : nullptr;
    if (!query) {
        return false;
    }
    DWORD major = 0;
    DWORD minor = 0;
    DWORD build = 0;
    query(&major, &minor, &build);
    version.major = major;
    version.minor = minor;
    version.build = build;
    return true;
}

bool isVersion(const WindowsVersion& version, uint32_t major, uint32_t minor) {
    return version.major == major && version.minor == minor;
}

}  // namespace

std::optional<WindowsVersion> windowsVersion() {
    WindowsVersion version;
    const bool knowsTrueNumbers = trueVersionNumbers(version);
    // Versions 6.3 and 10.0 leave here with only the three numbers written; platformId,
    // productType, processorArchitecture and serverR2 stay as WindowsVersion starts them. A 6.1
    // system goes on to have them filled in.
    if (knowsTrueNumbers && (isVersion(version, 6, 3) || isVersion(version, 10, 0))) {
        return version;
    }
    SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    OSVERSIONINFOEXA extended{};
    extended.dwOSVersionInfoSize = sizeof extended;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended))) {
        return std::nullopt;
    }
#pragma GCC diagnostic pop
    if (!knowsTrueNumbers) {
        version.major = extended.dwMajorVersion;
        version.minor = extended.dwMinorVersion;
        version.build = extended.dwBuildNumber;
    }
    version.platformId = extended.dwPlatformId;
    version.productType = extended.wProductType;
    version.processorArchitecture = system.wProcessorArchitecture;
    version.serverR2 = ::GetSystemMetrics(SM_SERVERR2) != 0;
    return version;
}

std::string osReleasePath() {
    return {};
}

std::vector<uint8_t> firstAdapterAddress() {
    // Room for one adapter. With more, the call fails with ERROR_BUFFER_OVERFLOW and writes the
    // bytes it needs into size, which the second try uses.
    ULONG size = sizeof(IP_ADAPTER_INFO);
    std::vector<uint8_t> buffer(size);
    ULONG result = ::GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
    if (result == ERROR_BUFFER_OVERFLOW) {
        buffer.resize(size);
        result = ::GetAdaptersInfo(reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data()), &size);
    }
    if (result != NO_ERROR) {
        return {};
    }
    const auto* first = reinterpret_cast<const IP_ADAPTER_INFO*>(buffer.data());
    // The length is held to the array's size, so the copy cannot run past Address; an Ethernet
    // adapter gives 6 bytes.
    const size_t length = std::min<size_t>(first->AddressLength, sizeof first->Address);
    return std::vector<uint8_t>(first->Address, first->Address + length);
}

}  // namespace platform
