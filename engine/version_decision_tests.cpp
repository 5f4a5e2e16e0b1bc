#include "engine/version_decision.h"

#include <gtest/gtest.h>

#include "base/log.h"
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
        remote.file = "data/item.bin";
        remote.path = "res";
        remote.version = c.remoteVersion;
        remote.check = c.check;
        remote.igorneFile = c.igorneFile;
        remote.size = "999999";  // never decides
        FileItem local = remote;
        local.version = c.localVersion;
        EXPECT_EQ(needsFetchEach({{&remote, c.hasLocal ? &local : nullptr}}, dir.path() + "/"),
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
    EXPECT_EQ(needsFetchEach({{&remote, &remote}}, dir.path() + "/"), std::vector<bool>{true});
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
    for (const FileItem& remote : remotes) {
        items.push_back({&remote, &remote});
    }
    LogCapture log;
    EXPECT_EQ(needsFetchEach(items, dir.path() + "/"), expected);
    std::vector<std::string> lines;
    for (const auto& line : log.lines()) {
        lines.push_back(line.text);
    }
    EXPECT_EQ(lines, expectedLines);
}

}  // namespace
