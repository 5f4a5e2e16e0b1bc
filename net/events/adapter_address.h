#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The hardware address of the machine's first network adapter as text, for
// example "00-1A-2B-3C-4D-5E"; empty when there is none. Asked afresh at
// every call.
std::string GetAdapterAddressText();

// Two upper-case hexadecimal digits per byte, "-" between bytes.
std::string adapterAddressText(const std::vector<uint8_t>& address);
