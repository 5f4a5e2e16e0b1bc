/*
 * Runs both ends of the raise request in one process, where the listener answers on its own
 * thread. The first tests cover the answers and the silence after a listener is gone. The last one
 * takes XDG_RUNTIME_DIR away and checks that a socket in /tmp itself is ignored and that a folder
 * open to others is refused.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/instance_raise.h"

namespace platform {
namespace {

std::string uniqueName(const char* what) {
    // The process id keeps test runs going on at the same time from taking over each other's
    // sockets.
    return std::string("VELA_RAISE_TEST_") + what + "_" + std::to_string(::getpid());
}

TEST(InstanceRaise, TheRunningInstanceAnswersWhetherItHadAWindow) {
    const std::string name = uniqueName("answers");
    // Counted on the listener's thread and read on the test's. The final count of 2 shows that the
    // second false came from the callback and not from a timeout.
    std::atomic<int> asked{0};
    bool hasWindow = true;
    auto listener = listenForRaise(name, [&] {
        ++asked;
        return hasWindow;
    });
    ASSERT_TRUE(listener);

    EXPECT_TRUE(askRunningInstanceToRaise(name, 1000));
    hasWindow = false;
    EXPECT_FALSE(askRunningInstanceToRaise(name, 1000));
    EXPECT_EQ(asked.load(), 2);
}

TEST(InstanceRaise, NobodyAnswersWhenNobodyListens) {
    const std::string name = uniqueName("nobody");
    // With no socket file yet, the connection itself fails.
    EXPECT_FALSE(askRunningInstanceToRaise(name, 50));
    {
        // The inner scope destroys the listener, which must take its socket file along.
        auto listener = listenForRaise(name, [] { return true; });
        ASSERT_TRUE(listener);
    }
    EXPECT_FALSE(askRunningInstanceToRaise(name, 50)) << "gone with its listener";
}

// Without a runtime folder the line to the running instance lies in the
// user's private folder in /tmp, like the instance lock: a socket another
// user binds first under a guessable name in /tmp itself answers nothing,
// and an open folder gets no socket at all.
class InstanceRaiseWithoutRuntimeFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        // An unset and an empty variable are both saved as empty, and TearDown then leaves the
        // variable unset.
        saved_ = runtime ? runtime : "";
        ::unsetenv("XDG_RUNTIME_DIR");
    }
    // The mode is put back here because the test opens the folder to everyone, and a failed
    // assertion may end it before any later step. Other users of the folder would be refused
    // otherwise.
    void TearDown() override {
        ::chmod(folder_.c_str(), 0700);
        if (!saved_.empty()) {
            ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
        }
    }

    const std::string folder_ = "/tmp/vela-" + std::to_string(::getuid());

  private:
    std::string saved_;
};

// Listens at path and answers every request as a raised instance would.
class Impostor {
  public:
    explicit Impostor(const std::string& path) : path_(path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ::unlink(path.c_str());
        listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Kept as a result because a constructor cannot fail a test; the test asserts it before
        // relying on the impostor.
        bound = ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                ::listen(listener_, 4) == 0;
        if (bound) {
            thread_ = std::thread([this] {
                // Answers without reading the request. The loop ends when accept fails, which the
                // shutdown in the destructor brings about; the join would otherwise wait forever.
                for (int connection; (connection = ::accept(listener_, nullptr, nullptr)) >= 0;) {
                    (void)!::write(connection, "raised\n", 7);
                    ::close(connection);
                }
            });
        }
    }
    ~Impostor() {
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable()) {
            thread_.join();
        }
        ::close(listener_);
        ::unlink(path_.c_str());
    }

    bool bound = false;

  private:
    std::string path_;
    int listener_ = -1;
    std::thread thread_;
};

TEST_F(InstanceRaiseWithoutRuntimeFolder, OnlyTheUsersPrivateFolderHoldsTheLine) {
    const std::string name = uniqueName("private");
    // The socket lies directly in /tmp, under a name that others could work out from the instance
    // name and user id.
    Impostor impostor("/tmp/" + name + "-" + std::to_string(::getuid()) + ".raise");
    ASSERT_TRUE(impostor.bound);
    EXPECT_FALSE(askRunningInstanceToRaise(name, 200)) << "an impostor in /tmp answered";

    auto listener = listenForRaise(name, [] { return true; });
    ASSERT_TRUE(listener);
    struct stat info {};
    // Shows where the socket really is, as an answer alone would not tell which path was used.
    ASSERT_EQ(::lstat((folder_ + "/" + name + ".raise").c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_TRUE(askRunningInstanceToRaise(name, 1000));
    // Removes the working listener first, so that the refusals below can only come from the
    // folder's mode.
    listener.reset();

    ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
    // The same call succeeded a moment ago with the folder private, so the mode alone makes the
    // difference.
    EXPECT_FALSE(listenForRaise(name, [] { return true; }));
    EXPECT_FALSE(askRunningInstanceToRaise(name, 200));
}

}  // namespace
}  // namespace platform
