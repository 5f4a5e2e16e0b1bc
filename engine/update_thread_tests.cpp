/*
 * Drives an UpdateThread through whole update runs against a scripted HTTP server, then checks the
 * window messages, the requests received, the files on disk, the local record and the log. The
 * base fixture owns the root folder, window, log and engine; its run() starts a server with the
 * given replies, waits for the run to end by itself and stops the engine. Derived fixtures add
 * items and matching replies for full versions, parallel fetches, resumed transfers, archives,
 * variants and cached file states. Replies go to connections by order, so a changed fetch order or
 * an extra request shifts the rest of a script.
 */
#include "engine/update_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"
#include "base/md5.h"
#include "base/sha256.h"
#include "engine/engine_test_support.h"
#include "engine/file_state_cache.h"
#include "engine/local_record.h"
#include "engine/manifest_writer.h"
#include "engine/variant_table.h"
#include "platform/file_facts.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/named_rows.h"
#include "tests/support/recording_window.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Replies = std::vector<ServerScript>;

// (wParam, lParam) of every message but the percentages, which depend on how
// the bytes happened to arrive.
using Messages = std::vector<std::pair<uintptr_t, intptr_t>>;

// A kUpdateItem message packs two numbers into lParam: the number of items in the last phase times
// 65536, plus the position counted from 1. Item 1 of 2 is 131072 + 1 = 131073, and the literal
// 65536 + 1 in other tests is item 1 of 1.
constexpr intptr_t kItemOf2 = 2 * 65536;
const Messages::value_type kDone{kUpdateDone, 0};
// A failure carries its reason in lParam. kFailedLater is the one expected when an item fails;
// failures of the manifest, its signature or the disk space have reasons of their own, which the
// tests write out.
const Messages::value_type kFailed{kUpdateFailed, kFailedLater};

// What is left unset matters: without a check there is no MD5 to compare, and without unzip the
// server has to deliver the body packed by packLzmaAlone. Tests set unzip to "raw" for a body
// delivered as it is and to "1" for an archive. When no item has a size, no kUpdateTotalKB is
// expected.
FileItem item(const std::string& name, const std::string& file, int32_t version = 1) {
    FileItem made;
    made.name = name;
    made.file = file;
    made.version = version;
    return made;
}

std::string manifestOf(const std::vector<FileItem>& items) {
    return printManifest(items, ManifestStyle::kPublished);
}

// Members are destroyed in reverse order: the server goes first and the engine next, while the
// window and log it reports to and the folder it writes to still exist. Keep the engine declared
// after those three.
class UpdateThreadTest : public ::testing::Test {
  protected:
    // The empty retry sleep lets a test with ten attempts at the manifest finish without waiting.
    // Engines created inside a test get none of these settings and must be given root, window and
    // parallelism there.
    UpdateThreadTest() {
        engine.setLocalRoot(dir.path());
        engine.setWindow(&window);
        engine.setPublisherKey(TestPublisher::instance().publicKey());
        engine.setRetrySleepForTesting([](uint32_t) {});
        // The scripted server answers connections in order, so most tests
        // fetch one item after another.
        engine.setParallelFetches(1);
    }

    // Runs the engine against a server that plays these replies to its
    // connections in order, until the run ends by itself.
    void run(Replies replies, UpdateThread& which) {
        // The server of the previous run is destroyed here, so the engine must be stopped when
        // run() is called. The new one stays until the next run, which lets a test ask it for
        // connections and requests afterwards.
        server = std::make_unique<ScriptedServer>(std::move(replies));
        which.setServer(server->hostPort() + "/game/v1");
        which.start();
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        // The deadline turns a run that hangs into a failure after 20 seconds. EXPECT rather than
        // ASSERT below makes sure stop() is still reached, so the thread has ended before the test
        // inspects its files.
        while (which.isRunning() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(which.isRunning()) << "the run did not end";
        which.stop();
    }
    void run(Replies replies) { run(std::move(replies), engine); }

    // Messages pile up over several runs, so a test that wants the second run alone calls
    // window.clear() in between. The check inside also catches a message posted under another
    // number than UPDATE_MSG.
    Messages messages() const {
        Messages codes;
        for (const auto& m : window.messages()) {
            EXPECT_EQ(m.message, UPDATE_MSG);
            if (m.wParam != kUpdatePercent) {
                codes.emplace_back(m.wParam, m.lParam);
            }
        }
        return codes;
    }

    // The request line that connection i sent.
    std::string requestLine(size_t connection) const {
        std::string received = server->received(connection);
        // Connection 0 carries the manifest request, so items begin at 1, or later when a
        // signature, variant table or chunk index is asked for first. If no line end was received,
        // find gives npos and the whole text is returned.
        return received.substr(0, received.find("\r\n"));
    }

    // The record has the same file name as the manifest on the server, but holds what was
    // installed here rather than what is on offer.
    std::string record() const { return dir.file("s3ver.dat"); }
    // The names come in the record's own order, so comparing them checks the order as well as the
    // membership.
    std::vector<std::string> recordedNames() const {
        std::vector<std::string> names;
        for (const FileItem& recorded : readLocalRecord(record())) {
            names.push_back(recorded.name);
        }
        return names;
    }

    TempDir dir;
    RecordingWindow window;
    LogCapture log;
    UpdateThread engine;
    std::unique_ptr<ScriptedServer> server;
};

// One version with every kind of item: the loading picture, an archive, a
// packed file and a file delivered as it is.
class FullVersion : public UpdateThreadTest {
  protected:
    // The manifest lists map, picture, archive and notes, which is not the order of installation.
    // Tests change items[0] for the map and items[3] for the notes, so the positions must stay.
    // The archive is read into memory because its source folder goes away at the end of the
    // constructor.
    FullVersion() {
        TempDir source;
        source.write("content/maps/m1.map", "map one");
        source.write("content/readme.txt", "read me");
        makeArchive(source.file("content"), source.file("base.7z"));
        archiveBytes = TempDir::read(source.file("base.7z"));

        FileItem picture = item("loading_jpg", "ui/Loading.JPG");
        // For a packed item the size is that of the unpacked contents, here 1 KiB, not of the body
        // the server sends. In whole KiB the version adds up to 1 + 0 + 3 + 4 = 8, the total in
        // the expected messages.
        picture.size = std::to_string(jpegBytes.size());
        FileItem archive = item("base", "packs/base.7z");
        archive.unzip = "1";
        // The archive does not stay on disk after unpacking. This flag lets a later run accept
        // that its file is missing instead of fetching it again.
        archive.igorneFile = "1";
        archive.size = std::to_string(archiveBytes.size());
        FileItem packed = item("map", "data/map.pak", 3);
        // path is the folder to install into, while file is the place on the server. The local
        // name uses just the last part of file: ui/Loading.JPG without a path lands in the root as
        // loading.jpg.
        packed.path = "data";
        packed.check = md5Of(mapBytes);
        packed.size = std::to_string(mapBytes.size());
        FileItem raw = item("notes", "notes.txt");
        raw.unzip = "raw";
        raw.size = std::to_string(notesBytes.size());
        items = {packed, picture, archive, raw};
        replies = versionReplies();
    }

    // The replies stand in fetch order: manifest, picture, archive, map, notes. Tests replace the
    // map's reply at index 3 and insert a further one at index 4, so a new item would move those
    // indices too.
    Replies versionReplies() const {
        return {ServerScript::reply(httpOk(manifestOf(items))),
                ServerScript::reply(httpOk(packLzmaAlone(jpegBytes))),
                ServerScript::reply(httpOk(archiveBytes)),
                ServerScript::reply(httpOk(packLzmaAlone(mapBytes))),
                ServerScript::reply(httpOk(notesBytes))};
    }

    // Hashes by way of a file in a folder of its own, so that nothing extra appears under the
    // engine's root.
    std::string md5Of(const std::string& bytes) { return md5OfFile(scratch.write("md5", bytes)); }

