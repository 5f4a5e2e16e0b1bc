#pragma once

#include <string>

#include "platform/page_view.h"

// What the launcher's pages are told of the proxy setting (see
// net/proxy_choice.h): none, the named proxy, or, without a setting, the
// system's choice. A setting that names no usable proxy leaves the system's.
platform::PageProxy pageProxyOf(const std::string& setting);
