#include <windows.h>

#include "platform/single_instance.h"
#include "platform/win32/wide_text.h"

namespace platform {

namespace {

// The system ends a named mutex's hold with its last handle, also when the
// process dies.
class MutexInstanceLock : public SingleInstanceLock {
  public:
    explicit MutexInstanceLock(HANDLE mutex) : mutex_(mutex) {}
    ~MutexInstanceLock() override { ::CloseHandle(mutex_); }
    MutexInstanceLock(const MutexInstanceLock&) = delete;
    MutexInstanceLock& operator=(const MutexInstanceLock&) = delete;

  private:
    HANDLE mutex_;
};

}  // namespace

std::unique_ptr<SingleInstanceLock> acquireSingleInstance(const std::string& name) {
    HANDLE mutex = ::CreateMutexW(nullptr, TRUE, win32::widen(name).c_str());
    if (!mutex) {
        return nullptr;
    }
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return nullptr;
    }
    return std::make_unique<MutexInstanceLock>(mutex);
}

}  // namespace platform