    // The archive is smaller than a KiB; the others count whole KiBs.
    const std::string jpegBytes = std::string(1024, 'j');
    const std::string mapBytes = std::string(3 * 1024, 'm');
    const std::string notesBytes = std::string(4 * 1024, 'n');
    TempDir scratch;
    std::string archiveBytes;
    std::vector<FileItem> items;
    Replies replies;
};

TEST_F(FullVersion, InstallsThePictureTheArchivesAndTheRestInThatOrder) {
    run(replies);
    // The second kUpdatePresentKB follows the archive's fetch and stays at 0 because the archive
    // is under a KiB. Picture and archive are not counted as items, which makes map and notes 1
    // and 2 of 2 rather than 3 and 4 of 4.
    EXPECT_EQ(messages(), (Messages{{kUpdateTotalKB, 8},
                                    {kUpdatePresentKB, 0},
                                    {kUpdateLoadingPicture, 0},
                                    {kUpdatePresentKB, 0},
                                    {kUpdateItem, kItemOf2 + 1},
                                    {kUpdateItem, kItemOf2 + 2},
                                    {kUpdateDone, 0}}));
    EXPECT_EQ(requestLine(0), "GET /game/v1/s3ver.dat HTTP/1.1");
    // The path sent is the manifest's file in lower case below the server's base path:
    // ui/Loading.JPG is asked for as ui/loading.jpg.
    EXPECT_EQ(requestLine(1), "GET /game/v1/ui/loading.jpg HTTP/1.1");
    EXPECT_EQ(requestLine(2), "GET /game/v1/packs/base.7z HTTP/1.1");
    EXPECT_EQ(requestLine(3), "GET /game/v1/data/map.pak HTTP/1.1");
    EXPECT_EQ(requestLine(4), "GET /game/v1/notes.txt HTTP/1.1");

    EXPECT_EQ(TempDir::read(dir.file("loading.jpg")), jpegBytes);
    EXPECT_EQ(TempDir::read(dir.file("maps/m1.map")), "map one");
    EXPECT_EQ(TempDir::read(dir.file("readme.txt")), "read me");
    EXPECT_FALSE(fs::exists(dir.file("base.7z")));
    EXPECT_EQ(TempDir::read(dir.file("data/map.pak")), mapBytes);
    EXPECT_EQ(TempDir::read(dir.file("notes.txt")), notesBytes);
    // Nothing of the engine's own work stays behind.
    EXPECT_FALSE(fs::exists(dir.file(".vela-work")));
    EXPECT_EQ(recordedNames(), (std::vector<std::string>{"loading_jpg", "base", "map", "notes"}));
    // Each item's transfer reported its progress up to the whole.
    auto all = window.messages();
    EXPECT_GE(std::count(all.begin(), all.end(),
                         RecordingWindow::Message{UPDATE_MSG, kUpdatePercent, 100}),
              4);
}

TEST_F(FullVersion, ASecondRunFindsNothingToDoAndLeavesTheRecordAlone) {
    run(replies);
    std::string recordBytes = TempDir::read(record());
    auto written = fs::last_write_time(record());
    window.clear();
    run({ServerScript::reply(httpOk(manifestOf(items)))});
    // With nothing to fetch, the KB and item messages stay out although the items have sizes. The
    // picture message and kUpdateDone still come.
    EXPECT_EQ(messages(), (Messages{{kUpdateLoadingPicture, 0}, {kUpdateDone, 0}}));
    EXPECT_EQ(server->connectionCount(), 1);
    EXPECT_EQ(TempDir::read(record()), recordBytes);
    // Equal bytes could also come from a rewrite; the unchanged time shows that the record was not
    // written again.
    EXPECT_EQ(fs::last_write_time(record()), written);
}

TEST_F(FullVersion, ADamagedFileIsFetchedAgain) {
    run(replies);
    dir.write("data/map.pak", "damaged");
    window.clear();
    run({ServerScript::reply(httpOk(manifestOf(items))),
         ServerScript::reply(httpOk(packLzmaAlone(mapBytes)))});
    // In place are the picture's 1, the archive's 0 and the notes' 4, so 5 of 8 KB are present and
    // the map's 3 are missing. The map is the single item left, hence 1 of 1.
    EXPECT_EQ(messages(), (Messages{{kUpdateTotalKB, 8},
                                    {kUpdatePresentKB, 5},
                                    {kUpdateLoadingPicture, 0},
                                    {kUpdateItem, 65536 + 1},
                                    {kUpdateDone, 0}}));
    EXPECT_EQ(TempDir::read(dir.file("data/map.pak")), mapBytes);
    EXPECT_EQ(log.count("check fileitem replace:map, file md5:" + md5Of("damaged") +
                        ", remote md5:" + md5Of(mapBytes)),
              1);
}

TEST_F(FullVersion, ARecordLeftHalfWrittenMakesEverythingNew) {
    run(replies);
    std::string bytes = TempDir::read(record());
    bytes[8] = 1;  // the writing flag
    dir.write("s3ver.dat", bytes);
    window.clear();
    // The files on disk are all sound. The flag alone makes the record count for nothing, so the
    // full script is needed again: the manifest and four items are five connections.
    run(replies);
    EXPECT_EQ(server->connectionCount(), 5);
    EXPECT_EQ(messages().back(), kDone);
}

TEST_F(FullVersion, AServerThatDropsInTheMiddleOfAnItemIsResumed) {
    const std::string contents(20000, 'm');
    items[0].check = md5Of(contents);
    items[0].size = std::to_string(contents.size());
    // The manifest reply was printed from the old items in the constructor, so it has to be
    // rebuilt after the check and size change. Without that the engine would refuse the new
    // contents.
    replies[0] = ServerScript::reply(httpOk(manifestOf(items)));
    const std::string body = packLzmaAlone(contents);
    const std::string reply = httpOk(body);
    const size_t headLength = reply.size() - body.size();
    // bodySent is both the number of body bytes sent before the script ends and the offset of the
    // first missing byte. The partial reply starts there, and the Range header of the new request
    // must name it.
    const size_t bodySent = body.size() / 2;
    replies[3] = ServerScript().readRequest().send(reply.substr(0, headLength + bodySent));
    // The resumed request arrives on the connection right after the broken one, so the partial
    // reply goes between the map's first reply and the one for the notes.
    replies.insert(replies.begin() + 4,
                   ServerScript::reply(httpPartial(body.substr(bodySent), bodySent, body.size())));
    run(replies);
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(TempDir::read(dir.file("data/map.pak")), contents);
    EXPECT_NE(server->received(4).find("Range: bytes=" + std::to_string(bodySent) + "-"),
              std::string::npos);
}

TEST_F(FullVersion, AnItemThatCannotBeFetchedFailsTheRunBeforeTheRecordIsTouched) {
    run(replies);
    std::string recordBytes = TempDir::read(record());
    // A version above the recorded one queues an item even though its file is intact. Both the map
    // and the notes are queued this way, with the map first.
    items[0].version = 4;
    items[3].version = 2;
    window.clear();
    run({ServerScript::reply(httpOk(manifestOf(items))),
         ServerScript::reply(httpStatus(404, "Not Found"))});
    // Picture and archive are in place, 1 + 0 of 8 KB. Item 1 of 2 is announced and item 2 is not,
    // so the first failure ended the phase.
    EXPECT_EQ(messages(), (Messages{{kUpdateTotalKB, 8},
                                    {kUpdatePresentKB, 1},
                                    {kUpdateLoadingPicture, 0},
                                    {kUpdateItem, kItemOf2 + 1},
                                    {kUpdateFailed, kFailedLater}}));
    EXPECT_EQ(engine.errorText(), "下载版本错误");
    EXPECT_EQ(log.count("install file item map err"), 1);
    EXPECT_EQ(TempDir::read(record()), recordBytes);
    // The working folder is kept for the next run, with nothing of the item.
    EXPECT_TRUE(fs::is_empty(dir.file(".vela-work")));
}

TEST_F(FullVersion, AFailedInstallationRecordsWhatIsInPlace) {
    run(replies);
    items[0].version = 4;  // map
    items[3].version = 2;  // notes
    // The new size matches the five-byte body "notes" sent below. With the old 4096 the download
    // itself would be refused, and the test would not get as far as the installation.
    items[3].size = "5";
    const std::string recordBefore = TempDir::read(record());
    // A folder stands where the map goes: it cannot be installed.
    fs::remove(dir.file("data/map.pak"));
    fs::create_directory(dir.file("data/map.pak"));
    window.clear();
    // The notes come before the map in this manifest, so they are installed by the time the map
    // fails. Picture and archive are left out, yet their entries must stay in the record, which
    // makes four.
    run({ServerScript::reply(httpOk(manifestOf({items[3], items[0]}))),
         ServerScript::reply(httpOk("notes")),
         ServerScript::reply(httpOk(packLzmaAlone(mapBytes)))});
    EXPECT_EQ(messages().back(), kFailed);
    EXPECT_EQ(TempDir::read(dir.file("notes.txt")), "notes");
    auto recorded = readLocalRecord(record());
    // The positions follow the record of the first run: loading_jpg, base, map, notes. Hence the
    // map is at 2 and the notes are at 3, although this manifest names them the other way round.
    ASSERT_EQ(recorded.size(), 4u);
    EXPECT_EQ(recorded[2].name, "map");
    EXPECT_EQ(recorded[2].version, 3);  // the old one, which the next run replaces
    EXPECT_EQ(recorded[3].name, "notes");
    EXPECT_EQ(recorded[3].version, 2);
    EXPECT_NE(TempDir::read(record()), recordBefore);
}

TEST_F(FullVersion, ContentsThatAreNotTheManifestsAreFetchedOnceMoreThenRefused) {
    std::string packed = packLzmaAlone(std::string(100000, 'x'));
    // Each row gets past the check that stops the one before it: half a packed stream does not
    // unpack, one extra byte unpacks to 3073 instead of 3072, and the last body has the right size
    // but other bytes, which leaves just the MD5 to tell.
    const std::pair<const char*, std::string> cases[] = {
        {"does not unpack", packed.substr(0, packed.size() / 2)},
        {"wrong size", packLzmaAlone(mapBytes + "m")},
        {"wrong MD5", packLzmaAlone(std::string(mapBytes.size(), 'w'))},
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        TempDir root;
        // A new engine and root for each row keep files and record entries of an earlier row from
        // shortening the list of fetches. The window is shared, so it is cleared instead.
        UpdateThread fresh;
        fresh.setParallelFetches(1);
        fresh.setLocalRoot(root.path());
        fresh.setWindow(&window);
        window.clear();
        // replies is copied so that each row starts from the undamaged script. The bad body is
        // given twice, for the first fetch and its one repetition. The five connections are
        // manifest, picture, archive and two tries at the map; the notes are not reached.
        Replies bad = replies;
        bad[3] = ServerScript::reply(httpOk(body));
        bad.insert(bad.begin() + 4, ServerScript::reply(httpOk(body)));
        run(bad, fresh);
        EXPECT_EQ(messages().back(), kFailed);
        EXPECT_EQ(fresh.errorText(), "下载版本错误");
        EXPECT_EQ(server->connectionCount(), 5);
        EXPECT_FALSE(fs::exists(root.file("data/map.pak")));
        EXPECT_FALSE(fs::exists(root.file("notes.txt")));
        std::vector<std::string> names;
        for (const FileItem& recorded : readLocalRecord(root.file("s3ver.dat"))) {
            names.push_back(recorded.name);
        }
        // Picture and archive are installed and recorded before the last phase starts, so their
        // entries survive the failure of the map.
        EXPECT_EQ(names, (std::vector<std::string>{"loading_jpg", "base"}));
    }
}

TEST_F(UpdateThreadTest, AManifestThatCannotBeFetchedFailsWithStage1) {
    run({});  // every connection closed at once, every attempt
    EXPECT_EQ(messages(), (Messages{{kUpdateFailed, kManifestNotFetched}}));
    EXPECT_EQ(engine.errorText(), "获取版本错误，请检查网络重试");
    // A connection closed without a reply counts as unanswered, and so does a 503 in a later test,
    // whereas a 404 counts as refused.
    EXPECT_EQ(engine.fetchFault(), FetchFault::kUnanswered);
    EXPECT_EQ(log.count("Get config file err _serverIp:" + server->hostPort() +
                        " _configFile:/game/v1/s3ver.dat"),
              1);
    // The manifest is tried ten times, one connection each, before the run gives up.
    EXPECT_EQ(server->connectionCount(), 10);
}

TEST_F(UpdateThreadTest, ATextThatIsNoManifestFailsWithStage2) {
    // The first two rows put something in front of a manifest that is valid by itself, so the
    // prefix alone makes them fail. The third is well-formed markup of another kind, and the last
    // leaves its elements open.
    const std::string manifest = manifestOf({item("a", "a")});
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

TEST_F(UpdateThreadTest, AnEmptyQueueStillAnnouncesThePicture) {
    run({ServerScript::reply(httpOk(manifestOf({})))});
    // kUpdateLoadingPicture says that the picture's stage is over, not that a picture was
    // installed: here the manifest has none.
    EXPECT_EQ(messages(), (Messages{{kUpdateLoadingPicture, 0}, {kUpdateDone, 0}}));
    EXPECT_FALSE(fs::exists(record()));
}

TEST_F(UpdateThreadTest, AQueueOfOnlyThePictureDoesNotWriteTheRecord) {
    run({ServerScript::reply(httpOk(manifestOf({item("loading_jpg", "loading.jpg")}))),
         ServerScript::reply(httpOk(packLzmaAlone("jpeg")))});
    // The picture is not part of the counted phase, so no kUpdateItem comes. The record is not
    // written either, although the picture itself is in its place.
    EXPECT_EQ(messages(), (Messages{{kUpdateLoadingPicture, 0}, {kUpdateDone, 0}}));
    EXPECT_EQ(TempDir::read(dir.file("loading.jpg")), "jpeg");
    EXPECT_FALSE(fs::exists(record()));
}

TEST_F(UpdateThreadTest, AFailedPictureInstallationIsReportedAndTheRunGoesOn) {
    // The folder stands where the file has to go, so the download succeeds and the installation
    // fails.
    fs::create_directory(dir.file("loading.jpg"));
    run({ServerScript::reply(
             httpOk(manifestOf({item("loading_jpg", "loading.jpg"), item("a", "a")}))),
         ServerScript::reply(httpOk(packLzmaAlone("jpeg"))),
         ServerScript::reply(httpOk(packLzmaAlone("a")))});
    // The failure takes the place of kUpdateLoadingPicture, and the run still goes on to kDone. A
    // window must therefore not take kUpdateFailed for the end of a run.
    EXPECT_EQ(messages(),
              (Messages{{kUpdateFailed, kFailedLater}, {kUpdateItem, 65536 + 1}, kDone}));
    EXPECT_EQ(engine.errorText(), "更新错误,请关闭所有浏览器或注销后重试");
    EXPECT_EQ(recordedNames(), (std::vector<std::string>{"a"}));
}

TEST_F(UpdateThreadTest, ItemsThatCouldLeaveTheFolderAreNeverFetched) {
    FileItem up = item("up", "x.dll");
    up.path = "..\\..";
    FileItem quoted = item("quoted", "a\"b");
    // The bad items climb out with "..", name a drive, or contain a quotation mark. They are
    // dropped one by one while the rest goes on, unlike the reserved files in the next test, which
    // refuse the whole manifest. The two connections are the manifest and ok.txt.
    run({ServerScript::reply(
             httpOk(manifestOf({up, item("drive", "C:/x.dll"), quoted, item("ok", "ok.txt")}))),
         ServerScript::reply(httpOk(packLzmaAlone("ok")))});
    EXPECT_EQ(server->connectionCount(), 2);
    EXPECT_EQ(requestLine(1), "GET /game/v1/ok.txt HTTP/1.1");
    EXPECT_EQ(recordedNames(), (std::vector<std::string>{"ok"}));
}

TEST_F(UpdateThreadTest, AManifestReachingForTheDeploymentsOwnFilesIsRefused) {
    dir.write("keys/publisher.pem", "key");
    // Pointing the engine at a key below the root makes the key's path one that an item can name.
    engine.setPublisherKey(dir.file("keys/publisher.pem"));
    auto placed = [](const char* name, const char* file, const char* path) {
        FileItem made = item(name, file);
        made.path = path;
        return made;
    };
    // The rows vary the protected names by letter case, separators or a leading "./". The log
    // lines show the form that is compared: lower case, forward slashes, and path joined with the
    // last part of file. So "Keys\" and "x/publisher.pem" become keys/publisher.pem.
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
        // The second reply waits for a request that must not come: one reserved name refuses the
        // manifest as a whole, so the harmless fine.txt is not fetched either.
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
    // file and path go into the item unchanged, while line shows the joined name in lower case:
    // NUL in the folder data is reported as data/nul.
    const char* file;
    const char* path;
    const char* line;  // after "Item refused: "
};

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

TEST_P(WindowsNamedItems, FailTheRunBeforeAnythingIsFetched) {
    // Both files exist beforehand, so a name that Windows folds onto one of them would show up as
    // changed bytes at the end.
    dir.write("settings.ini", "the settings");
    dir.write("7-zip/7z.exe", "the extractor");
    FileItem refused = item("refused", GetParam().file);
    refused.path = GetParam().path;
    run({ServerScript::reply(httpOk(manifestOf({item("fine", "fine.txt"), refused}))),
         ServerScript::reply(httpOk(packLzmaAlone("fine")))});
    // The manifest counts as read, hence kFailedLater instead of kNotAManifest. No picture message
    // precedes the failure, because the names are judged before the first item stage begins.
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

// Windows' plain paths end at 260 characters.
TEST_F(UpdateThreadTest, AnItemBeyondTheOldPathLimitIsInstalled) {
    // Three names of 90 and two separators make 272 characters, and "/deep.txt" brings the
    // relative path to 281. That is over 260 whatever the root is, while each single name stays
    // short enough for common file systems.
    const std::string folder =
        std::string(90, 'a') + "/" + std::string(90, 'b') + "/" + std::string(90, 'c');
    FileItem deep = item("deep", folder + "/deep.txt");
    deep.path = folder;
    run({ServerScript::reply(httpOk(manifestOf({deep}))),
         ServerScript::reply(httpOk(packLzmaAlone("deep bytes")))});
    EXPECT_EQ(messages().back(), kDone);
    const std::string installed = dir.file(folder + "/deep.txt");
    EXPECT_GT(installed.size(), 260u);
    EXPECT_EQ(md5OfFile(installed), md5OfData("deep bytes", 10));
    EXPECT_EQ(recordedNames(), (std::vector<std::string>{"deep"}));
    // The deep tree is taken down by the platform helper before the fixture's folder cleans up the
    // rest.
    platform::removeTree(dir.file(std::string(90, 'a')));
}

TEST_F(UpdateThreadTest, ALinkAtAnItemsPlaceIsReplacedAndItsTargetIsLeftAlone) {
    TempDir outside;
    const std::string victim = outside.write("system-tool", "system bytes");
    fs::create_directory(dir.file("tools"));
    // Writing through this link would change a file outside the root. The engine has to replace
    // the directory entry itself, so victim keeps its bytes and tools/helper becomes a plain file.
    fs::create_symlink(victim, dir.file("tools/helper"));
    FileItem helper = item("helper", "tools/helper");
    helper.path = "tools";
    run({ServerScript::reply(httpOk(manifestOf({helper}))),
         ServerScript::reply(httpOk(packLzmaAlone("item bytes")))});
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(TempDir::read(victim), "system bytes");
    EXPECT_FALSE(fs::is_symlink(dir.file("tools/helper")));
    EXPECT_EQ(TempDir::read(dir.file("tools/helper")), "item bytes");
}

TEST_F(UpdateThreadTest, ABodyPastTheItemsBoundIsRefusedWithoutEndlessRetries) {
    FileItem small = item("small", "small.dat");
    small.size = "10";
    FileItem archiveItem = item("pack", "pack.7z");
    archiveItem.unzip = "1";
    archiveItem.igorneFile = "1";
    archiveItem.size = "10";
    // 40 pieces of 4096 bytes are 163840 in total against a size of 10. A chunked reply states no
    // length in advance, so the excess shows only while the body is being read.
    std::vector<std::string> endless(40, std::string(4096, 'z'));
    run({ServerScript::reply(httpOk(manifestOf({archiveItem, small}))),
         ServerScript::reply(httpOk(std::string(100, 'a'))),
         ServerScript::reply(httpChunked(endless))});
    // The archive's failure does not keep the last phase from running, which then fails as well,
    // so two failures are posted. The sizes add up to 20 bytes, which is 0 in whole KB.
    EXPECT_EQ(messages(), (Messages{{kUpdateTotalKB, 0},
                                    {kUpdatePresentKB, 0},
                                    {kUpdateLoadingPicture, 0},
                                    {kUpdateFailed, kFailedLater},
                                    {kUpdateItem, 65536 + 1},
                                    {kUpdateFailed, kFailedLater}}));
    EXPECT_EQ(engine.errorText(), "下载版本错误");
    // The manifest and one try for each item. A body over the bound is not asked for again, unlike
    // contents that arrive whole with a wrong size or digest.
    EXPECT_EQ(server->connectionCount(), 3);
    EXPECT_EQ(log.count("install file item pack err"), 1);
    EXPECT_EQ(log.count("install file item small err"), 1);
    EXPECT_TRUE(recordedNames().empty());
    EXPECT_FALSE(fs::exists(dir.file("small.dat")));
    EXPECT_FALSE(fs::exists(dir.file("pack.7z")));
}

TEST_F(UpdateThreadTest, AnEmptyItemIsFetchedAndInstalled) {
    FileItem empty = item("empty", "empty.txt");
    empty.unzip = "raw";
    // Zero is a size like any other here, not a missing one. The three bytes of the old file must
    // give way to an empty file.
    empty.size = "0";
    dir.write("empty.txt", "old");
    run({ServerScript::reply(httpOk(manifestOf({empty}))), ServerScript::reply(httpOk(""))});
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(TempDir::read(dir.file("empty.txt")), "");
    EXPECT_EQ(recordedNames(), (std::vector<std::string>{"empty"}));
}

// Items are looked up by name, and each name has one staged file: a second
// item of the same name would overwrite the first's bytes in flight.
TEST_F(UpdateThreadTest, AnItemNamedTwiceKeepsItsFirstPlaceAndItsOwnBytes) {
    // 2 << 20 is 2097152 bytes. An item of this size makes the engine ask for a chunk index first,
    // which is why a 404 stands between the manifest and the contents.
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
    // With four fetches at once, both items would be in flight together if the second were kept.
    // The fourth reply is there for that request, so the mix-up would show in the files.
    engine.setParallelFetches(4);
    run({ServerScript::reply(httpOk(manifestOf({a, b}))),
         ServerScript::reply(httpStatus(404, "Not Found")),  // no chunk index
         ServerScript::reply(httpOk(first)),
         ServerScript::reply(httpOk(std::string(first.size(), 'b')))});
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(log.count("Item dup is named again in the manifest; the first is kept"), 1);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of 2 MiB.
    EXPECT_TRUE(TempDir::read(dir.file("data/a.bin")) == first);
    EXPECT_FALSE(fs::exists(dir.file("data/b.bin")));
    EXPECT_EQ(recordedNames(), std::vector<std::string>{"dup"});
}

TEST_F(UpdateThreadTest, TheRecordKeepsItemsThatLeftTheManifest) {
    run({ServerScript::reply(httpOk(manifestOf({item("a", "a"), item("b", "b")}))),
         ServerScript::reply(httpOk(packLzmaAlone("a1"))),
         ServerScript::reply(httpOk(packLzmaAlone("b1")))});
    // The second manifest no longer names b and offers version 2 of a. The record must update a
    // where it stands and keep the entry of b behind it.
    run({ServerScript::reply(httpOk(manifestOf({item("a", "a", 2)}))),
         ServerScript::reply(httpOk(packLzmaAlone("a2")))});
    auto recorded = readLocalRecord(record());
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].name, "a");
    EXPECT_EQ(recorded[0].version, 2);
    EXPECT_EQ(recorded[1].name, "b");
    EXPECT_EQ(TempDir::read(dir.file("a")), "a2");
}

// Several items at once. The scripted server answers connections in the
// order they come, so every item has the same contents and any reply fits
// any item.
class ParallelFetches : public UpdateThreadTest {
  protected:
    ParallelFetches() {
        // Three fetches for four items: the fourth can start only after one of the first three has
        // finished.
        engine.setParallelFetches(3);
        for (const char* name : {"a", "b", "c", "d"}) {
            items.push_back(item(name, name));
            items.back().check = md5OfData(contents.data(), contents.size());
        }
    }

