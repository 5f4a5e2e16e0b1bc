#include <windows.h>
// windows.h first: the ACL header needs its types.
#include <aclapi.h>

#include <vector>

#include "platform/owner_only_file.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide_path.h"

namespace platform {

namespace {

// The user this process runs as, from its token: the one owner allowed in.
std::vector<unsigned char> currentUser() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    win32::Handle owner(token);
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    if (size == 0 || !::GetTokenInformation(token, TokenUser, user.data(), size, &size)) {
        return {};
    }
    return user;
}

// A protected list with the one entry: inherited entries of the folder,
// which would let others in, no longer apply.
bool allowOwnerOnly(HANDLE file) {
    std::vector<unsigned char> user = currentUser();
    if (user.empty()) {
        return false;
    }
    PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(sid);
    std::vector<unsigned char> aclBytes(aclSize);
    auto* acl = reinterpret_cast<ACL*>(aclBytes.data());
    if (!::InitializeAcl(acl, aclSize, ACL_REVISION) ||
        !::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid)) {
        return false;
    }
    return ::SetSecurityInfo(file, SE_FILE_OBJECT,
                             DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                             nullptr, nullptr, acl, nullptr) == ERROR_SUCCESS;
}

}  // namespace

bool makeOwnerOnlyFile(const std::string& path) {
    // A link put in the file's place is opened itself, not followed, and
    // refused: it must not lend its target our access list.
    win32::Handle file(
        ::CreateFileW(win32::widePath(path).c_str(), FILE_APPEND_DATA | READ_CONTROL | WRITE_DAC,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        return false;
    }
    return allowOwnerOnly(file.get());
}

}  // namespace platform
