#pragma once

#include <optional>
#include <string>

// One label of a host name as it travels in DNS: an ASCII label as it is,
// one with other letters (UTF-8) as "xn--" and its Punycode form. Letters'
// case is folded in ASCII only. Nothing for text that is not UTF-8.
std::optional<std::string> punycodeLabel(const std::string& label);
