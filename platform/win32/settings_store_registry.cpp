/*
 * Keeps text and number settings as values under one registry key of the current user.
 * openUserSettings trims the key's path and builds a RegistrySettings, which holds only that path
 * and no open handle. Reads give nullopt when the key or value is missing or has another type;
 * both kinds of write go through write, which can create the key.
 */
#include <windows.h>

#include <vector>

#include "platform/settings_store.h"
#include "platform/win32/registry_key.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// The values under one key of HKEY_CURRENT_USER. Each write opens the key
// afresh and makes it when it is missing, so a key removed meanwhile (by an
// uninstaller, by the person) comes back with the next write.
class RegistrySettings : public SettingsStore {
  public:
    explicit RegistrySettings(std::string key) : key_(std::move(key)) {}

    std::optional<std::string> readText(const std::string& name, size_t maxBytes) override {
        win32::RegistryKey key(HKEY_CURRENT_USER, key_, KEY_QUERY_VALUE, false);
        if (!key.ok()) {
            return std::nullopt;
        }
        const std::wstring wideName = win32::widen(name);
        DWORD type = 0;
        DWORD bytes = 0;
        // The first query passes no buffer and only learns the type and the size in bytes.
        if (::RegQueryValueExW(key.get(), wideName.c_str(), nullptr, &type, nullptr, &bytes) !=
                ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ)) {
            return std::nullopt;
        }
        // Stored text need not end in a null. The extra element supplies one: "ab" stored as 4
        // bytes gets 3 elements, the last still zero.
        std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
        // The call reads this as the room available, so it must be set to the full buffer. A value
        // that has outgrown it since the first query fails and gives nullopt.
        bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        if (::RegQueryValueExW(key.get(), wideName.c_str(), nullptr, &type,
                               reinterpret_cast<BYTE*>(buffer.data()), &bytes) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        std::string text = win32::narrow(buffer.data());
        // The limit counts bytes of the converted UTF-8 text, not registry characters.
        if (text.size() > maxBytes) {
            text.resize(maxBytes);
        }
        return text;
    }

    std::optional<uint32_t> readNumber(const std::string& name) override {
        win32::RegistryKey key(HKEY_CURRENT_USER, key_, KEY_QUERY_VALUE, false);
        DWORD value = 0;
        DWORD type = 0;
        DWORD bytes = sizeof value;
        if (!key.ok() ||
            ::RegQueryValueExW(key.get(), win32::widen(name).c_str(), nullptr, &type,
                               reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS ||
            type != REG_DWORD) {
            return std::nullopt;
        }
        return value;
    }

    bool writeText(const std::string& name, const std::string& value) override {
        const std::wstring wide = win32::widen(value);
        // The size is in bytes and includes the closing null: "ab" is written as 6 bytes.
        return write(name, REG_SZ, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    }

    bool writeNumber(const std::string& name, uint32_t value) override {
        const DWORD number = value;
        return write(name, REG_DWORD, &number, sizeof number);
    }

  private:
    bool write(const std::string& name, DWORD type, const void* data, size_t bytes) {
        win32::RegistryKey key(HKEY_CURRENT_USER, key_, KEY_SET_VALUE, true);
        // Success is reported only once the flush has put the value on disk.
        return key.ok() &&
               ::RegSetValueExW(key.get(), win32::widen(name).c_str(), 0, type,
                                static_cast<const BYTE*>(data),
                                static_cast<DWORD>(bytes)) == ERROR_SUCCESS &&
               ::RegFlushKey(key.get()) == ERROR_SUCCESS;
    }

    std::string key_;
};

// The registry takes the key without its closing separator.
std::string withoutClosingSeparator(std::string key) {
    // Strips any run of either slash, so "Software\Name\/" becomes "Software\Name".
    while (!key.empty() && (key.back() == '\\' || key.back() == '/')) {
        key.pop_back();
    }
    return key;
}

}  // namespace

std::unique_ptr<SettingsStore> openUserSettings(const std::string& key, const std::string&) {
    return std::make_unique<RegistrySettings>(withoutClosingSeparator(key));
}

}  // namespace platform
