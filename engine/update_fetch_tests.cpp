/*
 * Plays update runs against a scripted HTTP server and checks how fetches resume, start over, are
 * refused or are stopped. A test builds a manifest and a list of replies, which answer connections
 * in the order they come: the first carries the manifest, the rest the chunk index, archives or
 * items. Reply positions, connectionCount() and received(n) therefore all count the manifest's
 * connection, as number 0. What the engine posted, wrote, recorded and logged is compared
 * afterwards, and window.clear() separates two runs within one test.
 */
#include <gtest/gtest.h>

#include "base/sha256.h"
#include "engine/update_test_fixture.h"

namespace {

// The reply breaks off after half the body, and the inserted partial reply carries the rest.
// fetchStaged gives up when requestInto reports a transient failure, and the last phase does not
// try again, so the continuation has to happen inside that one requestInto call.
TEST_F(FullVersion, AServerThatDropsInTheMiddleOfAnItemIsResumed) {
    const std::string contents(20000, 'm');
    items[0].check = md5Of(contents);
    items[0].size = std::to_string(contents.size());
    // The manifest was built from the old size and MD5, so it has to be built again.
    replies[0] = ServerScript::reply(httpOk(manifestOf(items)));
    const std::string body = packLzmaAlone(contents);
    const std::string reply = httpOk(body);
    const size_t headLength = reply.size() - body.size();
    const size_t bodySent = body.size() / 2;
    replies[3] = ServerScript().readRequest().send(reply.substr(0, headLength + bodySent));
    replies.insert(replies.begin() + 4,
                   ServerScript::reply(httpPartial(body.substr(bodySent), bodySent, body.size())));
    run(replies);
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(TempDir::read(dir.file("data/map.pak")), contents);
    EXPECT_NE(server->received(4).find("Range: bytes=" + std::to_string(bodySent) + "-"),
              std::string::npos);
}

// The first run installs everything. Raising two versions then queues two items, and the 404 on
// the first ends the phase before the second is announced. The record must stay byte for byte the
// same, although an update was under way.
TEST_F(FullVersion, AnItemThatCannotBeFetchedFailsTheRunBeforeTheRecordIsTouched) {
    run(replies);
    std::string recordBytes = TempDir::read(record());
    items[0].version = 4;
    items[3].version = 2;
    window.clear();
    run({ServerScript::reply(httpOk(manifestOf(items))),
         ServerScript::reply(httpStatus(404, "Not Found"))});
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

// A body that arrives whole but has the wrong contents is discarded and fetched once more, hence
// the same bad reply twice. Each case has its own engine and root, so nothing installed by one
// case can satisfy the next.
TEST_F(FullVersion, ContentsThatAreNotTheManifestsAreFetchedOnceMoreThenRefused) {
    std::string packed = packLzmaAlone(std::string(100000, 'x'));
    // Each body passes the checks before the one it is named for: the second unpacks but is one
    // byte too long, the third has the right length but other bytes.
    const std::pair<const char*, std::string> cases[] = {
        {"does not unpack", packed.substr(0, packed.size() / 2)},
        {"wrong size", packLzmaAlone(mapBytes + "m")},
        {"wrong MD5", packLzmaAlone(std::string(mapBytes.size(), 'w'))},
    };
    for (const auto& [name, body] : cases) {
        SCOPED_TRACE(name);
        TempDir root;
        UpdateThread fresh;
        setUpOther(fresh, root.path());
        window.clear();
        Replies bad = replies;
        bad[3] = ServerScript::reply(httpOk(body));
        bad.insert(bad.begin() + 4, ServerScript::reply(httpOk(body)));
        run(bad, fresh);
        EXPECT_EQ(messages().back(), kFailed);
        EXPECT_EQ(fresh.errorText(), "下载版本错误");
        // The manifest, the two items before the map, and two fetches of the map.
        EXPECT_EQ(server->connectionCount(), 5);
        EXPECT_FALSE(fs::exists(root.file("data/map.pak")));
        EXPECT_FALSE(fs::exists(root.file("notes.txt")));
        std::vector<std::string> names;
        for (const FileItem& recorded : readLocalRecord(root.file("s3ver.dat"))) {
            names.push_back(recorded.name);
        }
        // What was installed before the last phase stays recorded although the run fails.
        EXPECT_EQ(names, (std::vector<std::string>{"loading_jpg", "base"}));
    }
}

// Both bodies exceed what a stated size of 10 allows. That is a permanent failure, so fetchArchive
// does not go round its retry loop and each item costs one connection: three with the manifest.
// The refused archive posts its failure, yet the run goes on to the last phase, where the second
// item fails too.
TEST_F(UpdateThreadTest, ABodyPastTheItemsBoundIsRefusedWithoutEndlessRetries) {
    FileItem small = item("small", "small.dat");
    small.size = "10";
    FileItem archiveItem = item("pack", "pack.7z");
    archiveItem.unzip = "1";
    archiveItem.igorneFile = "1";
    archiveItem.size = "10";
    // 40 chunks of 4096 bytes make 163840 in all, sent chunked so that no total length is
    // announced and the bound has to be applied as the bytes arrive.
    std::vector<std::string> endless(40, std::string(4096, 'z'));
    run({ServerScript::reply(httpOk(manifestOf({archiveItem, small}))),
         ServerScript::reply(httpOk(std::string(100, 'a'))),
         ServerScript::reply(httpChunked(endless))});
    EXPECT_EQ(messages(), (Messages{{kUpdateTotalKB, 0},
                                    {kUpdatePresentKB, 0},
                                    {kUpdateLoadingPicture, 0},
                                    {kUpdateFailed, kFailedLater},
                                    {kUpdateItem, 65536 + 1},
                                    {kUpdateFailed, kFailedLater}}));
    EXPECT_EQ(engine.errorText(), "下载版本错误");
    EXPECT_EQ(server->connectionCount(), 3);
    EXPECT_EQ(log.count("install file item pack err"), 1);
    EXPECT_EQ(log.count("install file item small err"), 1);
    EXPECT_TRUE(recordedNames().empty());
    EXPECT_FALSE(fs::exists(dir.file("small.dat")));
    EXPECT_FALSE(fs::exists(dir.file("pack.7z")));
}

// Several items at once. The scripted server answers connections in the
// order they come, so every item has the same contents and any reply fits
// any item.
class ParallelFetches : public UpdateThreadTest {
  protected:
    ParallelFetches() {
        engine.setParallelFetches(3);
        for (const char* name : {"a", "b", "c", "d"}) {
            items.push_back(item(name, name));
            items.back().check = md5OfData(contents.data(), contents.size());
        }
    }

    // Only the first item connection gets the given script; resize fills the list up to five
    // replies with good ones. Which item meets that script depends on which fetcher connects
    // first.
    Replies itemReplies(ServerScript first) const {
        Replies replies = {ServerScript::reply(httpOk(manifestOf(items))), std::move(first)};
        replies.resize(items.size() + 1, ServerScript::reply(httpOk(packLzmaAlone(contents))));
        return replies;
    }

    // The item announcements, which come in queue order, and what followed.
    void expectAnnouncedInOrder(const Messages& got, size_t announced, Messages::value_type end) {
        Messages expected = {{kUpdateLoadingPicture, 0}};
        for (size_t i = 0; i < announced; ++i) {
            // The upper part holds the number of queued items and the lower the item's position
            // from 1, so four items give 262145 to 262148.
            expected.emplace_back(kUpdateItem, 4 * 65536 + i + 1);
        }
        expected.push_back(end);
        EXPECT_EQ(got, expected);
    }

    // With a failure among parallel fetches, how many items were started before it is a matter of
    // timing, so the test takes the number from the messages and checks only their order and
    // values.
    size_t announcements() const {
        auto all = messages();
        return static_cast<size_t>(std::count_if(
            all.begin(), all.end(), [](const auto& m) { return m.first == kUpdateItem; }));
    }

    const std::string contents = "the same contents";
    std::vector<FileItem> items;
};

TEST_F(ParallelFetches, ItemsFinishingOutOfOrderAreAllInstalledAndAnnouncedInOrder) {
    // One fetcher is held for 1500 ms while the other two work through the remaining three items.
    // The wait below ends after 1200 ms, so the fifth connection, the manifest's and four items',
    // must come before the first reply does.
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
    EXPECT_NE(engine.fetchFailureText().find("HTTP 404"), std::string::npos);
    EXPECT_EQ(engine.fetchFault(), FetchFault::kRefused);
    // Other items may have arrived whole, but they are only staged: nothing is put in place until
    // the entire queue has been fetched.
    for (const FileItem& fetched : items) {
        EXPECT_FALSE(fs::exists(dir.file(fetched.file)));
    }
    EXPECT_FALSE(fs::exists(record()));
}

// The three fetchers each hold one item, which with the manifest makes four connections. Each
// returns once its transfer is broken off, so the fourth item is never announced, and the run
// still reports a failure.
TEST_F(ParallelFetches, StopBreaksOffEveryTransfer) {
    server = std::make_unique<ScriptedServer>(Replies{
        ServerScript::reply(httpOk(manifestOf(items))), ServerScript().readRequest().holdOpen()});
    engine.setServer(server->hostPort() + "/game/v1");
    engine.start();
    ASSERT_TRUE(server->waitForConnections(4, 5000));
    const auto stopping = Clock::now();
    engine.stop();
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
        // Pseudo-random bytes hardly compress, which keeps the packed body large enough to break
        // off half-way. The fixed seed gives the same bytes each time, and the shift takes high
        // bits because the low ones of such a generator repeat quickly.
        uint32_t state = 7;
        contents.resize(1024 * 1024);
        for (char& c : contents) {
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
        // The new header goes before the blank line that ends the head, so the body is untouched.
        const size_t headEnd = reply.find("\r\n\r\n");
        return reply.substr(0, headEnd) + "\r\nETag: " + etag + reply.substr(headEnd);
    }

    // Sends half the body under ETag "v1", then holds the connection until
    // the engine is stopped.
    void stopHalfWay() {
        const std::string reply = withEtag(httpOk(body), "\"v1\"");
        half = body.size() / 2;
        server = std::make_unique<ScriptedServer>(
            Replies{ServerScript::reply(httpOk(manifest)), kNoChunkIndex,
                    ServerScript()
                        .readRequest()
                        .send(reply.substr(0, reply.size() - body.size() + half))
                        .holdOpen()});
        engine.setServer(server->hostPort() + "/game/v1");
        engine.start();
        ASSERT_TRUE(server->waitForConnections(3, 5000));
        // The third connection only shows that the item was asked for. The pause lets the sent
        // half reach the working folder, since the next run's Range is checked against exactly
        // that many bytes.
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
    const std::string request = server->received(2);
    EXPECT_NE(request.find("Range: bytes=" + std::to_string(half) + "-"), std::string::npos);
    EXPECT_NE(request.find("If-Range: \"v1\""), std::string::npos);
    // Only the missing half came in the second run: both runs together
    // fetched the body once.
    EXPECT_EQ(server->connectionCount(), 3);
}

// In the first case the whole new body arrives in reply to the conditional request. In the second
// the partial reply does not fit the part on disk, so fetchStaged discards that part and asks
// again from byte 0, which takes a fourth connection.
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
        fs::remove_all(dir.file(".vela-work"));
        stopHalfWay();
        run(replies);
        EXPECT_EQ(messages().back(), kDone);
        EXPECT_EQ(TempDir::read(dir.file("big.pak")), contents);
        EXPECT_EQ(requestLine(static_cast<size_t>(server->connectionCount() - 1)),
                  "GET /game/v1/big.pak HTTP/1.1");
        // Without the file and its record gone, the next case would find the item already
        // installed and fetch nothing.
        fs::remove(dir.file("big.pak"));
        fs::remove(record());
    }
    // The server is still that of the last case, whose fourth request must ask for the whole body.
    // The search also rules out If-Range, which contains the same text.
    EXPECT_EQ(server->received(3).find("Range:"), std::string::npos);
}

// Both archives have the same size, so only the SHA-256 can tell them apart. The refusal does not
// end the run, which still posts kUpdateDone, but the item must not count as installed: the second
// run has to fetch it again.
TEST_F(Archives, AnArchiveOtherThanTheManifestsSha256IsNeverUnpacked) {
    const std::string good = archiveOf("readme.txt", "good content");
    const std::string swapped = archiveOf("readme.txt", "evil content");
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
    EXPECT_EQ(log.count(refusal), 2) << "fetched once more, then refused";
    EXPECT_TRUE(delivered(dir).empty()) << ::testing::PrintToString(delivered(dir));

    window.clear();
    run({ServerScript::reply(httpOk(manifestOf({pack}))), ServerScript::reply(httpOk(good))});
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(TempDir::read(dir.file("readme.txt")), "good content");
}

TEST_F(Archives, AFailingArchiveIsFetchedAgainWithPausesUntilStopped) {
    server = std::make_unique<ScriptedServer>(
        Replies{ServerScript::reply(httpOk(manifestOf({archive("a", "a.7z")}))),
                ServerScript::reply(httpStatus(503, "Busy"))});
    engine.setServer(server->hostPort() + "/game/v1");
    // One attempt per fetchItem call leaves the pauses of fetchArchive as the only ones between
    // requests.
    engine.setItemAttemptsForTesting(1);
    const auto started = Clock::now();
    engine.start();
    ASSERT_TRUE(server->waitForConnections(4, 5000));
    // Three attempts need two pauses, of 100 and 200 ms.
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(300));
    const auto stopping = Clock::now();
    engine.stop();
    EXPECT_LT(Clock::now() - stopping, std::chrono::milliseconds(500));
    // Stopped while fetching an archive, the run posts no failure, unlike one stopped in the last
    // phase.
    EXPECT_EQ(messages(), (Messages{{kUpdateLoadingPicture, 0}}));
    EXPECT_GE(log.count("install file item a err"), 3);
}

// Setting the attempts ends the endless retrying: two requests after the manifest, then failure. A
// 503 is transient and so reported as unanswered, and unlike a refused archive it ends the run,
// with no kUpdateDone after it.
TEST_F(Archives, WithAttemptsSetAFailingArchiveIsGivenUpAfterThem) {
    engine.setAttempts(2);
    run({ServerScript::reply(httpOk(manifestOf({archive("a", "a.7z")}))),
         ServerScript::reply(httpStatus(503, "Busy"))});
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
    // Gives the engine time to send its request and settle into waiting for the reply, the state
    // that stop() has to break off.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto stopping = Clock::now();
    engine.stop();
    EXPECT_LT(Clock::now() - stopping, std::chrono::milliseconds(500));
    // A transfer broken off in the last phase fails like any other.
    EXPECT_EQ(messages(), (Messages{{kUpdateLoadingPicture, 0},
                                    {kUpdateItem, 65536 + 1},
                                    {kUpdateFailed, kFailedLater}}));
}

}  // namespace
