#pragma once

#include <string>

// An exclusive lock named by a file path, held by at most one owner at a time
// across processes and within one process (each FileLock object is its own
// owner). The lock file is created when missing and left in place; a lock
// ends with its owner, also when the process dies.
namespace platform {

class FileLock {
  public:
    FileLock() = default;
    ~FileLock() { close(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens or creates the lock file; false when that is impossible.
    bool open(const std::string& path);
    // Takes the lock when it is free; never waits.
    bool tryLock();
    // Waits without limit for the lock.
    bool lock();
    void unlock();
    // Releases the lock and the file.
    void close();

  private:
    int descriptor_ = -1;
};

}  // namespace platform
