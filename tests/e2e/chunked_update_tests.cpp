// Publishing with chunks and updating from them, against nginx: what travels
// is counted in nginx's access log.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "engine/update_thread.h"
#include "platform/code_signing.h"
#include "tests/support/nginx_server.h"
#include "tests/support/recording_window.h"
#include "tests/support/temp_dir.h"
#include "tools/publish/publisher.h"

namespace {

namespace fs = std::filesystem;

std::string randomBytes(size_t size, uint32_t seed) {
    // A fixed seed gives the same bytes on each call and run, so versions built from the same pack
    // really share their content. Edits use other seeds than the pack, so the new bytes do not
    // repeat its own.
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator());
    }
    return bytes;
}

// Asset blocks that do not compress and a text table that does.
std::string gamePack() {
    std::string table;
    // Rows differ by their number: row 2 is "2,lantern_1,ash", as 14 % 13 is 1. The table stops at
    // the first row that reaches 300000 bytes, so the pack is random up to 700000, text up to
    // about 1000000 and random again up to about 1500000.
    for (int row = 0; table.size() < 300000; ++row) {
        table += std::to_string(row) + ",lantern_" + std::to_string(row * 7 % 13) + ",ash\n";
    }
    return randomBytes(700000, 1) + table + randomBytes(500000, 2);
}

// Joins a publisher, an nginx server and an engine around two folders: the site, which is
// published and served, and the install, which is updated. A test releases version 1, changes the
// files, releases version 2, then looks at the requests made and the bytes installed.
class ChunkedUpdate : public testing::Test {
  protected:
    ChunkedUpdate() : nginx(site.path()) {}

    void SetUp() override { ASSERT_TRUE(nginx.ok()) << nginx.startError(); }

    // The build folder becomes exactly these files.
    void build(const std::map<std::string, std::string>& files) {
        // Without this a file from the last version would stay in the build, and a moved file
        // would be published at both places.
        fs::remove_all(site.file("build"));
        for (const auto& [name, bytes] : files) {
            site.write("build/" + name, bytes);
        }
    }

    void publish(const std::string& version) {
        options.buildFolder = site.file("build");
        options.channelFolder = site.file("game");
        options.versionId = version;
        options.now = static_cast<int64_t>(std::time(nullptr));
        PublishReport report;
        std::string error;
        ASSERT_TRUE(publishBuild(options, report, error)) << error;
        // The next publish gets this version as its predecessor. It is set only after success,
        // because a failed ASSERT above leaves the function.
        options.previousVersionFolder = site.file("game/" + version);
    }

    // Runs an engine on the install to the version; the messages it posted.
    std::vector<RecordingWindow::Message> update(const std::string& version) {
        // Declared before the engine, which holds a pointer to it, so the window is destroyed
        // after the engine.
        RecordingWindow window;
        UpdateThread engine;
        engine.setLocalRoot(install.path());
        engine.setWindow(&window);
        // Retries follow at once instead of waiting, and with two attempts a failing download ends
        // quickly.
        engine.setRetrySleepForTesting([](uint32_t) {});
        engine.setAttempts(2);
        // Setting options.signingKey in a test switches both sides: the publisher receives the key
        // and the engine insists on signed metadata.
        engine.setRequireSignedMetadata(!options.signingKey.empty());
        engine.setPublisherKey(publicKey);
        engine.setServer(nginx.hostPort() + "/game/" + version);
        engine.start();
        // The limit keeps a hanging engine from blocking the test run. In that case the engine is
        // stopped, and the last message decides whether the test sees a finished update.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (engine.isRunning() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        engine.stop();
        return window.messages();
    }

    // Publishes the files as the version and updates the install to it.
    bool release(const std::string& version, const std::map<std::string, std::string>& files) {
        build(files);
        publish(version);
        return finished(update(version));
    }

    // The chunks the store gained after version 1 was published.
    std::vector<fs::path> chunksAfterTheFirstVersion() const {
        std::vector<fs::path> chunks;
        const auto first = fs::last_write_time(site.file("game/1/s3ver.dat"));
        for (const auto& entry : fs::recursive_directory_iterator(site.file("game/chunks"))) {
            if (entry.is_regular_file() && entry.last_write_time() > first) {
                chunks.push_back(entry.path());
            }
        }
        return chunks;
    }

    bool finished(const std::vector<RecordingWindow::Message>& messages) const {
        // Only the last message counts, so progress messages before it do not matter; a run that
        // posted nothing is not finished.
        return !messages.empty() && messages.back().wParam == kUpdateDone;
    }

