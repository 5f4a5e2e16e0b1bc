/*
 * Turns the platform's raw bytes for the first adapter into dash-separated hexadecimal text; no
 * bytes give empty text.
 */
#include "net/events/adapter_address.h"

#include "platform/system_info.h"

std::string GetAdapterAddressText() {
    return adapterAddressText(platform::firstAdapterAddress());
}

std::string adapterAddressText(const std::vector<uint8_t>& address) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t byte : address) {
        if (!text.empty()) {
            text.push_back('-');
        }
        // High half first: 0x1A becomes '1', then 'A'.
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0xF]);
    }
    return text;
}
