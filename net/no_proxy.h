#pragma once

#include <string>

// Whether host (a name, a dotted quad or an IPv6 address, without brackets
// or port) is one that list says to reach directly, by curl's rules for
// no_proxy: entries separated by commas (blanks around them are ignored);
// "*" matches every host; a name matches itself and every name below it,
// with or without a leading dot ("example.com" and ".example.com" both match
// example.com and www.example.com, not myexample.com); letter case does not
// count; an IP address matches only an IP address entry, exactly or within
// the entry's CIDR prefix ("10.0.0.0/8", "fd00::/8").
bool noProxyMatches(const std::string& list, const std::string& host);
