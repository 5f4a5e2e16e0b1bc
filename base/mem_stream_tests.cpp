/*
 * Covers the in-memory stream, the string and line helpers it inherits from Stream, and the
 * builder that makes streams of unknown size. Most tests fill a stream through streamOf(), which
 * leaves the read position at 0, and then read it back. Refused calls are checked for what they
 * leave unchanged as well as for their result.
 */
#include "base/mem_stream.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstring>
#include <string>

namespace {

RefPtr<MemStream> streamOf(const std::string& bytes) {
    auto stream = MemStream::create(static_cast<uint32_t>(bytes.size()));
    stream->write(static_cast<uint32_t>(bytes.size()), bytes.data());
    return stream;
}

TEST(MemStream, IsFollowedByANulAndStartsInTheRightState) {
    auto stream = streamOf("abc");
    EXPECT_EQ(stream->size(), 3u);
    EXPECT_STREQ(stream->data(), "abc");
    EXPECT_EQ(stream->state(), Stream::kDataAvailable);
    EXPECT_EQ(MemStream::create(0)->state(), Stream::kAtEnd);
}

TEST(MemStream, ReadsAndWritesThatDoNotFitMoveNothing) {
    auto stream = MemStream::create(4);
    EXPECT_TRUE(stream->write(3, "abc"));
    EXPECT_FALSE(stream->write(2, "de"));
    EXPECT_EQ(stream->writePosition(), 3u);
    char out[8] = {};
    EXPECT_FALSE(stream->read(5, out));
    EXPECT_EQ(stream->readPosition(), 0u);
    // Reading is bounded by the size, not by what was written, so all 4 bytes can be read after a
    // write of 3.
    EXPECT_TRUE(stream->read(4, out));
    EXPECT_TRUE(stream->atEnd());
    // A position must lie below the size, so seeking to the end is refused even though reading can
    // arrive there.
    EXPECT_FALSE(stream->setReadPosition(4));
    EXPECT_TRUE(stream->setReadPosition(3));
}

TEST(MemStream, AnUnallocatableSizeGivesAnEmptyPointer) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers reserve more address space than the limit allows";
#elif defined(_WIN32)
    GTEST_SKIP() << "Windows has no fork and no address-space limit";
#else
    // In a child whose address space is capped, so the 4 GiB request fails
    // for certain instead of succeeding on a big machine.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit cap{512u << 20, 512u << 20};
        setrlimit(RLIMIT_AS, &cap);
        // The exit code carries the answer to the parent, 0 for the expected empty pointer. _exit
        // skips the exit handlers and buffered output the child inherited from the test program.
        _exit(MemStream::create(0xFFFFFFF0u) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The exit status means something only if the child exited by itself and was not killed by a
    // signal.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

TEST(MemStream, CloneCopiesContentsWithFreshPositions) {
    auto original = streamOf("hello");
    char skip;
    // Moves the read position to 1, so a clone that copied positions would be caught.
    original->read(1, &skip);
    auto copy = clone(*original);
    EXPECT_EQ(copy->size(), 5u);
    EXPECT_EQ(copy->readPosition(), 0u);
    EXPECT_EQ(copy->writePosition(), 0u);
    // Six bytes, to include the NUL that follows the five of the contents.
    EXPECT_EQ(std::memcmp(copy->data(), "hello", 6), 0);
}

TEST(Stream, ShortStringsRoundTripAndAreCutAt255) {
    auto stream = MemStream::create(600);
    stream->writeShortString(std::string(300, 'x'), 255);
    stream->writeShortString("", 10);
    stream->writeShortString("abcdef", 3);
    EXPECT_EQ(stream->readShortString(), std::string(255, 'x'));
    EXPECT_EQ(stream->readShortString(), "");
    EXPECT_EQ(stream->readShortString(), "abc");
}

TEST(Stream, ShortStringThatIsNotWholeReadsEmpty) {
    // The leading 5 promises more characters than the two that follow. The literal is split
    // because "\x05ab" would take a and b as further hexadecimal digits.
    auto stream =
        streamOf(std::string("\x05"
                             "ab",
                             3));
    EXPECT_EQ(stream->readShortString(), "");
    auto tight = MemStream::create(3);
    tight->writeShortString("abcdef", 255);  // does not fit: skipped whole
    EXPECT_EQ(tight->writePosition(), 0u);
}

TEST(Stream, ReadLineTable) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
        {"bare lf and empty line", "\nx\n", {"", "x"}},
        {"leading and inner cr dropped", "\r\ra\rb\n", {"ab"}},
        {"end of data ends the line", "tail", {"tail"}},
    };
    for (const Case& c : cases) {
        auto stream = streamOf(c.input);
        std::vector<std::string> got;
        // A final line feed ends the last line and does not begin an empty one, so
        // "one\r\ntwo\r\n" gives two lines.
        while (!stream->atEnd()) {
            got.push_back(stream->readLine());
        }
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

TEST(Stream, LongLineIsCutAndContinuedByTheNextCall) {
    auto stream = streamOf(std::string(5000, 'a') + "\n");
    EXPECT_EQ(stream->readLine().size(), Stream::kMaxLineLength);
    // The two sizes add up to 5000, so the cut loses no character, and the line feed goes with the
    // second part.
    EXPECT_EQ(stream->readLine().size(), 5000 - Stream::kMaxLineLength);
    EXPECT_TRUE(stream->atEnd());
}

TEST(MemStreamBuilder, GrowsKeepingItsContentsAndHandsThemOver) {
    MemStreamBuilder builder;
    ASSERT_TRUE(builder.reserve(4));
    std::memcpy(builder.data(), "abcd", 4);
    // Growing may move the block, so data() is asked for again before the next write.
    ASSERT_TRUE(builder.reserve(1 << 20));
    std::memcpy(builder.data() + 4, "ef", 2);
    // Half of the 1 MiB capacity is far above 6, so this takes the trimming path.
    auto stream = builder.finish(6);
    ASSERT_TRUE(stream);
    EXPECT_EQ(std::string(stream->data(), stream->size()), "abcdef");
    EXPECT_EQ(stream->data()[6], '\0');
    EXPECT_EQ(stream->readPosition(), 0u);
    EXPECT_EQ(stream->writePosition(), 0u);
    EXPECT_EQ(builder.capacity(), 0u);
    // Size 0 is within capacity 0, but the block has been handed over, so there is nothing to
    // build a stream in.
    EXPECT_FALSE(builder.finish(0));
}

TEST(MemStreamBuilder, RefusesASizeBeyondItsRoom) {
    MemStreamBuilder builder;
    ASSERT_TRUE(builder.reserve(8));
    EXPECT_FALSE(builder.finish(9));
    // The refused call above left the block with the builder, so a size that fits still succeeds.
    auto empty = builder.finish(0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_TRUE(empty->atEnd());
}

}  // namespace
