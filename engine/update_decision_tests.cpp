#include <gtest/gtest.h>

#include <ctime>
#include <functional>

#include "engine/update_test_fixture.h"
#include "engine/variant_table.h"

namespace {

TEST_F(FullVersion, ADamagedFileIsFetchedAgain) {
    run(replies);
    dir.write("data/map.pak", "damaged");
    // Drops the messages of the first run, so that the comparison below covers the second run
    // alone.
    window.clear();
    run({ServerScript::reply(httpOk(manifestOf(items))),
         ServerScript::reply(httpOk(packLzmaAlone(mapBytes)))});
    // The present figure is the total less what is queued, so 5 of 8 shows that only part of the
    // version is fetched again.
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

TEST_F(UpdateThreadTest, ADeliveredUpdaterThatReplacedTheRunningOneCountsAsInstalled) {
    const std::string program = "new updater program";
    FileItem updater = item("updater", "VelaUpdateNew.exe");
    updater.unzip = "raw";
    updater.size = std::to_string(program.size());
    // The digest matters here: an item without one is never stood in for, whatever the running
    // program holds.
    updater.check = md5OfData(program.data(), program.size());
    const std::string manifest = manifestOf({updater});
    run({ServerScript::reply(httpOk(manifest)), ServerScript::reply(httpOk(program))});
    ASSERT_EQ(messages().back(), kDone);
    // The updater moved the delivered file over itself.
    TempDir running;
    // Delivered files are named in lower case.
    fs::rename(dir.file("velaupdatenew.exe"), running.file("VelaUpdate.exe"));
    // Both names are lower-cased before they are compared, so the mixed case used here still
    // matches the delivered file.
    engine.setStandIn("VelaUpdateNew.exe", running.file("VelaUpdate.exe"));
    window.clear();
    run({ServerScript::reply(httpOk(manifest))});
    // With an empty queue no size messages are posted, and the single connection below is the one
    // for the manifest.
    EXPECT_EQ(messages(), (Messages{{kUpdateLoadingPicture, 0}, {kUpdateDone, 0}}));
    EXPECT_EQ(server->connectionCount(), 1);
    // A running program of other bytes does not stand in.
    running.write("VelaUpdate.exe", "an older updater");
    window.clear();
    run({ServerScript::reply(httpOk(manifest)), ServerScript::reply(httpOk(program))});
    EXPECT_EQ(messages().back(), kDone);
    // The digest of the running program no longer equals the manifest's, so the item is fetched
    // and the delivered file appears again.
    EXPECT_EQ(TempDir::read(dir.file("velaupdatenew.exe")), program);
}

TEST_F(Archives, WithSignedMetadataAnArchiveTheManifestGivesNoDigestOfIsRefused) {
    const std::string manifest = manifestOf({archive("pack", "pack.7z")});
    const std::string signature = TestPublisher::instance().metadataSignature(
        manifest, {"s3ver.dat", "game", "v1", 1, std::time(nullptr) + 3600, ""});
    engine.setRequireSignedMetadata(true);
    // The third reply must stay unused: the two connections counted below are for the manifest and
    // its signature, and the refusal comes before any item is requested.
    run({ServerScript::reply(httpOk(manifest)), ServerScript::reply(httpOk(signature)),
         ServerScript::reply(httpOk(archiveOf("readme.txt", "evil content")))});
    EXPECT_EQ(messages(), (Messages{{kUpdateFailed, kMetadataUnsigned}}));
    EXPECT_EQ(log.count("Refused item pack: the signed manifest gives no digest of its bytes"), 1);
    EXPECT_EQ(server->connectionCount(), 2) << "nothing but the metadata is fetched";
    EXPECT_FALSE(fs::exists(dir.file("readme.txt")));
}

// Gives its tests an engine with variant support and one item that has a variant set. The selector
// is set through a free function and not on the engine, so the destructor clears it to keep it
// from reaching later tests.
class Variants : public UpdateThreadTest {
  protected:
    Variants() {
        engine.setVariantSupport(VariantSupport::kOn);
        skin.verdata = "skins";
    }
    ~Variants() override { setVariantSelector(nullptr); }

    FileItem skin = item("skin", "skin.pak");
};

// With the selector value 7 and an amount of 3 the expected variant is 1, the remainder of 7 by 3,
// which shows in the folder of the last request.
TEST_F(Variants, TheSelectorPicksTheVariantToFetch) {
    setVariantSelector([] { return int32_t{7}; });
    // The table carries the digest of the unpacked bytes, not of the packed reply. The scratch
    // file serves only to compute it and is removed before the run.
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

// Takes each way of failing to choose a variant through a run of its own. To the user they look
// alike, with one failure message and the same error text; only the log line tells them apart.
TEST_F(Variants, EveryVariantFailureIsReported) {
    struct Case {
        const char* name;
        VariantSelector selector;
        Replies replies;
        const char* logLine;
    };
    VariantSelector selector = [] { return int32_t{1}; };
    const std::string manifest = manifestOf({skin});
    // The case without a selector still needs a table in its replies, because the table is
    // requested before the selector is looked up. The null log line marks the case whose text
    // contains the server's address and is put together in the loop.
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
        // A new engine for each case keeps a table loaded by one from serving the next, since a
        // loaded table is not requested again.
        UpdateThread fresh;
        setUpOther(fresh, dir.path());
        fresh.setVariantSupport(VariantSupport::kOn);
        setVariantSelector(c.selector);
        window.clear();
        log.clear();
        // The replies are moved out of the case, which is why the loop takes its cases by
        // non-const reference.
        run(std::move(c.replies), fresh);
        // Choosing a variant fails during planning, before the size messages are posted, so the
        // failure stands alone.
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
    // The item itself is requested right after the manifest, from the version's own folder, so no
    // variant table was asked for.
    EXPECT_EQ(requestLine(1), "GET /game/v1/skin.pak HTTP/1.1");
    EXPECT_EQ(messages().back(), kDone);
}

TEST_F(CheckedFiles, AnUnchangedInstallIsConfirmedWithoutReadingItAndVerifyReadsIt) {
    installAndSettle();
    // A whole second survives every clock conversion on the way back,
    // which Windows' finer file times do not.
    const fs::file_time_type modified =
        std::chrono::floor<std::chrono::seconds>(fs::last_write_time(file("b")));
    fs::last_write_time(file("b"), modified);
    const auto before = platform::fileFactsOf(file("b"));
    // The new text has to be as long as the old one, because the facts compared below include the
    // size.
    dir.write("files/b.txt", std::string(100, 'x'));
    fs::last_write_time(file("b"), modified);
    // Size and times are put back; only the change time, which no program
    // can set, tells. The cache is given that one, as if it had not moved.
    const auto after = platform::fileFactsOf(file("b"));
    ASSERT_TRUE(before && after);
    platform::FileFacts changedOnlyThere = *before;
    changedOnlyThere.changedNs = after->changedNs;
    // Makes sure that the change time is the only difference; otherwise the runs below would test
    // something else.
    ASSERT_EQ(*after, changedOnlyThere);
    letTimeResolutionPass();
    FileStateCache cache = FileStateCache::load(states(), dir.path());
    // Pairs the damaged file's present facts with the digest of the sound one, so a run that
    // trusts the cache takes the file for intact.
    cache.remember("files/b.txt", *after, items[1].check, systemClockNs());
    ASSERT_TRUE(cache.save(states()));

    // Only the manifest is on offer. The damaged bytes are still there afterwards, which proves
    // that the run went by the cache and did not read the file.
    run(repliesFor({}));
    EXPECT_EQ(messages().back(), kDone);
    EXPECT_EQ(server->connectionCount(), 1);
    EXPECT_EQ(TempDir::read(file("b")), std::string(100, 'x'));

    // Now every file is read whatever the cache says, so the same damage is found and b alone is
    // fetched.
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

// Changes a in size, b in modification time only, and leaves c alone. The three connections are
// the manifest and the two changed files.
TEST_F(CheckedFiles, OnlyFilesOfAnotherSizeOrModificationTimeAreReadAndFetched) {
    installAndSettle();
    dir.write("files/a.txt", contents("a") + "longer");
    const auto modified = fs::last_write_time(file("b"));
    dir.write("files/b.txt", std::string(100, 'x'));
    // The time is moved by a full second, because two writes in quick succession could otherwise
    // end up with the same one.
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
        // The comma ends the item's name, so only a line about c itself can match.
        EXPECT_EQ(line.find("check fileitem replace:c,"), std::string::npos) << line;
    }
}

// Each cache below claims bytes the files do not hold, or names a file that
// is gone; believed, it would keep a damaged file or fetch a sound one.
TEST_F(CheckedFiles, ACacheThatCannotBeTrustedIsIgnoredAndNeverFailsTheRun) {
    run(repliesFor({"a", "b", "c"}));
    TempDir other;
    const std::string lie = "0123456789abcdef0123456789abcdef";
    struct Row {
        const char* name;
        std::function<void()> prepare;
        std::vector<std::string> fetched;
    };
    // The first row is the control: a valid cache with a wrong digest is believed and causes every
    // file to be fetched, which shows that the lie has an effect. In the next two rows the same
    // lie must change nothing. The rows share one install, and each leaves it sound for the next.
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
        letTimeResolutionPass();
        row.prepare();
        window.clear();
        run(repliesFor(row.fetched));
        EXPECT_EQ(messages().back(), kDone);
        // One connection for the manifest and one for each file the row expects to be fetched.
        EXPECT_EQ(server->connectionCount(), static_cast<int>(row.fetched.size() + 1));
        for (const char* name : {"a", "b", "c"}) {
            EXPECT_EQ(TempDir::read(file(name)), contents(name)) << name;
        }
    }
}

}  // namespace