    // Requests logged since the last call, as "STATUS PATH".
    std::vector<std::string> requests() {
        std::vector<std::string> lines;
        const std::string log = nginx.accessLog();
        // The log is read whole each time, but parsing starts where the last call stopped. A last
        // line still without its newline is left for the next call.
        size_t at = logSeen;
        for (size_t end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string line = log.substr(at, end - at);
            // A line holding "GET /game/1/a.dat HTTP/1.1" 200 becomes "200 /game/1/a.dat": the
            // path runs from behind GET to the next space, and the status is the three characters
            // after the closing quote.
            const size_t path = line.find("\"GET ") + 5;
            const size_t status = line.find("\" ", path) + 2;
            lines.push_back(line.substr(status, 3) + " " +
                            line.substr(path, line.find(' ', path) - path));
        }
        logSeen = at;
        return lines;
    }

    static size_t countOf(const std::vector<std::string>& lines, const std::string& part) {
        // Matches part of a line, so "/game/chunks/" counts requests with any status, while "200
        // /game/chunks/" counts just those that were served.
        return static_cast<size_t>(
            std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }

    // The order matters: nginx is constructed from the site's path and has to be destroyed before
    // that folder.
    TempDir site;
    TempDir install;
    NginxServer nginx;
    PublishOptions options;
    std::string publicKey;
    size_t logSeen = 0;
};

TEST_F(ChunkedUpdate, AChangedPackFetchesOnlyTheChunksAroundTheChanges) {
    const std::string pack = gamePack();
    ASSERT_TRUE(release("1", {{"data/pack.dat", pack}}));
    // Reading the requests here also moves the log mark, so the next call returns those of version
    // 2 alone.
    EXPECT_EQ(countOf(requests(), "/game/chunks/"), 0u) << "a first install comes whole";

    std::string changed = pack;
    changed.insert(400000, randomBytes(3000, 3));
    // Offsets refer to the text after the insertion, which moved everything behind 400000 by 3000
    // bytes. The erase falls in the second random block and the replacement in the text table, so
    // the three changes lie far apart and in both kinds of content.
    changed.erase(1200000, 20000);
    changed.replace(900000, 100, std::string(100, 'x'));
    ASSERT_TRUE(release("2", {{"data/pack.dat", changed}}));
    const std::vector<std::string> lines = requests();
    EXPECT_EQ(countOf(lines, "/game/2/data/pack.dat"), 0u);
    EXPECT_GE(countOf(lines, "200 /game/chunks/"), 1u);
    // At least one chunk proves that chunks were used at all; the upper limit proves that the
    // unchanged data between the three edits was not fetched again.
    EXPECT_LE(countOf(lines, "200 /game/chunks/"), 8u);
    EXPECT_EQ(TempDir::read(install.file("data/pack.dat")), changed);
}

TEST_F(ChunkedUpdate, AMovedFileIsFetchedAsNothing) {
    const std::string pack = gamePack();
    ASSERT_TRUE(release("1", {{"old/pack.dat", pack}}));
    // Drops the requests of the first install, which did fetch pack.dat and would spoil the counts
    // below.
    requests();
    ASSERT_TRUE(release("2", {{"new/place/pack.dat", pack}}));
    const std::vector<std::string> lines = requests();
    EXPECT_EQ(countOf(lines, "/game/chunks/"), 0u);
    EXPECT_EQ(countOf(lines, "pack.dat"), 0u);
    EXPECT_EQ(TempDir::read(install.file("new/place/pack.dat")), pack);
}

// A store that serves damaged bytes for a chunk (a broken cache on the way,
// say): the chunk is fetched once more, then the item comes whole, exactly.
TEST_F(ChunkedUpdate, ACorruptedChunkIsRefusedAndTheItemStillArrivesExactly) {
    const std::string pack = gamePack();
    ASSERT_TRUE(release("1", {{"pack.dat", pack}}));
    // Bytes put in front shift the whole pack, so no old content stays at its former offset.
    const std::string changed = randomBytes(5000, 4) + pack;
    build({{"pack.dat", changed}});
    publish("2");
    for (const auto& entry : fs::recursive_directory_iterator(site.file("game/chunks"))) {
        // Chunks newer than version 1's s3ver.dat were written by the second publish. Only these
        // are damaged, and only after publishing, so the published metadata was made from the good
        // bytes.
        if (entry.is_regular_file() &&
            fs::last_write_time(entry) > fs::last_write_time(site.file("game/1/s3ver.dat"))) {
            std::string bytes = TempDir::read(entry.path().string());
            // One byte in the middle changes while the length stays the same, so the size alone
            // cannot give the damage away.
            bytes[bytes.size() / 2] ^= 0x55;
            site.write(fs::relative(entry.path(), site.path()).string(), bytes);
        }
    }
    requests();
    ASSERT_TRUE(finished(update("2")));
    const std::vector<std::string> lines = requests();
    // Counted with any status, as the damaged chunks are served normally; two or more requests fit
    // a chunk that is tried again before the whole item is fetched once.
    EXPECT_GE(countOf(lines, "/game/chunks/"), 2u);
    EXPECT_EQ(countOf(lines, "/game/2/pack.dat"), 1u);
    EXPECT_EQ(TempDir::read(install.file("pack.dat")), changed);
}

// A run that ends part-way (here: one chunk and the whole item are not on
// the server yet) keeps what it fetched; the next fetches only the rest.
TEST_F(ChunkedUpdate, ARunAfterABrokenOneFetchesNoChunkTwice) {
    const std::string pack = gamePack();
    ASSERT_TRUE(release("1", {{"pack.dat", pack}}));
    std::string changed = pack;
    // Both replacements keep the length and lie 900000 bytes apart, so they touch different
    // chunks. The test needs two new ones: one to withhold and one that the first run can fetch.
    changed.replace(100000, 2000, randomBytes(2000, 5));
    changed.replace(1000000, 2000, randomBytes(2000, 6));
    build({{"pack.dat", changed}});
    publish("2");
    requests();
    const std::string whole = site.file("game/2/pack.dat");
    // The whole item has to be missing too, or the first run would fall back on it and succeed.
    fs::rename(whole, whole + ".later");
    std::vector<fs::path> fresh;
    for (const auto& entry : fs::recursive_directory_iterator(site.file("game/chunks"))) {
        if (entry.is_regular_file() &&
            fs::last_write_time(entry) > fs::last_write_time(site.file("game/1/s3ver.dat"))) {
            fresh.push_back(entry.path());
        }
    }
    ASSERT_GE(fresh.size(), 2u);
    fs::rename(fresh[0], fresh[0].string() + ".later");
    EXPECT_FALSE(finished(update("2")));
    fs::rename(fresh[0].string() + ".later", fresh[0]);
    fs::rename(whole + ".later", whole);
    ASSERT_TRUE(finished(update("2")));
    // Covers both runs, since the log was last read before the first of them. The withheld chunk's
    // failed request does not count because of the "200" prefix, so each new chunk has to be
    // served exactly once over the two runs.
    const std::vector<std::string> lines = requests();
    for (const fs::path& chunk : fresh) {
        EXPECT_EQ(countOf(lines, "200 /game/chunks/" + chunk.parent_path().filename().string() +
                                     "/" + chunk.filename().string()),
                  1u)
            << chunk;
    }
    EXPECT_EQ(countOf(lines, "200 /game/2/pack.dat"), 0u);
    EXPECT_EQ(TempDir::read(install.file("pack.dat")), changed);
}

TEST_F(ChunkedUpdate, AChannelWithoutChunksUpdatesAsBefore) {
    // Set before the first publish, so neither version offers chunks.
    options.chunks = false;
    const std::string pack = gamePack();
    ASSERT_TRUE(release("1", {{"pack.dat", pack}}));
    build({{"pack.dat", pack + "more"}});
    publish("2");
    requests();
    ASSERT_TRUE(finished(update("2")));
    const std::vector<std::string> lines = requests();
    // The missing index is asked for once and not retried, although two attempts are allowed; the
    // update then takes the whole file.
    EXPECT_EQ(countOf(lines, "404 /game/2/s3ver.dat.chunks"), 1u);
    EXPECT_EQ(countOf(lines, "200 /game/2/pack.dat"), 1u);
    EXPECT_EQ(countOf(lines, "/game/chunks/"), 0u);
    EXPECT_EQ(TempDir::read(install.file("pack.dat")), pack + "more");
}

TEST_F(ChunkedUpdate, WithSignedMetadataATamperedIndexIsRefusedLikeATamperedManifest) {
    std::string error;
    ASSERT_TRUE(
        platform::generateSigningKeys(site.file("private.pem"), site.file("public.pem"), error))
        << error;
    // Both keys are set before version 1 is released, so that release also shows that properly
    // signed metadata is accepted.
    options.signingKey = site.file("private.pem");
    publicKey = site.file("public.pem");
    const std::string pack = gamePack();
    ASSERT_TRUE(release("1", {{"pack.dat", pack}}));
    build({{"pack.dat", pack + "more"}});
    publish("2");
    std::string index = TempDir::read(site.file("game/2/s3ver.dat.chunks"));
    // Flips the lowest bit of the last byte, which leaves the index at its old length.
    index[index.size() - 1] ^= 1;
    site.write("game/2/s3ver.dat.chunks", index);
    const auto messages = update("2");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().wParam, kUpdateFailed);
    // The run has to end with the signature as its reason and must not fall back on the whole file
    // as it does without an index; the install keeps version 1's bytes.
    EXPECT_EQ(messages.back().lParam, kMetadataUnsigned);
    EXPECT_EQ(TempDir::read(install.file("pack.dat")), pack);
}

}  // namespace
