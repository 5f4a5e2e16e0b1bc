/*
 * Drives needsFetchEach with real files in temporary folders, since its answers rest on presence,
 * facts and bytes on disk. A table covers single items decided by record, version and check sum;
 * two tests then watch the log for mismatches, one of them over forty items. The VouchedFiles
 * fixture plants a cache whose claimed MD5 can disagree with the file, so the answer itself
 * reveals whether the cache or the bytes were consulted. Outside the table the same item serves as
 * both remote and local, which makes the versions equal and leaves the decision to the check sum.
 */
#include "engine/version_decision.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/log.h"
#include "platform/file_facts.h"
#include "platform/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

// MD5 of "content".
constexpr char kContentMd5[] = "9a0364b9e99bb480dd25e1f0284c8555";

struct Case {
    const char* name;
    bool hasLocal;
    bool fileOnDisk;
    const char* igorneFile;
    int32_t remoteVersion;
    int32_t localVersion;
    const char* check;
    bool fetch;
};

// Rows run down the decision: no record or an unexpectedly missing file fetches, then a greater
// remote version does, and only then is a non-empty check compared, as an exact string. A
// non-empty igorneFile excuses the missing file, yet with a check set its digest still cannot
// match, so the last row fetches.
const Case kCases[] = {
    {"not in the record", false, true, "", 1, 1, "", true},
    {"recorded but missing", true, false, "", 1, 1, "", true},
    {"missing as expected", true, false, "1", 1, 1, "", false},
    {"newer remote", true, true, "", 2, 1, "", true},
    {"older remote", true, true, "", 1, 2, "", false},
    {"negative versions compare signed", true, true, "", -1, -2, "", true},
    {"same version without check", true, true, "", 1, 1, "", false},
    {"check matches", true, true, "", 1, 1, kContentMd5, false},
    {"check differs", true, true, "", 1, 1, "00000000000000000000000000000000", true},
    {"upper-case check never matches", true, true, "", 1, 1, "9A0364B9E99BB480DD25E1F0284C8555",
     true},
    {"missing file checks as empty", true, false, "1", 1, 1, kContentMd5, true},
};

TEST(VersionDecision, OnlyVersionAndCheckDecide) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.fileOnDisk) {
            dir.write("res/item.bin", "content");
        }
        FileItem remote;
        remote.name = "item";
        // Only the last part of file joins path, so the target is res/item.bin, the file written
        // above.
        remote.file = "data/item.bin";
        remote.path = "res";
        remote.version = c.remoteVersion;
        remote.check = c.check;
        remote.igorneFile = c.igorneFile;
        remote.size = "999999";  // never decides
        FileItem local = remote;
        local.version = c.localVersion;
        FileStateCache states;
        EXPECT_EQ(needsFetchEach({{&remote, c.hasLocal ? &local : nullptr}}, dir.path() + "/",
                                 states, FileReading::kTrustCache),
                  std::vector<bool>{c.fetch});
    }
}

TEST(VersionDecision, AMismatchedCheckIsLogged) {
    TempDir dir;
    dir.write("item.bin", "content");
    FileItem remote;
    remote.name = "item";
    remote.file = "item.bin";
    remote.check = "0123456789abcdef0123456789abcdef";
    LogCapture log;
    FileStateCache states;
    EXPECT_EQ(
        needsFetchEach({{&remote, &remote}}, dir.path() + "/", states, FileReading::kTrustCache),
        std::vector<bool>{true});
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].category, RES);
    EXPECT_EQ(log.lines()[0].level, INFO);
    EXPECT_EQ(log.lines()[0].text, std::string("check fileitem replace:item, file md5:") +
                                       kContentMd5 +
                                       ", remote md5:0123456789abcdef0123456789abcdef");
}

