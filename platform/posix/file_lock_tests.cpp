/*
 * Checks that a lock excludes a second FileLock in the same process as well as another process,
 * and that releasing it lets the next owner in.
 */
#include "platform/file_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/process.h"
#include "tests/support/temp_dir.h"

namespace {

int otherProcessTryLock(const std::string& path) {
    // The flock tool exits with 1 when --nonblock finds the lock taken; otherwise it runs
    // /bin/true and passes on its 0.
    return platform::runAndWait({"/usr/bin/flock", "--nonblock", path, "/bin/true"}).exitStatus;
}

TEST(FileLock, TwoOwnersInOneProcessExcludeEachOther) {
    TempDir dir;
    platform::FileLock first, second;
    ASSERT_TRUE(first.open(dir.file("s3ver.dat.lock")));
    ASSERT_TRUE(second.open(dir.file("s3ver.dat.lock")));
    ASSERT_TRUE(first.lock());
    EXPECT_FALSE(second.tryLock());
    first.unlock();
    EXPECT_TRUE(second.tryLock());
    EXPECT_FALSE(first.tryLock());
    // Closing without unlock must free the lock too, as the last descriptor of the open file goes
    // away.
    second.close();
    EXPECT_TRUE(first.tryLock());
}

TEST(FileLock, OtherProcessesSeeTheLock) {
    TempDir dir;
    std::string path = dir.file("lock");
    platform::FileLock lock;
    ASSERT_TRUE(lock.open(path));
    ASSERT_TRUE(lock.lock());
    EXPECT_EQ(otherProcessTryLock(path), 1);
    lock.unlock();
    EXPECT_EQ(otherProcessTryLock(path), 0);
}

TEST(FileLock, AWaitingOwnerGetsTheLockWhenItIsReleased) {
    TempDir dir;
    platform::FileLock first, second;
    ASSERT_TRUE(first.open(dir.file("lock")));
    ASSERT_TRUE(second.open(dir.file("lock")));
    ASSERT_TRUE(first.lock());
    std::atomic<bool> acquired{false};
    // lock() blocks, so it needs its own thread; the pause gives that thread time to reach the
    // wait before the flag is read.
    std::thread waiter([&] { acquired = second.lock(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(acquired);
    first.unlock();
    waiter.join();
    EXPECT_TRUE(acquired);
}

TEST(FileLock, AFolderThatCannotHoldTheFileFails) {
    platform::FileLock lock;
    // After a failed open the descriptor stays negative, which both lock calls must report as
    // failure instead of waiting.
    EXPECT_FALSE(lock.open("/nonexistent/folder/lock"));
    EXPECT_FALSE(lock.tryLock());
    EXPECT_FALSE(lock.lock());
}

}  // namespace
