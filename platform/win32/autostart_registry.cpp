#include <windows.h>

#include "platform/autostart.h"
#include "platform/win32/registry_key.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// The current user's Run key: an ordinary user can write it, while the
// machine's would refuse and leave auto-run silently off.
constexpr char kRunKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class RunKeyAutostart : public Autostart {
  public:
    explicit RunKeyAutostart(std::string entryName) : entryName_(std::move(entryName)) {}

    // The path is quoted, so that a folder with blanks starts the program
    // and not a prefix of it.
    bool enable(const std::string&, const std::string& programPath) override {
        win32::RegistryKey key(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE, true);
        const std::wstring command = L"\"" + win32::widen(programPath) + L"\"";
        return key.ok() &&
               ::RegSetValueExW(key.get(), win32::widen(entryName_).c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(command.c_str()),
                                static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) ==
                   ERROR_SUCCESS;
    }

    bool disable() override {
        win32::RegistryKey key(HKEY_CURRENT_USER, kRunKey, KEY_SET_VALUE, false);
        if (!key.ok()) {
            return true;
        }
        const LSTATUS status = ::RegDeleteValueW(key.get(), win32::widen(entryName_).c_str());
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    }

  private:
    std::string entryName_;
};

}  // namespace

std::unique_ptr<Autostart> openAutostart(const std::string& entryName, const std::string&) {
    return std::make_unique<RunKeyAutostart>(entryName);
}

}  // namespace platform
