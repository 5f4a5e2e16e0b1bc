/*
 * Checks the MD5 functions against known digests and checks that stopping a long digest works. One
 * table of contents and digests feeds the whole-file, in-memory and piecewise tests, so the three
 * ways must agree on each row. The same table, repeated and mixed with missing files, then checks
 * the order of results from the parallel version. The stop tests run the MD5 functions and the
 * SHA-256 one on a large file while a second thread raises the flag.
 */
#include "base/md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "base/sha256.h"
#include "tests/support/named_rows.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr char kMd5OfNothing[] = "d41d8cd98f00b204e9800998ecf8427e";

// The contents are `piece` `repeat` times, made when a row runs: the rows
// themselves are copied when the program starts, whichever tests it runs.
struct Md5Case : NamedRow {
    // A view with its own length, because the Binary row holds NUL bytes that would end a C string
    // early.
    std::string_view piece;
    const char* digest;
    size_t repeat = 1;

    std::string contents() const {
        std::string text;
        text.reserve(piece.size() * repeat);
        for (size_t i = 0; i < repeat; ++i) {
            text += piece;
        }
        return text;
    }
};

// GoogleTest finds this by argument type and prints the row's name in failures instead of the raw
// bytes of the object.
void PrintTo(const Md5Case& row, std::ostream* out) {
    *out << row.name;
}

// The test suite of RFC 1321, plus one file that spans several read blocks
// and ends in the middle of one.
const Md5Case kCases[] = {
    {"Empty", "", kMd5OfNothing},
    {"OneLetter", "a", "0cc175b9c0f1b6a831c399e269772661"},
    {"Abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"MessageDigest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"Alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"Digits80", "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {"MillionA", "a", "7707d6ae4e027c70eea2a935c2296f21", 1000000},
    {"Binary", std::string_view("\0\xff\0", 3), "b2b237a1bbd9c57b93b952c24e7936a8"},
};

class Md5OfFile : public testing::TestWithParam<Md5Case> {};

TEST_P(Md5OfFile, DigestsTheWholeFile) {
    TempDir dir;
    EXPECT_EQ(md5OfFile(dir.write("f", GetParam().contents())), GetParam().digest);
}

TEST_P(Md5OfFile, DataInMemoryDigestsAlike) {
    const std::string contents = GetParam().contents();
    EXPECT_EQ(md5OfData(contents.data(), contents.size()), GetParam().digest);
}

// The stale bytes before reset() must leave no trace, and the second round has no reset() of its
// own, so it passes only if finish() starts the digest over.
TEST_P(Md5OfFile, PiecesDigestAlikeAndTheDigestStartsOverAfter) {
    const std::string contents = GetParam().contents();
    Md5Digest digest;
    digest.add("stale", 5);
    digest.reset();
    for (size_t at = 0; at < contents.size(); at += 3) {
        // The last piece may be short: the 14 bytes of "message digest" go in as four pieces of 3
        // and one of 2.
        digest.add(contents.data() + at, std::min<size_t>(3, contents.size() - at));
    }
    EXPECT_EQ(digest.finish(), GetParam().digest);
    digest.add(contents.data(), contents.size());
    EXPECT_EQ(digest.finish(), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(Vectors, Md5OfFile, testing::ValuesIn(kCases), RowName());

TEST(Md5OfFile, AFileThatCannotBeOpenedDigestsNothing) {
    TempDir dir;
    EXPECT_EQ(md5OfFile(dir.file("missing")), kMd5OfNothing);
    // A directory exists but has no bytes to read as a file, so it must count as nothing too.
    EXPECT_EQ(md5OfFile(dir.path()), kMd5OfNothing);
}

// Read several at a time, each file's digest still lands in its own slot.
TEST(Md5OfFiles, EachDigestBelongsToItsPath) {
    TempDir dir;
    std::vector<std::string> paths, digests;
    // Four rounds of eight rows and one missing file make 36 paths, enough to keep several threads
    // busy. The round number in the name keeps a later round from overwriting an earlier file.
    for (int round = 0; round < 4; ++round) {
        for (const Md5Case& row : kCases) {
            paths.push_back(dir.write(row.name + std::to_string(round), row.contents()));
            digests.push_back(row.digest);
        }
        paths.push_back(dir.file("missing"));
        digests.push_back(kMd5OfNothing);
    }
    EXPECT_EQ(md5OfFiles(paths), digests);
    // An empty list gives an empty vector, not the empty optional that stands for a stop.
    EXPECT_TRUE(md5OfFiles({})->empty());
}

// A digest of a big file ends soon after it is asked to stop, and gives
// nothing rather than the digest of a part.
struct StopRow : NamedRow {
    // True when the digest of path gave nothing.
    std::function<bool(const std::string& path, const StopFlag& stop)> stopped;
};

class StoppedFileDigest : public testing::TestWithParam<StopRow> {};

TEST_P(StoppedFileDigest, EndsWithinASecondWithNothing) {
    TempDir dir;
    const std::string path = dir.write("big", "");
    // Growing the empty file to 1 GiB avoids writing the contents. At 256 KiB a block the MD5
    // reader needs at least 4096 reads, so the flag should go up in the middle.
    std::filesystem::resize_file(path, uint64_t{1} << 30);
    std::atomic<bool> raised{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        raised = true;
    });
    const auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(GetParam().stopped(path, StopFlag(raised)));
    // The limit includes the 50 ms before the flag is raised.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
    // The thread refers to raised, and destroying a thread that is still joinable ends the
    // program, so the checks above are EXPECT, which lets control reach this line.
    stopper.join();
}

INSTANTIATE_TEST_SUITE_P(Digests, StoppedFileDigest,
                         testing::Values(StopRow{{"md5"},
                                                 [](const std::string& path, const StopFlag& stop) {
                                                     return !md5OfFileUnlessStopped(path, stop);
                                                 }},
                                         StopRow{{"md5 of several"},
                                                 [](const std::string& path, const StopFlag& stop) {
                                                     // The same path twice gives two digests to stop, on
                                                     // two threads or, on a single core, one after the
                                                     // other.
                                                     return !md5OfFiles({path, path}, stop);
                                                 }},
                                         StopRow{{"sha256"},
                                                 [](const std::string& path, const StopFlag& stop) {
                                                     return !sha256OfFileUnlessStopped(path, stop);
                                                 }}),
                         RowName());

}  // namespace
