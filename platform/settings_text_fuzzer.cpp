#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/settings_text.h"

// Whatever a damaged file holds, what was read writes back and reads the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const platform::SettingsValues values =
        platform::parseSettingsText(std::string(reinterpret_cast<const char*>(data), size));
    const platform::SettingsValues again =
        platform::parseSettingsText(platform::settingsText(values));
    if (again.texts != values.texts || again.numbers != values.numbers) {
        std::abort();
    }
    return 0;
}
