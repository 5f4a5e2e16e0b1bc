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
        EXPECT_EQ(needsFetch(remote, c.hasLocal ? &local : nullptr, dir.path() + "/"), c.fetch);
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
    EXPECT_TRUE(needsFetch(remote, &remote, dir.path() + "/"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].category, RES);
    EXPECT_EQ(log.lines()[0].level, INFO);
    EXPECT_EQ(log.lines()[0].text, std::string("check fileitem replace:item, file md5:") +
                                       kContentMd5 +
                                       ", remote md5:0123456789abcdef0123456789abcdef");
}

}  // namespace
