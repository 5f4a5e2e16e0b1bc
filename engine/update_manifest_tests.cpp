/*
 * Feeds the engine manifests that are absent, unreadable or ask for forbidden places, and checks
 * the failure stage, the user's text, the log line and the number of connections. That number
 * shows how far a run got: 1 means that it stopped at the manifest, before any item was requested.
 * A harmless item listed beside a refused one shows whether the refusal covers the item alone or
 * the whole run.
 */
#include <gtest/gtest.h>

#include "engine/update_test_fixture.h"
#include "tests/support/named_rows.h"

namespace {

// Ten connections are used up before fetchManifest gives up. The fault is kUnanswered and not
// kRefused, since no reply ever came, and the log line joins the server path and the version file
// into /game/v1/s3ver.dat.
TEST_F(UpdateThreadTest, AManifestThatCannotBeFetchedFailsWithStage1) {
    run({});  // every connection closed at once, every attempt
    EXPECT_EQ(messages(), (Messages{{kUpdateFailed, kManifestNotFetched}}));
    EXPECT_EQ(engine.errorText(), "获取版本错误，请检查网络重试");
    EXPECT_EQ(engine.fetchFault(), FetchFault::kUnanswered);
    EXPECT_EQ(log.count("Get config file err _serverIp:" + server->hostPort() +
                        " _configFile:/game/v1/s3ver.dat"),
              1);
    EXPECT_EQ(server->connectionCount(), 10);
}

TEST_F(UpdateThreadTest, ATextThatIsNoManifestFailsWithStage2) {
    const std::string manifest = manifestOf({item("a", "a")});
    // The first two rows put something in front of a manifest that is otherwise good, so the text
    // has to begin with the manifest itself. The last row breaks off with its elements still open.
    // Failing the opening check or the parser leads to the same message and log line.
    const std::pair<const char*, std::string> cases[] = {
        {"declaration", "<?xml version=\"1.0\"?>" + manifest},
        {"byte-order mark", "\xEF\xBB\xBF" + manifest},
        {"a hijacker's page", "<html><body>hello</body></html>"},
        {"not well-formed", "<s3ver><programe><file name=\"a\" ver=\"1\" file=\"a\">"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        window.clear();
        log.clear();
        run({ServerScript::reply(httpOk(text))});
        EXPECT_EQ(messages(), (Messages{{kUpdateFailed, kNotAManifest}}));
        EXPECT_EQ(engine.errorText(),
                  "获取版本错误，请检查hosts文件是否正确或遭DNS劫持，如需帮忙请联系客服");
        EXPECT_EQ(log.count("Get config file err2 _serverIp:" + server->hostPort() +
                            " _configFile:/game/v1/s3ver.dat"),
                  1);
    }
}

// These three items are passed over one by one and the run goes on, unlike a manifest that reaches
// for a protected place, which fails as a whole. The two connections are the manifest and ok.txt,
// and request 1, counted from 0, is the latter.
TEST_F(UpdateThreadTest, ItemsThatCouldLeaveTheFolderAreNeverFetched) {
    FileItem up = item("up", "x.dll");
    up.path = "..\\..";
    FileItem quoted = item("quoted", "a\"b");
    run({ServerScript::reply(
             httpOk(manifestOf({up, item("drive", "C:/x.dll"), quoted, item("ok", "ok.txt")}))),
         ServerScript::reply(httpOk(packLzmaAlone("ok")))});
    EXPECT_EQ(server->connectionCount(), 2);
    EXPECT_EQ(requestLine(1), "GET /game/v1/ok.txt HTTP/1.1");
    EXPECT_EQ(recordedNames(), (std::vector<std::string>{"ok"}));
}

TEST_F(UpdateThreadTest, AManifestReachingForTheDeploymentsOwnFilesIsRefused) {
    dir.write("keys/publisher.pem", "key");
    // The key row below depends on this path, as the engine protects the key where it has been
    // told to find it.
    engine.setPublisherKey(dir.file("keys/publisher.pem"));
    auto placed = [](const char* name, const char* file, const char* path) {
        FileItem made = item(name, file);
        made.path = path;
        return made;
    };
    // The rows vary case, separators and "./" because places are compared in one common form:
    // "Keys\" with x/publisher.pem becomes keys/publisher.pem. Only the last part of the file name
    // counts for the local place, so the x/ is gone. The log shows the common form.
    const std::pair<FileItem, std::string> cases[] = {
        {placed("settings", "Settings.INI", ""),
         "settings.ini would replace the deployment settings"},
        {placed("key", "x/publisher.pem", "Keys\\"),
         "keys/publisher.pem would replace the publisher key"},
        {placed("extractor", "7z.exe", "7-zip"), "7-zip/7z.exe would replace the extractor"},
        {placed("record", "s3ver.DAT", "./"), "s3ver.dat would replace the local record"},
        {placed("lock", "s3ver.dat.lock", ""),
         "s3ver.dat.lock would replace the local record's lock"},
        {placed("states", "S3ver.dat.State", ""),
         "s3ver.dat.state would replace the file-state cache"},
        {placed("serial", "Channel.Serial", ""),
         "channel.serial would replace the accepted channel serial"},
        {placed("work", "x", ".vela-work/a"),
         ".vela-work/a/x would replace the engine's working folder"},
    };
    for (const auto& [refused, line] : cases) {
        SCOPED_TRACE(refused.name);
        window.clear();
        log.clear();
        // The acceptable item comes first, so it would be fetched if places were checked item by
        // item during the fetches. The whole manifest is checked beforehand.
        run({ServerScript::reply(httpOk(manifestOf({item("fine", "fine.txt"), refused}))),
             ServerScript::reply(httpOk(packLzmaAlone("fine")))});
        EXPECT_EQ(messages(), (Messages{{kUpdateFailed, kNotAManifest}}));
        EXPECT_EQ(log.count("Refused item " + refused.name + ": " + line), 1);
        EXPECT_EQ(server->connectionCount(), 1);
        EXPECT_FALSE(fs::exists(dir.file("fine.txt")));
    }
    EXPECT_EQ(TempDir::read(dir.file("keys/publisher.pem")), "key");
}

// Names that Windows reads as another file, a stream or a device: each
// would replace the settings or the extractor, or write where no file of
// that name can be. The same manifest fails on every system.
struct WindowsNameRow : NamedRow {
    const char* file;
    const char* path;
    const char* line;  // after "Item refused: "
};

// File and path are joined before the check, so a fault in either part counts: "7-zip." is caught
// as a folder, and NUL in data is logged as data/nul. A device name stays one with an extension,
// as in con.txt.
const WindowsNameRow kWindowsNames[] = {
    {"TrailingDot", "Settings.ini.", "",
     "settings.ini. ends with a dot or a blank, which Windows drops"},
    {"ShortNameOfTheSettings", "SETTIN~1.INI", "",
     "settin~1.ini has the form of a short name, which Windows may take for another file"},
    {"FolderWithTrailingDot", "7z.exe", "7-zip.",
     "7-zip./7z.exe ends with a dot or a blank, which Windows drops"},
    {"Stream", "a.txt:x", "", "a.txt:x names a data stream"},
    {"DeviceWithExtension", "con.txt", "", "con.txt names a device"},
    {"Device", "NUL", "data", "data/nul names a device"},
};

class WindowsNamedItems : public UpdateThreadTest,
                          public testing::WithParamInterface<WindowsNameRow> {};

// sparesProtectedPlaces looks for a name fault before it asks for a protected place. These rows
// therefore end with kFailedLater and the text for a failed download, not with kNotAManifest, even
// where the name would lead to the settings or the extractor.
TEST_P(WindowsNamedItems, FailTheRunBeforeAnythingIsFetched) {
    dir.write("settings.ini", "the settings");
    dir.write("7-zip/7z.exe", "the extractor");
    FileItem refused = item("refused", GetParam().file);
    refused.path = GetParam().path;
    run({ServerScript::reply(httpOk(manifestOf({item("fine", "fine.txt"), refused}))),
         ServerScript::reply(httpOk(packLzmaAlone("fine")))});
    EXPECT_EQ(messages(), (Messages{kFailed}));
    EXPECT_EQ(engine.errorText(), "下载版本错误");
    EXPECT_EQ(log.count(std::string("Item refused: ") + GetParam().line), 1);
    EXPECT_EQ(server->connectionCount(), 1);
    EXPECT_FALSE(fs::exists(dir.file("fine.txt")));
    EXPECT_FALSE(fs::exists(record()));
    EXPECT_EQ(TempDir::read(dir.file("settings.ini")), "the settings");
    EXPECT_EQ(TempDir::read(dir.file("7-zip/7z.exe")), "the extractor");
}

INSTANTIATE_TEST_SUITE_P(Rows, WindowsNamedItems, testing::ValuesIn(kWindowsNames), RowName());

// Items are looked up by name, and each name has one staged file: a second
// item of the same name would overwrite the first's bytes in flight.
TEST_F(UpdateThreadTest, AnItemNamedTwiceKeepsItsFirstPlaceAndItsOwnBytes) {
    // 2 << 20 is 2097152 bytes, and being raw, the item travels at just that size.
    const std::string first(2 << 20, 'a');
    FileItem a = item("dup", "data/a.bin");
    a.path = "data";
    a.unzip = "raw";
    a.size = std::to_string(first.size());
    a.check = md5OfData(first.data(), first.size());
    FileItem b = item("dup", "data/b.bin");
    b.path = "data";
    b.unzip = "raw";
    b.size = a.size;
    // Several fetches at a time would let both items be in flight together if the second were not
    // dropped.
    engine.setParallelFetches(4);
    // The last reply is there for the second item, should it be requested: its bytes are all b, so
    // they would show up in the comparison with the first.
    run({ServerScript::reply(httpOk(manifestOf({a, b}))),
         ServerScript::reply(httpStatus(404, "Not Found")),  // no chunk index
         ServerScript::reply(httpOk(first)),
         ServerScript::reply(httpOk(std::string(first.size(), 'b')))});
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(log.count("Item dup is named again in the manifest; the first is kept"), 1);
    // Comparing inside EXPECT_TRUE keeps 2 MiB of text out of the output when the test fails.
    EXPECT_TRUE(TempDir::read(dir.file("data/a.bin")) == first);
    EXPECT_FALSE(fs::exists(dir.file("data/b.bin")));
    EXPECT_EQ(recordedNames(), std::vector<std::string>{"dup"});
}

}  // namespace
