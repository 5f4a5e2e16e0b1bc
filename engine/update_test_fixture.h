#pragma once

// Fixtures of the update engine's tests: an engine on a fresh folder run
// against the scripted server, and the versions several stages' tests share.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/md5.h"
#include "engine/engine_test_support.h"
#include "engine/file_state_cache.h"
#include "engine/local_record.h"
#include "engine/manifest_writer.h"
#include "engine/update_thread.h"
#include "platform/file_facts.h"
#include "platform/files.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_window.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Replies = std::vector<ServerScript>;

// (wParam, lParam) of every message but the percentages, which depend on how
// the bytes happened to arrive.
using Messages = std::vector<std::pair<uintptr_t, intptr_t>>;

constexpr intptr_t kItemOf2 = 2 * 65536;
const Messages::value_type kDone{kUpdateDone, 0};
const Messages::value_type kFailed{kUpdateFailed, kFailedLater};

inline FileItem item(const std::string& name, const std::string& file, int32_t version = 1) {
    FileItem made;
    made.name = name;
    made.file = file;
    made.version = version;
    return made;
}

inline std::string manifestOf(const std::vector<FileItem>& items) {
    return printManifest(items, ManifestStyle::kPublished);
}

class UpdateThreadTest : public ::testing::Test {
  protected:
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
        server = std::make_unique<ScriptedServer>(std::move(replies));
        which.setServer(server->hostPort() + "/game/v1");
        which.start();
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (which.isRunning() && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(which.isRunning()) << "the run did not end";
        which.stop();
    }
    void run(Replies replies) { run(std::move(replies), engine); }

    // Another engine on root, reporting to the same window.
    void setUpOther(UpdateThread& other, const std::string& root) {
        other.setParallelFetches(1);
        other.setLocalRoot(root);
        other.setWindow(&window);
    }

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
        return received.substr(0, received.find("\r\n"));
    }

    std::string record() const { return dir.file("s3ver.dat"); }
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
    FullVersion() {
        TempDir source;
        source.write("content/maps/m1.map", "map one");
        source.write("content/readme.txt", "read me");
        makeArchive(source.file("content"), source.file("base.7z"));
        archiveBytes = TempDir::read(source.file("base.7z"));

        FileItem picture = item("loading_jpg", "ui/Loading.JPG");
        picture.size = std::to_string(jpegBytes.size());
        FileItem archive = item("base", "packs/base.7z");
        archive.unzip = "1";
        archive.igorneFile = "1";
        archive.size = std::to_string(archiveBytes.size());
        FileItem packed = item("map", "data/map.pak", 3);
        packed.path = "data";
        packed.check = md5Of(mapBytes);
        packed.size = std::to_string(mapBytes.size());
        FileItem raw = item("notes", "notes.txt");
        raw.unzip = "raw";
        raw.size = std::to_string(notesBytes.size());
        items = {packed, picture, archive, raw};
        replies = versionReplies();
    }

    Replies versionReplies() const {
        return {ServerScript::reply(httpOk(manifestOf(items))),
                ServerScript::reply(httpOk(packLzmaAlone(jpegBytes))),
                ServerScript::reply(httpOk(archiveBytes)),
                ServerScript::reply(httpOk(packLzmaAlone(mapBytes))),
                ServerScript::reply(httpOk(notesBytes))};
    }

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

class Archives : public UpdateThreadTest {
  protected:
    static FileItem archive(const std::string& name, const std::string& file) {
        FileItem made = item(name, file);
        made.unzip = "1";
        made.igorneFile = "1";
        return made;
    }
    std::string archiveOf(const std::string& file, const std::string& contents) {
        TempDir source;
        source.write("content/" + file, contents);
        makeArchive(source.file("content"), source.file("a.7z"));
        return TempDir::read(source.file("a.7z"));
    }
};

// The names in the root, the engine's lock, record and file states aside.
inline std::vector<std::string> delivered(const TempDir& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root.path())) {
        std::string name = fs::relative(entry.path(), root.path()).string();
        if (name != "s3ver.dat" && name != "s3ver.dat.lock" && name != "s3ver.dat.state") {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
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
        return std::count_if(texts.begin(), texts.end(), [](const std::string& text) {
            return text.rfind("Settled version holds: ", 0) == 0;
        });
    }

    // A cache for this root (or another) that says every file holds md5,
    // or what its item's check says when md5 is empty.
    void writeStates(const std::string& root, const std::string& md5) const {
        FileStateCache cache(*platform::canonicalPath(root));
        for (const FileItem& checked : items) {
            const std::string relative = "files/" + checked.name + ".txt";
            cache.remember(relative, *platform::fileFactsOf(dir.file(relative)),
                           md5.empty() ? checked.check : md5, systemClockNs());
        }
        ASSERT_TRUE(cache.save(states()));
    }

    std::vector<FileItem> items;
};