    // resize fills the places after the manifest and the first item reply with copies of the
    // normal one, so four items give five replies. first goes to whichever item connects first,
    // which need not be "a".
    Replies itemReplies(ServerScript first) const {
        Replies replies = {ServerScript::reply(httpOk(manifestOf(items))), std::move(first)};
        replies.resize(items.size() + 1, ServerScript::reply(httpOk(packLzmaAlone(contents))));
        return replies;
    }

    // The item announcements, which come in queue order, and what followed.
    void expectAnnouncedInOrder(const Messages& got, size_t announced, Messages::value_type end) {
        Messages expected = {{kUpdateLoadingPicture, 0}};
        for (size_t i = 0; i < announced; ++i) {
            // For the third of four items this gives 4 * 65536 + 3 = 262147.
            expected.emplace_back(kUpdateItem, 4 * 65536 + i + 1);
        }
        expected.push_back(end);
        EXPECT_EQ(got, expected);
    }

    // How many items are announced before a failure depends on timing. The test with a failing
    // item takes the number from here, so it checks the order and the ending but not the count.
    size_t announcements() const {
        auto all = messages();
        return static_cast<size_t>(std::count_if(
            all.begin(), all.end(), [](const auto& m) { return m.first == kUpdateItem; }));
    }

    const std::string contents = "the same contents";
    std::vector<FileItem> items;
};

TEST_F(ParallelFetches, ItemsFinishingOutOfOrderAreAllInstalledAndAnnouncedInOrder) {
    // The first item's reply is held back for 1500 ms, while the wait for the fifth connection
    // gives up after 1200. That connection can therefore only be the fourth item overtaking the
    // first. run() is not used because the server is watched while the run goes on.
    server = std::make_unique<ScriptedServer>(itemReplies(
        ServerScript().readRequest().pause(1500).send(httpOk(packLzmaAlone(contents)))));
    engine.setServer(server->hostPort() + "/game/v1");
    engine.start();
    // The fourth item starts while the first still waits for its reply.
    EXPECT_TRUE(server->waitForConnections(5, 1200));
    EXPECT_TRUE(window.waitFor(kUpdateDone, 10000));
    engine.stop();
    expectAnnouncedInOrder(messages(), 4, kDone);
    for (const FileItem& fetched : items) {
        EXPECT_EQ(TempDir::read(dir.file(fetched.file)), contents);
    }
    EXPECT_EQ(recordedNames(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_FALSE(fs::exists(dir.file(".vela-work")));
}

TEST_F(ParallelFetches, OneFailingItemFailsTheRunBeforeAnythingIsWritten) {
    run(itemReplies(ServerScript::reply(httpStatus(404, "Not Found"))));
    expectAnnouncedInOrder(messages(), announcements(), kFailed);
    EXPECT_EQ(engine.errorText(), "下载版本错误");
    // errorText is the general message for the user; the HTTP status is kept separately in
    // fetchFailureText.
    EXPECT_NE(engine.fetchFailureText().find("HTTP 404"), std::string::npos);
    EXPECT_EQ(engine.fetchFault(), FetchFault::kRefused);
    for (const FileItem& fetched : items) {
        EXPECT_FALSE(fs::exists(dir.file(fetched.file)));
    }
    EXPECT_FALSE(fs::exists(record()));
}

TEST_F(ParallelFetches, StopBreaksOffEveryTransfer) {
    server = std::make_unique<ScriptedServer>(Replies{
        ServerScript::reply(httpOk(manifestOf(items))), ServerScript().readRequest().holdOpen()});
    engine.setServer(server->hostPort() + "/game/v1");
    engine.start();
    // The four connections are the manifest and the three fetches allowed at once. The fourth item
    // has no free fetch, so three announcements are expected below.
    ASSERT_TRUE(server->waitForConnections(4, 5000));
    const auto stopping = Clock::now();
    engine.stop();
    // The held connections would not end by themselves, so a quick return shows that stop() breaks
    // them off.
    EXPECT_LT(Clock::now() - stopping, std::chrono::milliseconds(500));
    expectAnnouncedInOrder(messages(), 3, kFailed);
    EXPECT_FALSE(fs::exists(record()));
}

// An item this large makes the engine ask for the version's chunk index,
// which this channel has not.
const ServerScript kNoChunkIndex = ServerScript::reply(httpStatus(404, "Not Found"));

// A run broken off in the middle of a large item, and the next one.
class Resume : public UpdateThreadTest {
  protected:
    Resume() {
        uint32_t state = 7;
        contents.resize(1024 * 1024);
        for (char& c : contents) {
            // The fixed seed makes the contents repeatable, and the product wraps, which is
            // defined for uint32_t. The byte comes from bits 23 to 30 because the low bits of such
            // a generator repeat in short cycles. Bytes like these hardly compress, so the packed
            // body stays near 1 MiB and half of it is a sizeable partial transfer.
            state = state * 1103515245u + 12345u;
            c = static_cast<char>(state >> 23);
        }
        body = packLzmaAlone(contents);
        FileItem big = item("big", "big.pak");
        big.check = md5OfData(contents.data(), contents.size());
        big.size = std::to_string(contents.size());
        manifest = manifestOf({big});
    }

    static std::string withEtag(const std::string& reply, const std::string& etag) {
        // headEnd is where the blank line that closes the head begins. The new header goes in
        // front of it, so the remainder still starts with the two line ends and the body stays
        // untouched.
        const size_t headEnd = reply.find("\r\n\r\n");
        return reply.substr(0, headEnd) + "\r\nETag: " + etag + reply.substr(headEnd);
    }

    // Sends half the body under ETag "v1", then holds the connection until
    // the engine is stopped.
    void stopHalfWay() {
        const std::string reply = withEtag(httpOk(body), "\"v1\"");
        half = body.size() / 2;
        // reply.size() - body.size() is the length of the head, so adding half sends the head and
        // exactly the first half of the body.
        server = std::make_unique<ScriptedServer>(
            Replies{ServerScript::reply(httpOk(manifest)), kNoChunkIndex,
                    ServerScript()
                        .readRequest()
                        .send(reply.substr(0, reply.size() - body.size() + half))
                        .holdOpen()});
        engine.setServer(server->hostPort() + "/game/v1");
        engine.start();
        // The third connection is the item, after the manifest and the chunk index. The pause lets
        // the half that was sent arrive before stop(), since the next run is expected to ask from
        // exactly that offset. A failing ASSERT leaves this helper but not the test that called
        // it.
        ASSERT_TRUE(server->waitForConnections(3, 5000));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        engine.stop();
        ASSERT_FALSE(fs::exists(dir.file("big.pak")));
        window.clear();
    }

    std::string contents;
    std::string body;
    std::string manifest;
    size_t half = 0;
};

TEST_F(Resume, TheNextRunContinuesWhereTheStoppedOneEnded) {
    stopHalfWay();
    run({ServerScript::reply(httpOk(manifest)), kNoChunkIndex,
         ServerScript::reply(httpPartial(body.substr(half), half, body.size()))});
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(TempDir::read(dir.file("big.pak")), contents);
    // Connection 2 is the item's. Range asks for the body from the first missing byte, and
    // If-Range with the ETag kept from the stopped run asks for that part only if the file is
    // still the same.
    const std::string request = server->received(2);
    EXPECT_NE(request.find("Range: bytes=" + std::to_string(half) + "-"), std::string::npos);
    EXPECT_NE(request.find("If-Range: \"v1\""), std::string::npos);
    // Only the missing half came in the second run: both runs together
    // fetched the body once.
    EXPECT_EQ(server->connectionCount(), 3);
}

TEST_F(Resume, AServerWhoseFileChangedMakesTheItemStartOver) {
    const std::pair<const char*, Replies> cases[] = {
        // If-Range no longer matches: the server sends the whole new body.
        {"other ETag",
         {ServerScript::reply(httpOk(manifest)), kNoChunkIndex,
          ServerScript::reply(withEtag(httpOk(body), "\"v2\""))}},
        // A server that ignores If-Range sends a part of another length.
        {"other size",
         {ServerScript::reply(httpOk(manifest)), kNoChunkIndex,
          ServerScript::reply(httpPartial(body.substr(half), half, body.size() + 1)),
          ServerScript::reply(httpOk(body))}},
    };
    for (const auto& [name, replies] : cases) {
        SCOPED_TRACE(name);
        // Partial bytes left by the previous row must not feed this one.
        fs::remove_all(dir.file(".vela-work"));
        stopHalfWay();
        run(replies);
        EXPECT_EQ(messages().back(), kDone);
        EXPECT_EQ(TempDir::read(dir.file("big.pak")), contents);
        // The item's request is the last in both rows: the third connection in the first row, the
        // fourth in the second.
        EXPECT_EQ(requestLine(static_cast<size_t>(server->connectionCount() - 1)),
                  "GET /game/v1/big.pak HTTP/1.1");
        // With the file and the record gone, the next row's first run has the item to fetch again.
        fs::remove(dir.file("big.pak"));
        fs::remove(record());
    }
    // server is still that of the last row. There the part with the wrong total on connection 2 is
    // discarded, and connection 3 asks for the file from its start, without a Range.
    EXPECT_EQ(server->received(3).find("Range:"), std::string::npos);
}

TEST_F(UpdateThreadTest, ADeliveredUpdaterThatReplacedTheRunningOneCountsAsInstalled) {
    const std::string program = "new updater program";
    FileItem updater = item("updater", "VelaUpdateNew.exe");
    updater.unzip = "raw";
    updater.size = std::to_string(program.size());
    updater.check = md5OfData(program.data(), program.size());
    const std::string manifest = manifestOf({updater});
    run({ServerScript::reply(httpOk(manifest)), ServerScript::reply(httpOk(program))});
    ASSERT_EQ(messages().back(), kDone);
    // The updater moved the delivered file over itself.
    TempDir running;
    // Delivered files are named in lower case.
    fs::rename(dir.file("velaupdatenew.exe"), running.file("VelaUpdate.exe"));
    // The file at the second path now counts for the delivered name as long as its contents match
    // the manifest. That is what spares the second run a fetch; the third run, with other bytes
    // there, has to fetch again.
    engine.setStandIn("VelaUpdateNew.exe", running.file("VelaUpdate.exe"));
    window.clear();
    run({ServerScript::reply(httpOk(manifest))});
    EXPECT_EQ(messages(), (Messages{{kUpdateLoadingPicture, 0}, {kUpdateDone, 0}}));
    EXPECT_EQ(server->connectionCount(), 1);
    // A running program of other bytes does not stand in.
    running.write("VelaUpdate.exe", "an older updater");
    window.clear();
    run({ServerScript::reply(httpOk(manifest)), ServerScript::reply(httpOk(program))});
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(TempDir::read(dir.file("velaupdatenew.exe")), program);
}

class Archives : public UpdateThreadTest {
  protected:
    // No size, check or digest is set, so a wrong body is first noticed when it is unpacked. Tests
    // about those checks fill them in themselves.
    static FileItem archive(const std::string& name, const std::string& file) {
        FileItem made = item(name, file);
        made.unzip = "1";
        made.igorneFile = "1";
        return made;
    }
    // file may contain folders, as in inner/file.txt. The folders become entries of the archive
    // too, which the test with 7-Zip/7z.exe relies on. The bytes are read before the source folder
    // is removed.
    std::string archiveOf(const std::string& file, const std::string& contents) {
        TempDir source;
        source.write("content/" + file, contents);
        makeArchive(source.file("content"), source.file("a.7z"));
        return TempDir::read(source.file("a.7z"));
    }
};

TEST_F(Archives, OnlyTheLastPhaseIsCounted) {
    // The manifest mixes archives and plain items, but the replies follow the phases: the three
    // archives first, then x and y.
    run({ServerScript::reply(
             httpOk(manifestOf({archive("a1", "a1.7z"), item("x", "x"), archive("a2", "a2.7z"),
                                item("y", "y"), archive("a3", "a3.7z")}))),
         ServerScript::reply(httpOk(archiveOf("1.txt", "1"))),
         ServerScript::reply(httpOk(archiveOf("2.txt", "2"))),
         ServerScript::reply(httpOk(archiveOf("3.txt", "3"))),
         ServerScript::reply(httpOk(packLzmaAlone("x"))),
         ServerScript::reply(httpOk(packLzmaAlone("y")))});
    // After the picture comes one kUpdatePresentKB for each archive, 0 because no item has a size.
    // x and y are then 1 and 2 of 2, not of 5.
    Messages expected = {{kUpdateLoadingPicture, 0},
                         {kUpdatePresentKB, 0},
                         {kUpdatePresentKB, 0},
                         {kUpdatePresentKB, 0},
                         {kUpdateItem, kItemOf2 + 1},
                         {kUpdateItem, kItemOf2 + 2},
                         {kUpdateDone, 0}};
    EXPECT_EQ(messages(), expected);
    EXPECT_EQ(TempDir::read(dir.file("3.txt")), "3");
    EXPECT_EQ(recordedNames(), (std::vector<std::string>{"a1", "a2", "a3", "x", "y"}));
}

TEST_F(Archives, AnArchiveIsExtractedFromAndDeletedWhereItWasWritten) {
    FileItem nested = archive("nested", "packs/base.7z");
    // The archive is written to downloads/base.7z, made of path and the last part of file. The
    // files planted at packs/base.7z and base.7z would be deleted or replaced if the engine looked
    // for the archive by file or by its bare name.
    nested.path = "downloads";
    dir.write("packs/base.7z", "an unrelated file");
    dir.write("base.7z", "another unrelated file");
    run({ServerScript::reply(httpOk(manifestOf({nested}))),
         ServerScript::reply(httpOk(archiveOf("inner/file.txt", "inside")))});
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(TempDir::read(dir.file("inner/file.txt")), "inside");
    EXPECT_FALSE(fs::exists(dir.file("downloads/base.7z")));
    EXPECT_EQ(TempDir::read(dir.file("packs/base.7z")), "an unrelated file");
    EXPECT_EQ(TempDir::read(dir.file("base.7z")), "another unrelated file");
    EXPECT_EQ(recordedNames(), (std::vector<std::string>{"nested"}));
}

TEST_F(Archives, AnArchiveThatDoesNotExtractIsAFailedInstallation) {
    run({ServerScript::reply(httpOk(manifestOf({archive("broken", "broken.7z"), item("x", "x")}))),
         ServerScript::reply(httpOk("no archive at all")),
         ServerScript::reply(httpOk(packLzmaAlone("x")))});
    // kUpdatePresentKB follows the fetch and so comes before the failure to unpack. The run goes
    // on to x and ends with kUpdateDone; that the archive failed shows in the earlier message and
    // in its absence from the record.
    EXPECT_EQ(messages(), (Messages{{kUpdateLoadingPicture, 0},
                                    {kUpdatePresentKB, 0},
                                    {kUpdateFailed, kFailedLater},
                                    {kUpdateItem, 65536 + 1},
                                    {kUpdateDone, 0}}));
    EXPECT_EQ(engine.errorText(), "解包错误");
    EXPECT_EQ(log.count("Archive broken cannot be listed"), 1);
    EXPECT_FALSE(fs::exists(dir.file("broken.7z")));
    EXPECT_FALSE(fs::exists(dir.file(".vela-work/broken.7z")));
    EXPECT_EQ(recordedNames(), (std::vector<std::string>{"x"}));
}

TEST_F(Archives, AnExtractorThatCannotStartIsAFailedInstallation) {
    // The body is a sound archive, so the missing program is the only reason for the failure. As
    // with a broken archive, the run still ends with kUpdateDone and the item goes unrecorded.
    engine.setExtractorPathForTesting(dir.file("no-such-extractor"));
    run({ServerScript::reply(httpOk(manifestOf({archive("a", "a.7z")}))),
         ServerScript::reply(httpOk(archiveOf("a.txt", "a")))});
    EXPECT_EQ(messages(), (Messages{{kUpdateLoadingPicture, 0},
                                    {kUpdatePresentKB, 0},
                                    {kUpdateFailed, kFailedLater},
                                    {kUpdateDone, 0}}));
    EXPECT_EQ(log.count("extract7z error:2"), 1);
    EXPECT_TRUE(recordedNames().empty());
}

// The names in the root, the engine's lock, record and file states aside.
std::vector<std::string> delivered(const TempDir& root) {
    std::vector<std::string> names;
    // Folders are listed too, and the working folder is not among the names left out, so leftovers
    // in it would show. The names are sorted because a directory iterator promises no order.
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
        std::string name = fs::relative(entry.path(), root.path()).string();
        if (name != "s3ver.dat" && name != "s3ver.dat.lock" && name != "s3ver.dat.state") {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(Archives, AHostileArchiveFailsAndNothingOfItReachesTheRoot) {
    TempDir outside;
    // The file lies outside the root and its path is handed to hostileArchive. Its bytes are
    // compared after each row, which shows a write that left the root.
    const std::string victim = outside.write("victim.txt", "untouched");
    struct HostileCase {
        const char* name;
        HostileEntry kind;
        // Looked for as a part of a log line. The row for the absolute path can give just the
        // ending, since the path before it changes with the temporary folder.
        std::string logLine;
    };
    const HostileCase cases[] = {
        {"parent folder", HostileEntry::kParentFolder,
         "Archive bad refused: entry ../evil.txt leaves the folder"},
        {"parent folder, Windows separator", HostileEntry::kParentFolderBackslash,
         "Archive bad refused: entry ../evil.txt leaves the folder"},
        {"drive letter", HostileEntry::kDriveLetter,
         "Archive bad refused: entry C:/evil.txt leaves the folder"},
        {"absolute path", HostileEntry::kAbsolutePath, "leaves the folder"},
        {"link", HostileEntry::kLink, "Archive bad refused: entry link is a link or a device"},
        {"Windows link", HostileEntry::kWindowsLink,
         "Archive bad refused: entry link is a link or a device"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        UpdateThread fresh;
        fresh.setParallelFetches(1);
        fresh.setLocalRoot(root.path());
        fresh.setWindow(&window);
        window.clear();
        log.clear();
        run({ServerScript::reply(httpOk(manifestOf({archive("bad", "bad.7z")}))),
             ServerScript::reply(httpOk(hostileArchive(c.kind, victim)))},
            fresh);
        EXPECT_EQ(messages(), (Messages{{kUpdateLoadingPicture, 0},
                                        {kUpdatePresentKB, 0},
                                        {kUpdateFailed, kFailedLater},
                                        {kUpdateDone, 0}}));
        EXPECT_EQ(fresh.errorText(), "解包错误");
        auto texts = log.texts();
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [&](const std::string& text) {
                                    return text.find(c.logLine) != std::string::npos;
                                }),
                  1);
        EXPECT_TRUE(delivered(root).empty()) << ::testing::PrintToString(delivered(root));
        EXPECT_EQ(TempDir::read(victim), "untouched");
    }
}

TEST_F(Archives, AnEntryOnTheDeploymentsOwnFilesFailsTheArchive) {
    run({ServerScript::reply(httpOk(manifestOf({archive("bad", "bad.7z")}))),
         ServerScript::reply(httpOk(archiveOf("7-Zip/7z.exe", "not an extractor")))});
    // Index 2 comes after the picture message and the archive's kUpdatePresentKB.
    EXPECT_EQ(messages()[2], kFailed);
    // The folder is refused by itself, before the program inside it is looked at, because
    // replacing 7-Zip would take the extractor with it. The comparison ignores letter case, while
    // the log keeps the entry's own spelling.
    EXPECT_EQ(log.count("Archive bad refused: entry 7-Zip would replace the extractor"), 1);
    EXPECT_TRUE(delivered(dir).empty());
}

TEST_F(Archives, AnArchiveOtherThanTheManifestsSha256IsNeverUnpacked) {
    const std::string good = archiveOf("readme.txt", "good content");
    const std::string swapped = archiveOf("readme.txt", "evil content");
    // The digest is what this test is about, so the sizes must agree: both texts have 12
    // characters. If the archives differed in length, the size could refuse the swapped one
    // instead.
    ASSERT_EQ(good.size(), swapped.size());
    FileItem pack = archive("pack", "pack.7z");
    pack.size = std::to_string(good.size());
    pack.sha256 = sha256Hex(sha256Of(good.data(), good.size()));
    run({ServerScript::reply(httpOk(manifestOf({pack}))), ServerScript::reply(httpOk(swapped))});
    EXPECT_EQ(messages(), (Messages{{kUpdateTotalKB, 0},
                                    {kUpdatePresentKB, 0},
                                    {kUpdateLoadingPicture, 0},
                                    {kUpdateFailed, kFailedLater},
                                    {kUpdateDone, 0}}));
    const std::string refusal = "SHA-256 of pack is " +
                                sha256Hex(sha256Of(swapped.data(), swapped.size())) +
                                ", the manifest says " + pack.sha256;
    // The swapped body stands once in the script but is refused twice with the same digest, so the
    // repeated fetch was served the last reply again.
    EXPECT_EQ(log.count(refusal), 2) << "fetched once more, then refused";
    EXPECT_TRUE(delivered(dir).empty()) << ::testing::PrintToString(delivered(dir));

    window.clear();
    // The same manifest completes once the right bytes arrive, so the refusal left nothing behind
    // that blocks the item.
    run({ServerScript::reply(httpOk(manifestOf({pack}))), ServerScript::reply(httpOk(good))});
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(TempDir::read(dir.file("readme.txt")), "good content");
}

TEST_F(Archives, WithSignedMetadataAnArchiveTheManifestGivesNoDigestOfIsRefused) {
    const std::string manifest = manifestOf({archive("pack", "pack.7z")});
    // The signature is made for this manifest text under the names in its address, s3ver.dat, game
    // and v1, with a time one hour ahead. The run gets past the signature, and what it refuses is
    // the item: its bytes would be covered by nothing that was signed.
    const std::string signature = TestPublisher::instance().metadataSignature(
        manifest, {"s3ver.dat", "game", "v1", 1, std::time(nullptr) + 3600, ""});
    engine.setRequireSignedMetadata(true);
    run({ServerScript::reply(httpOk(manifest)), ServerScript::reply(httpOk(signature)),
         ServerScript::reply(httpOk(archiveOf("readme.txt", "evil content")))});
    EXPECT_EQ(messages(), (Messages{{kUpdateFailed, kMetadataUnsigned}}));
    EXPECT_EQ(log.count("Refused item pack: the signed manifest gives no digest of its bytes"), 1);
    EXPECT_EQ(server->connectionCount(), 2) << "nothing but the metadata is fetched";
    EXPECT_FALSE(fs::exists(dir.file("readme.txt")));
}

TEST_F(Archives, AnEntryWindowsWouldReadAsAnotherFileAStreamOrADeviceFailsTheArchive) {
    // An entry that Windows folds onto this file would change its bytes. It is also the one name
    // that delivered() may report below.
    dir.write("settings.ini", "the settings");
    const std::pair<const char*, const char*> entries[] = {
        {"settings.ini.", "ends with a dot or a blank, which Windows drops"},
        {"SETTIN~1.INI", "has the form of a short name, which Windows may take for another file"},
        {"7-zip./7z.exe", "ends with a dot or a blank, which Windows drops"},
        {"a.txt:x", "names a data stream"},
        {"data/con.txt", "names a device"},
        {"NUL", "names a device"},
    };
    for (const auto& [entry, fault] : entries) {
        SCOPED_TRACE(entry);
        window.clear();
        log.clear();
        // archiveWithEntry puts the name into the archive directly, because names such as NUL or
        // a.txt:x cannot be made as ordinary files on Windows.
        run({ServerScript::reply(httpOk(manifestOf({archive("bad", "bad.7z")}))),
             ServerScript::reply(httpOk(archiveWithEntry(entry)))});
        EXPECT_EQ(messages()[2], kFailed);
        EXPECT_EQ(log.count(std::string("Archive bad refused: entry ") + entry + " " + fault), 1);
        EXPECT_EQ(delivered(dir), (std::vector<std::string>{"settings.ini"}));
        EXPECT_EQ(TempDir::read(dir.file("settings.ini")), "the settings");
    }
}

TEST_F(Archives, AFailingArchiveIsFetchedAgainWithPausesUntilStopped) {
    server = std::make_unique<ScriptedServer>(
        Replies{ServerScript::reply(httpOk(manifestOf({archive("a", "a.7z")}))),
                ServerScript::reply(httpStatus(503, "Busy"))});
    engine.setServer(server->hostPort() + "/game/v1");
    // With one attempt per item, each further connection is a new round for the archive. Four
    // connections are the manifest and three rounds.
    engine.setItemAttemptsForTesting(1);
    // The pauses measured from here are real ones: the empty retry sleep set by the fixture does
    // not shorten them.
    const auto started = Clock::now();
    engine.start();
    ASSERT_TRUE(server->waitForConnections(4, 5000));
    // Three attempts need two pauses, of 100 and 200 ms.
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(300));
    const auto stopping = Clock::now();
    engine.stop();
    EXPECT_LT(Clock::now() - stopping, std::chrono::milliseconds(500));
    // No failure is posted, since without a limit the archive was still being retried when stop()
    // ended the run.
    EXPECT_EQ(messages(), (Messages{{kUpdateLoadingPicture, 0}}));
    EXPECT_GE(log.count("install file item a err"), 3);
}

TEST_F(Archives, WithAttemptsSetAFailingArchiveIsGivenUpAfterThem) {
    engine.setAttempts(2);
    run({ServerScript::reply(httpOk(manifestOf({archive("a", "a.7z")}))),
         ServerScript::reply(httpStatus(503, "Busy"))});
    // Once the attempts are used up the run ends with the failure and without kUpdateDone, unlike
    // an archive that was fetched but does not unpack. The three connections are the manifest and
    // two attempts.
    EXPECT_EQ(messages(), (Messages{{kUpdateLoadingPicture, 0}, kFailed}));
    EXPECT_EQ(server->connectionCount(), 3);
    EXPECT_NE(engine.fetchFailureText().find("HTTP 503"), std::string::npos);
    EXPECT_EQ(engine.fetchFault(), FetchFault::kUnanswered);
}

TEST_F(UpdateThreadTest, StopBreaksOffATransferThatWouldWaitSeconds) {
    server = std::make_unique<ScriptedServer>(
        Replies{ServerScript::reply(httpOk(manifestOf({item("a", "a")}))),
                ServerScript().readRequest().holdOpen()});
    engine.setServer(server->hostPort() + "/game/v1");
    engine.start();
    ASSERT_TRUE(server->waitForConnections(2, 5000));
    // Gives the engine time to send its request and settle into the wait for a reply that does not
    // come.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto stopping = Clock::now();
    engine.stop();
    EXPECT_LT(Clock::now() - stopping, std::chrono::milliseconds(500));
    // A transfer broken off in the last phase fails like any other.
    EXPECT_EQ(messages(), (Messages{{kUpdateLoadingPicture, 0},
                                    {kUpdateItem, 65536 + 1},
                                    {kUpdateFailed, kFailedLater}}));
}

TEST_F(UpdateThreadTest, TwoEnginesOnOneFolderRunOneAfterTheOther) {
    // The manifest held back for 300 ms keeps the first engine busy in the folder. The look at the
    // second engine's connections after about 100 ms falls within that time.
    ScriptedServer slow(
        {ServerScript().readRequest().pause(300).send(httpOk(manifestOf({item("a", "a")}))),
         ServerScript::reply(httpOk(packLzmaAlone("first")))});
    engine.setServer(slow.hostPort() + "/game/v1");
    engine.start();
    ASSERT_TRUE(slow.waitForConnections(1, 5000));

    RecordingWindow secondWindow;
    UpdateThread second;
    // The trailing slash spells the same folder in another way, and both spellings must lead to
    // the same lock.
    second.setLocalRoot(dir.path() + "/");
    second.setWindow(&secondWindow);
    ScriptedServer other({ServerScript::reply(httpOk(manifestOf({item("a", "a", 2)}))),
                          ServerScript::reply(httpOk(packLzmaAlone("second")))});
    second.setServer(other.hostPort() + "/game/v1");
    second.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(other.connectionCount(), 0) << "the second engine did not wait";

    ASSERT_TRUE(secondWindow.waitFor(kUpdateDone, 10000));
    // With a wait of 0 ms, the first engine must have finished already when the second has. The
    // file then holds the contents of the later run.
    EXPECT_TRUE(window.waitFor(kUpdateDone, 0));
    EXPECT_EQ(TempDir::read(dir.file("a")), "second");
    // Both engines are stopped before the local servers they talk to go out of scope.
    second.stop();
    engine.stop();
}

TEST_F(UpdateThreadTest, StopEndsAWaitForTheFoldersLock) {
    platform::FileLock other;
    // The test takes the folder's lock itself, as another engine would, so the run has to wait
    // right after its start.
    ASSERT_TRUE(other.open(dir.file("s3ver.dat.lock")));
    ASSERT_TRUE(other.lock());
    ScriptedServer unused({});
    engine.setServer(unused.hostPort() + "/game/v1");
    engine.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto stopping = Clock::now();
    engine.stop();
    EXPECT_LT(Clock::now() - stopping, std::chrono::milliseconds(500));
    // The lock comes before the first request, so the server sees nothing. A stop during the wait
    // posts no message, not even a failure.
    EXPECT_EQ(unused.connectionCount(), 0);
    EXPECT_TRUE(window.messages().empty());
}

class Variants : public UpdateThreadTest {
  protected:
    Variants() {
        engine.setVariantSupport(VariantSupport::kOn);
        // verdata makes the item a set of variants. It names a folder below the server's root, not
        // below /game/v1, with a config.ini and a numbered folder for the variant chosen.
        skin.verdata = "skins";
    }
    // The selector is set by a free function and belongs to no engine, so it would outlive the
    // fixture and choose variants in later tests.
    ~Variants() override { setVariantSelector(nullptr); }

    FileItem skin = item("skin", "skin.pak");
};

TEST_F(Variants, TheSelectorPicksTheVariantToFetch) {
    // The table below has an amount of 3, and 7 mod 3 is 1. So the file comes from /skins/1/, and
    // its MD5 is the one on the line "1=".
    setVariantSelector([] { return int32_t{7}; });
    std::string md5 = md5OfFile(dir.write("scratch", "variant one"));
    fs::remove(dir.file("scratch"));
    run({ServerScript::reply(httpOk(manifestOf({skin}))),
         ServerScript::reply(httpOk("[skin]\namount=3\n0=x\n1=" + md5 + "\n2=y\n")),
         ServerScript::reply(httpOk(packLzmaAlone("variant one")))});
    EXPECT_EQ(requestLine(1), "GET /skins/config.ini HTTP/1.1");
    EXPECT_EQ(requestLine(2), "GET /skins/1/skin.pak HTTP/1.1");
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(TempDir::read(dir.file("skin.pak")), "variant one");
}

TEST_F(Variants, EveryVariantFailureIsReported) {
    struct Case {
        const char* name;
        VariantSelector selector;
        Replies replies;
        // Null where the expected text contains the server's port, which is not known until run()
        // has started the server; the line is put together afterwards.
        const char* logLine;
    };
    VariantSelector selector = [] { return int32_t{1}; };
    const std::string manifest = manifestOf({skin});
    // An amount of 0 is refused in the same way as a missing one, since the amount divides the
    // selector's number.
    Case cases[] = {
        {"no table",
         selector,
         {ServerScript::reply(httpOk(manifest)), ServerScript::reply(httpStatus(404, "Gone"))},
         nullptr},
        {"no selector",
         nullptr,
         {ServerScript::reply(httpOk(manifest)), ServerScript::reply(httpOk("[skin]\namount=1\n"))},
         "Get func err!"},
        {"no amount",
         selector,
         {ServerScript::reply(httpOk(manifest)), ServerScript::reply(httpOk("[skin]\n0=x\n"))},
         "Get ver amount err: skin"},
        {"zero amount",
         selector,
         {ServerScript::reply(httpOk(manifest)),
          ServerScript::reply(httpOk("[skin]\namount=0\n0=x\n"))},
         "Get ver amount err: skin"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateThread fresh;
        fresh.setParallelFetches(1);
        fresh.setLocalRoot(dir.path());
        fresh.setWindow(&window);
        fresh.setVariantSupport(VariantSupport::kOn);
        setVariantSelector(c.selector);
        window.clear();
        log.clear();
        run(std::move(c.replies), fresh);
        // The failure is the only message: variants are worked out before the picture's stage, so
        // not even kUpdateLoadingPicture is posted.
        EXPECT_EQ(messages(), (Messages{{kUpdateFailed, kFailedLater}}));
        EXPECT_EQ(fresh.errorText(), "下载版本错误");
        std::string line = c.logLine ? c.logLine
                                     : "Get ver file err _serverIp:" + server->hostPort() +
                                           " file:/skins/config.ini";
        EXPECT_EQ(log.count(line), 1);
    }
}

TEST_F(UpdateThreadTest, WithoutVariantSupportAVariantSetIsIgnored) {
    FileItem skin = item("skin", "skin.pak");
    skin.verdata = "skins";
    run({ServerScript::reply(httpOk(manifestOf({skin}))),
         ServerScript::reply(httpOk(packLzmaAlone("plain")))});
    // With support left off, verdata has no effect: no config.ini is asked for, and the file comes
    // from its usual place below /game/v1.
    EXPECT_EQ(requestLine(1), "GET /game/v1/skin.pak HTTP/1.1");
    EXPECT_EQ(messages().back(), kDone);
}

// Three files the manifest gives check sums for, delivered as they are.
class CheckedFiles : public UpdateThreadTest {
  protected:
    CheckedFiles() {
        for (const std::string name : {"a", "b", "c"}) {
            FileItem made = item(name, "files/" + name + ".txt");
            made.path = "files";
            made.unzip = "raw";
            made.size = std::to_string(contents(name).size());
            made.check = md5OfData(contents(name).data(), contents(name).size());
            items.push_back(made);
        }
    }

    // 100 copies of the name's letter. The files have equal sizes and different MD5s, so a body
    // that went to the wrong item would be caught by its check, not by its size.
    static std::string contents(const std::string& name) { return std::string(100, name[0]); }
    std::string file(const std::string& name) const { return dir.file("files/" + name + ".txt"); }
    std::string states() const { return dir.file("s3ver.dat.state"); }

    // The manifest, then the bodies of the items named, in that order.
    Replies repliesFor(const std::vector<std::string>& fetched) const {
        Replies replies{ServerScript::reply(httpOk(manifestOf(items)))};
        for (const std::string& name : fetched) {
            replies.push_back(ServerScript::reply(httpOk(contents(name))));
        }
        return replies;
    }

    // Files changed within the file system's time resolution of a look at
    // them are read again; this lets that resolution pass.
    static void letTimeResolutionPass() {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }

    // Installs the version, and lets a run read every file once more so that
    // the cache vouches for each.
    void installAndSettle() {
        // The first run fetches the files, and the second finds them in place, which the single
        // connection confirms. Window and log are cleared at the end, so a test sees its own runs
        // alone.
        run(repliesFor({"a", "b", "c"}));
        letTimeResolutionPass();
        run(repliesFor({}));
        ASSERT_EQ(messages().back(), kDone);
        ASSERT_EQ(server->connectionCount(), 1);
        window.clear();
        log.clear();
    }

    // Runs that looked at nothing but the files' facts.
    long settledRuns() const {
        const std::vector<std::string> texts = log.texts();
        // rfind with position 0 can match only at the start of the text, which makes it a test for
        // the prefix.
        return std::count_if(texts.begin(), texts.end(), [](const std::string& text) {
            return text.rfind("Settled version holds: ", 0) == 0;
        });
    }

    // A cache for this root (or another) that says every file holds md5,
    // or what its item's check says when md5 is empty.
    void writeStates(const std::string& root, const std::string& md5) const {
        // root is just the folder the cache is bound to; the facts are those of the fixture's
        // files in either case. A cache for another folder thus differs from a matching one in its
        // root alone.
        FileStateCache cache(*platform::canonicalPath(root));
        for (const FileItem& checked : items) {
            const std::string relative = "files/" + checked.name + ".txt";
            // The files must still exist at this point, because their facts are taken without a
            // check. A row that removes a file does so after this call.
            cache.remember(relative, *platform::fileFactsOf(dir.file(relative)),
                           md5.empty() ? checked.check : md5, systemClockNs());
        }
        ASSERT_TRUE(cache.save(states()));
    }

    std::vector<FileItem> items;
};

TEST_F(CheckedFiles, AnUnchangedInstallIsConfirmedWithoutReadingItAndVerifyReadsIt) {
    installAndSettle();
    // A whole second survives every clock conversion on the way back,
    // which Windows' finer file times do not.
    const fs::file_time_type modified =
        std::chrono::floor<std::chrono::seconds>(fs::last_write_time(file("b")));
    fs::last_write_time(file("b"), modified);
    // Taken after the time was set to a whole second, so that these facts can be compared with
    // those of the damaged file.
    const auto before = platform::fileFactsOf(file("b"));
    dir.write("files/b.txt", std::string(100, 'x'));
    fs::last_write_time(file("b"), modified);
    // Size and times are put back; only the change time, which no program
    // can set, tells. The cache is given that one, as if it had not moved.
    const auto after = platform::fileFactsOf(file("b"));
    ASSERT_TRUE(before && after);
    platform::FileFacts changedOnlyThere = *before;
    changedOnlyThere.changedNs = after->changedNs;
    // If the size or the modification time differed as well, the engine would have another reason
    // to read the file, and the run below would prove nothing.
    ASSERT_EQ(*after, changedOnlyThere);
    letTimeResolutionPass();
    FileStateCache cache = FileStateCache::load(states(), dir.path());
    // The MD5 of the sound contents is recorded for the damaged file as it now stands. The engine
    // cannot see the lie without reading the file.
    cache.remember("files/b.txt", *after, items[1].check, systemClockNs());
    ASSERT_TRUE(cache.save(states()));

    run(repliesFor({}));
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(server->connectionCount(), 1);
    // The damaged bytes are still there: the run relied on the cache and did not read the file.
    EXPECT_EQ(TempDir::read(file("b")), std::string(100, 'x'));

    // With verification on, the files are read whatever the cache says. The same damage is now
    // found, and b alone is fetched.
    engine.setVerifyFiles(true);
    run(repliesFor({"b"}));
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(requestLine(1), "GET /game/v1/files/b.txt HTTP/1.1");
    EXPECT_EQ(server->connectionCount(), 2);
    EXPECT_EQ(TempDir::read(file("b")), contents("b"));
    const std::string damaged(100, 'x');
    EXPECT_EQ(
        log.count("check fileitem replace:b, file md5:" +
                  md5OfData(damaged.data(), damaged.size()) + ", remote md5:" + items[1].check),
        1);
}

TEST_F(CheckedFiles, OnlyFilesOfAnotherSizeOrModificationTimeAreReadAndFetched) {
    installAndSettle();
    dir.write("files/a.txt", contents("a") + "longer");
    // b keeps its size of 100 bytes and is moved by one second, so the times are what must give it
    // away. a has grown by six bytes, which its size shows.
    const auto modified = fs::last_write_time(file("b"));
    dir.write("files/b.txt", std::string(100, 'x'));
    fs::last_write_time(file("b"), modified + std::chrono::seconds(1));
    run(repliesFor({"a", "b"}));
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(server->connectionCount(), 3);
    EXPECT_EQ(requestLine(1), "GET /game/v1/files/a.txt HTTP/1.1");
    EXPECT_EQ(requestLine(2), "GET /game/v1/files/b.txt HTTP/1.1");
    for (const char* name : {"a", "b", "c"}) {
        EXPECT_EQ(TempDir::read(file(name)), contents(name)) << name;
    }
    for (const std::string& line : log.texts()) {
        EXPECT_EQ(line.find("check fileitem replace:c,"), std::string::npos) << line;
    }
}

// Each cache below claims bytes the files do not hold, or names a file that
// is gone; believed, it would keep a damaged file or fetch a sound one.
TEST_F(CheckedFiles, ACacheThatCannotBeTrustedIsIgnoredAndNeverFailsTheRun) {
    run(repliesFor({"a", "b", "c"}));
    TempDir other;
    // Has the form of an MD5 but belongs to none of the files, so an engine that believes it takes
    // sound files for damaged ones.
    const std::string lie = "0123456789abcdef0123456789abcdef";
    struct Row {
        const char* name;
        std::function<void()> prepare;
        std::vector<std::string> fetched;
    };
    // The first row shows that such a cache is really used: three sound files are fetched again.
    // Without it, the empty lists of the next two rows would not prove that their caches were set
    // aside. The last row has the right digests, but one file is missing.
    const Row rows[] = {
        {"this folder's, believed", [&] { writeStates(dir.path(), lie); }, {"a", "b", "c"}},
        {"another folder's", [&] { writeStates(other.path(), lie); }, {}},
        {"cut short",
         [&] {
             writeStates(dir.path(), lie);
             fs::resize_file(states(), fs::file_size(states()) - 10);
         },
         {}},
        {"naming a file that is gone",
         [&] {
             writeStates(dir.path(), "");
             fs::remove(file("c"));
         },
         {"c"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Files written in the previous row must be older than the time resolution first;
        // otherwise they would be read again and the prepared cache would not come into play.
        letTimeResolutionPass();
        row.prepare();
        window.clear();
        run(repliesFor(row.fetched));
        EXPECT_EQ(messages().back(), kDone);
        EXPECT_EQ(server->connectionCount(), static_cast<int>(row.fetched.size() + 1));
        for (const char* name : {"a", "b", "c"}) {
            EXPECT_EQ(TempDir::read(file(name)), contents(name)) << name;
        }
    }
}

// Once a run found every item in place, the next with the same manifest
// looks at nothing but the files' facts. Whatever it decided from that
// changes makes a run decide item by item again, and settle anew.
TEST_F(CheckedFiles, ASettledInstallIsConfirmedFromFactsAloneUntilWhatItRestsOnChanges) {
    installAndSettle();
    run(repliesFor({}));
    EXPECT_EQ(messages().back(), kDone);
    // installAndSettle made two runs, one to fetch and one to read. This third run is the first
    // that can rest on facts alone.
    EXPECT_EQ(settledRuns(), 1);

    struct Row {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> fetched;
    };
    // The rows touch the manifest, the record and a file in turn. Their changes add up: version 2
    // of a stays in the manifest for the rows after it.
    const Row rows[] = {
        {"a newer item in the manifest", [&] { items[0].version = 2; }, {"a"}},
        {"an item recorded at an older version",
         [&] {
             std::vector<FileItem> recorded = readLocalRecord(record());
             // 0 is below the manifest's version 1, so b is fetched again although its file is
             // intact.
             recorded[1].version = 0;
             ASSERT_EQ(writeLocalRecord(record(), recorded), RecordWrite::kWritten);
         },
         {"b"}},
        {"a file of another size", [&] { dir.write("files/c.txt", "short"); }, {"c"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        letTimeResolutionPass();
        row.change();
        log.clear();
        window.clear();
        run(repliesFor(row.fetched));
        EXPECT_EQ(messages().back(), kDone);
        EXPECT_EQ(settledRuns(), 0);
        EXPECT_EQ(server->connectionCount(), static_cast<int>(row.fetched.size() + 1));
        // What was put in place is read once, then the install settles.
        letTimeResolutionPass();
        run(repliesFor({}));
        letTimeResolutionPass();
        // Cleared just before the last run, so that the count of 1 below is that run's own.
        log.clear();
        run(repliesFor({}));
        EXPECT_EQ(settledRuns(), 1);
    }

    // Verification has to read the files, so it does not take the shortcut even though the install
    // has just settled.
    engine.setVerifyFiles(true);
    log.clear();
    run(repliesFor({}));
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(settledRuns(), 0);
}

// An archive is deleted once unpacked; its item, without a check sum and
// allowed to miss its file, settles on the record alone.
TEST_F(CheckedFiles, AnItemAllowedToMissItsFileStillSettles) {
    FileItem archive = item("d", "files/d.txt");
    archive.path = "files";
    // Delivered as it is, so no extractor takes part. The two traits that matter are the missing
    // check and igorneFile.
    archive.unzip = "raw";
    archive.igorneFile = "1";
    archive.size = std::to_string(contents("d").size());
    items.push_back(archive);
    run(repliesFor({"a", "b", "c", "d"}));
    // Does by hand what unpacking an archive does to its file. The runs after it have no reply for
    // d, so it must not be asked for again.
    fs::remove(file("d"));
    letTimeResolutionPass();
    run(repliesFor({}));
    letTimeResolutionPass();
    log.clear();
    run(repliesFor({}));
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(settledRuns(), 1);
    EXPECT_FALSE(fs::exists(file("d")));
}

TEST_F(UpdateThreadTest, AnUpdateTooLargeForTheDiskFetchesAndChangesNothing) {
    FileItem big = item("big", "big.bin");
    big.unzip = "raw";
    big.size = std::to_string(12 * 1024 * 1024);
    std::string asked;
    // The callback holds a reference to a local variable, while the engine belongs to the fixture
    // and lives longer. No run may start after the test body has ended.
    engine.setWritableSpaceForTesting([&](const std::string& folder) {
        asked = folder;
        return std::optional<uint64_t>(4 * 1024 * 1024);
    });
    run({ServerScript::reply(httpOk(manifestOf({big})))});
    // 12 MiB are 12288 KB. The refusal comes after the totals and before the picture's stage, so
    // nothing has been fetched or written by then.
    EXPECT_EQ(messages(), (Messages{{kUpdateTotalKB, 12 * 1024},
                                    {kUpdatePresentKB, 0},
                                    {kUpdateFailed, kDiskTooSmall}}));
    EXPECT_EQ(engine.errorText(), "needs 12.0 MiB free on " + dir.path() + ", 4.0 MiB available");
    // The engine asks about the folder with a slash at its end, while the error text names it
    // without.
    EXPECT_EQ(asked, dir.path() + "/");
    EXPECT_EQ(server->connectionCount(), 1);
    EXPECT_FALSE(fs::exists(dir.file("big.bin")));
    EXPECT_FALSE(fs::exists(record()));
}

TEST_F(FullVersion, AnUpdateThatDidNotFitCompletesOnceThereIsRoom) {
    uint64_t writable = 1024;
    // writable is captured by reference, so raising it further down changes the answer for the
    // second run without setting the callback again.
    engine.setWritableSpaceForTesting([&](const std::string&) { return writable; });
    run(replies);
    EXPECT_EQ(messages().back(), (Messages::value_type{kUpdateFailed, kDiskTooSmall}));
    // 1024 bytes are too few for a version of about 8 KB, so only the manifest is fetched and the
    // full script can be played again from its start.
    EXPECT_EQ(server->connectionCount(), 1);
    EXPECT_FALSE(fs::exists(dir.file("loading.jpg")));
    writable = 1024 * 1024;
    window.clear();
    run(replies);
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(TempDir::read(dir.file("notes.txt")), notesBytes);
}

}  // namespace
