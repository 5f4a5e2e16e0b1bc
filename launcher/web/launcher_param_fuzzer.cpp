#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "launcher/web/launcher_param_file.h"

// Whatever the file holds, every key and value is a piece of it between
// separators: neither a key nor a value ever holds a ",", nor a key an "&".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& [key, value] : parseLauncherParams(text)) {
        if (key.find_first_of(",&") != std::string::npos ||
            value.find_first_of(",&") != std::string::npos) {
            std::abort();
        }
    }
    return 0;
}