// Many items, their check sums read several at a time: each answer and each
// logged mismatch still belongs to its own item, in the order of items.
TEST(VersionDecision, ManyItemsAreDecidedAndLoggedInOrder) {
    TempDir dir;
    std::vector<FileItem> remotes;
    std::vector<std::string> expectedLines;
    std::vector<bool> expected;
    for (int i = 0; i < 40; ++i) {
        const std::string name = "item" + std::to_string(i);
        dir.write(name, "content");
        FileItem remote;
        remote.name = name;
        remote.file = name;
        // Items 0, 3 and so on up to 39 mismatch, 14 of 40, spread out so that a digest credited
        // to a neighbour would change the answers.
        const bool matches = i % 3 != 0;
        remote.check = matches ? kContentMd5 : "0123456789abcdef0123456789abcdef";
        if (!matches) {
            expectedLines.push_back("check fileitem replace:" + name + ", file md5:" + kContentMd5 +
                                    ", remote md5:" + remote.check);
        }
        expected.push_back(!matches);
        remotes.push_back(remote);
    }
    std::vector<ItemAndRecord> items;
    // The items point into remotes, so they are built after its last push_back; growth of the
    // vector would leave earlier pointers dangling.
    for (const FileItem& remote : remotes) {
        items.push_back({&remote, &remote});
    }
    LogCapture log;
    FileStateCache states;
    EXPECT_EQ(needsFetchEach(items, dir.path() + "/", states, FileReading::kTrustCache), expected);
    std::vector<std::string> lines;
    for (const auto& line : log.lines()) {
        lines.push_back(line.text);
    }
    EXPECT_EQ(lines, expectedLines);
}

// The cache's word stands for the file's bytes: a file it vouches for is not
// read, so a cache that claims other bytes than the file holds shows it.
class VouchedFiles : public ::testing::Test {
  protected:
    VouchedFiles() {
        dir.write("res/item.bin", "content");
        remote.name = "item";
        remote.file = "data/item.bin";
        remote.path = "res";
        remote.check = kContentMd5;
        facts = *platform::fileFactsOf(dir.file("res/item.bin"));
    }

    // A cache that was written long after it looked at the file.
    FileStateCache cacheClaiming(const std::string& md5, const platform::FileFacts& recorded) {
        // Ten seconds, in nanoseconds, past the later of the file's two times.
        const int64_t later = std::max(recorded.modifiedNs, recorded.changedNs) + 10'000'000'000;
        FileStateCache written(*platform::canonicalPath(dir.path()));
        written.remember("res/item.bin", recorded, md5, later);
        // Printing and parsing gives a cache as loaded from text, with changed() still false until
        // a decision alters an entry.
        return FileStateCache::parse(written.print(), *platform::canonicalPath(dir.path()), later);
    }

    std::vector<bool> decide(FileStateCache& states, FileReading reading) {
        return needsFetchEach({{&remote, &remote}}, dir.path() + "/", states, reading);
    }

    TempDir dir;
    FileItem remote;
    platform::FileFacts facts;
};

TEST_F(VouchedFiles, AVouchedFileIsNotReadUnlessEveryFileIsToBe) {
    // The file matches its check but the cache claims another MD5. Trusting the cache therefore
    // yields a fetch, and reading the file yields none.
    FileStateCache states = cacheClaiming("0123456789abcdef0123456789abcdef", facts);
    EXPECT_EQ(decide(states, FileReading::kTrustCache), std::vector<bool>{true});
    EXPECT_FALSE(states.changed());
    EXPECT_EQ(decide(states, FileReading::kReadEvery), std::vector<bool>{false});
    // What was read replaces the cache's word.
    EXPECT_TRUE(states.changed());
    // The 7 is the size of "content" in bytes, printed after the MD5.
    EXPECT_NE(states.print().find(std::string(kContentMd5) + " 7 "), std::string::npos);
}

TEST_F(VouchedFiles, AFileWithOtherFactsIsRead) {
    platform::FileFacts other = facts;
    // One nanosecond is enough: the facts must be equal, or the claimed MD5 is ignored and the
    // file's real bytes, which match the check, decide.
    other.modifiedNs -= 1;
    FileStateCache states = cacheClaiming("0123456789abcdef0123456789abcdef", other);
    EXPECT_EQ(decide(states, FileReading::kTrustCache), std::vector<bool>{false});
}

TEST_F(VouchedFiles, AFileReadIsRememberedWithTheFactsItHadBefore) {
    // An empty cache vouches for nothing, so the file is read and, its facts unchanged by the
    // reading, remembered under its path relative to the root.
    FileStateCache states(*platform::canonicalPath(dir.path()));
    EXPECT_EQ(decide(states, FileReading::kTrustCache), std::vector<bool>{false});
    ASSERT_EQ(states.entries(), 1u);
    const std::string line = states.print();
    EXPECT_NE(line.find(std::string(kContentMd5) + " 7 " + std::to_string(facts.modifiedNs) + " " +
                        std::to_string(facts.changedNs) + " "),
              std::string::npos);
    EXPECT_NE(line.find(" res/item.bin\n"), std::string::npos);
}

}  // namespace
