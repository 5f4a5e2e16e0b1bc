/*
 * Runs the worker against a scripted server and looks at three things: the outcome told to onEnd,
 * the requests the server received and the messages the engine posted. runWorker carries a whole
 * run to its end for most tests, while the last test drives the worker itself to stop it in the
 * middle of a fetch. A started engine shows itself by its manifest request, which the scripts
 * answer with 404.
 */
#include "updater/config_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "engine/channel_signature.h"
#include "engine/engine_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_window.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"

namespace {

std::string requestLine(const std::string& received) {
    return received.substr(0, received.find("\r\n"));
}

struct WorkerRun {
    // The initial outcome is also a possible result, so ends tells whether onEnd was called at
    // all.
    ConfigWorker::Outcome outcome = ConfigWorker::Outcome::kNotFetched;
    int ends = 0;
};

// One worker run against a server that serves the configuration, then
// refuses the manifest, so a started engine ends at once.
WorkerRun runWorker(ScriptedServer& server, UpdateThread& engine, RecordingWindow& window,
                    const std::string& folder, const std::string& signedBy = "") {
    WorkerRun run;
    ConfigWorker worker(engine);
    // The callback writes to run on the worker's thread. That is sound because run is declared
    // before the worker and read after stop() has joined the thread.
    worker.start({server.hostPort(), folder, &window,
                  [&](ConfigWorker::Outcome outcome) {
                      run.outcome = outcome;
                      ++run.ends;
                  },
                  signedBy, !signedBy.empty()});
    // Waits about 5 s at most. A worker still busy then is stopped without calling onEnd, so ends
    // stays 0.
    for (int i = 0; i < 1000 && worker.isRunning(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.stop();
    return run;
}

TEST(ConfigWorker, StartsTheEngineOnTheVersionFolderTheConfigurationNames) {
    struct Case {
        const char* name;
        std::string config;
        std::string manifestRequest;  // empty: the engine is not started
    };
    // The rows show the rules for the document: the root name must match exactly, names below it
    // in any letter case, filever must come before other elements, and the id goes into the path
    // as it stands.
    const Case cases[] = {
        {"plain", "<s3config><filever><version id=\"20240501\"/></filever></s3config>",
         "GET /vela/channels/OrbisMicroClientNew/20240501/s3ver.dat HTTP/1.1"},
        {"other letter case below the root",
         "<s3config><FILEVER><Version id=\"7\"/></FILEVER></s3config>",
         "GET /vela/channels/OrbisMicroClientNew/7/s3ver.dat HTTP/1.1"},
        {"an id with a slash goes deeper",
         "<s3config><filever><version id=\"a/b\"/></filever></s3config>",
         "GET /vela/channels/OrbisMicroClientNew/a/b/s3ver.dat HTTP/1.1"},
        {"another element before filever",
         "<s3config><notice/><filever><version id=\"1\"/></filever></s3config>", ""},
        {"no id", "<s3config><filever><version/></filever></s3config>", ""},
        {"root in other letter case", "<S3CONFIG><filever><version id=\"1\"/></filever></S3CONFIG>",
         ""},
        {"not well-formed", "<s3config><filever><version id=\"1\">", ""},
    };
    for (const Case& c : cases) {
        // Locals are destroyed in reverse order, so the engine goes first, while the window it
        // posts to, the server and the folder still exist.
        TempDir folder;
        ScriptedServer server({ServerScript::reply(httpOk(c.config)),
                               ServerScript::reply(httpStatus(404, "Not Found"))});
        RecordingWindow window;
        UpdateThread engine;
        const WorkerRun run = runWorker(server, engine, window, folder.path() + "/");
        EXPECT_EQ(run.ends, 1) << c.name;
        // The expected request line is 58 characters long, so a changed path needs a changed
        // number here.
        EXPECT_EQ(server.received(0).substr(0, 58),
                  "GET /vela/channels/OrbisMicroClientNew/config.xml HTTP/1.1")
            << c.name;
        if (c.manifestRequest.empty()) {
            EXPECT_EQ(run.outcome, ConfigWorker::Outcome::kUnusable) << c.name;
            // The single connection is the one for the configuration; a started engine would have
            // opened another for the manifest.
            EXPECT_EQ(server.connectionCount(), 1) << c.name;
            continue;
        }
        EXPECT_EQ(run.outcome, ConfigWorker::Outcome::kEngineStarted) << c.name;
        // The engine goes on after the worker has ended. Its failure message shows that the
        // manifest request was made and can be read from the server.
        ASSERT_TRUE(window.waitFor(kUpdateFailed, 5000)) << c.name;
        const std::string manifest = server.received(1);
        EXPECT_EQ(manifest.substr(0, manifest.find("\r\n")), c.manifestRequest) << c.name;
    }
}

// The signatures below are made over exactly these bytes, which the server also delivers.
const char kSignedConfig[] = "<s3config><filever><version id=\"7\"/></filever></s3config>";

struct SignedCase {
    const char* name;
    std::string signature;  // empty: none on the server
    // The serial stored in the folder before the run; 0 stores none.
    uint64_t acceptedBefore;
    ConfigWorker::Outcome outcome;
    const char* logLine;
};

std::vector<SignedCase> signedCases() {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const TestPublisher& publisher = TestPublisher::instance();
    auto signature = [&](uint64_t serial, int64_t expires, const std::string& channel) {
        return publisher.metadataSignature(kSignedConfig,
                                           {"config.xml", channel, "", serial, expires, ""});
    };
    // The stored serial 9 still admits serial 9 and refuses 8. A signature made for another
    // channel counts as no signature, and an expiry one second in the past is already too late.
    return {
        {"signed", signature(9, now + 600, "OrbisMicroClientNew"), 9,
         ConfigWorker::Outcome::kEngineStarted, ""},
        {"unsigned", "", 0, ConfigWorker::Outcome::kUnsigned, "no valid signature"},
        {"another channel's", signature(9, now + 600, "Other"), 0, ConfigWorker::Outcome::kUnsigned,
         "no valid signature"},
        {"replayed", signature(8, now + 600, "OrbisMicroClientNew"), 9,
         ConfigWorker::Outcome::kReplayed, "older than serial 9 accepted before"},
        {"expired", signature(9, now - 1, "OrbisMicroClientNew"), 0,
         ConfigWorker::Outcome::kExpired, "signature expired"},
    };
}

TEST(ConfigWorker, WhereSignaturesAreRequiredOnlyASignedFreshConfigurationCounts) {
    for (const SignedCase& c : signedCases()) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        TempDir folder;
        if (c.acceptedBefore != 0) {
            ASSERT_TRUE(storeAcceptedSerial(folder.path() + "/", c.acceptedBefore));
        }
        const std::string before = TempDir::read(folder.file(kAcceptedSerialFile));
        // The replies follow the order of requests: configuration, signature, manifest. The third
        // is used only when the engine starts.
        ScriptedServer server(
            {ServerScript::reply(httpOk(kSignedConfig)),
             ServerScript::reply(c.signature.empty() ? httpStatus(404, "Not Found")
                                                     : httpOk(c.signature)),
             ServerScript::reply(httpStatus(404, "Not Found"))});
        RecordingWindow window;
        UpdateThread engine;
        const WorkerRun run = runWorker(server, engine, window, folder.path() + "/",
                                        TestPublisher::instance().publicKey());
        EXPECT_EQ(run.outcome, c.outcome);
        EXPECT_EQ(requestLine(server.received(1)),
                  "GET /vela/channels/OrbisMicroClientNew/config.xml.sig HTTP/1.1");
        if (c.outcome == ConfigWorker::Outcome::kEngineStarted) {
            ASSERT_TRUE(window.waitFor(kUpdateFailed, 5000));
            // The worker checks the serial without storing it. As the manifest is refused here,
            // the record must be the same as before the run.
            EXPECT_EQ(TempDir::read(folder.file(kAcceptedSerialFile)), before)
                << "recorded with the manifest only";
            continue;
        }
        EXPECT_EQ(
            log.count(
                std::string("Metadata /vela/channels/OrbisMicroClientNew/config.xml refused: ") +
                c.logLine),
            1);
        // Configuration and signature make two connections; a third would mean that the engine had
        // started.
        EXPECT_EQ(server.connectionCount(), 2);
        EXPECT_EQ(TempDir::read(folder.file(kAcceptedSerialFile)), before);
    }
}

TEST(ConfigWorker, AConfigurationNotFetchedIsLoggedOnceAndStartsNothing) {
    struct Case {
        const char* name;
        std::string reply;
    };
    // The second reply announces 67108865 bytes, one more than 64 MiB, but sends just ten.
    const Case cases[] = {
        {"missing", httpStatus(404, "Not Found")},
        // Refused on its head alone: no body byte is waited for, no retry made.
        {"larger than any configuration",
         "HTTP/1.1 200 OK\r\nContent-Length: 67108865\r\n\r\n<s3config>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        TempDir folder;
        ScriptedServer server({ServerScript::reply(c.reply)});
        RecordingWindow window;
        UpdateThread engine;
        const WorkerRun run = runWorker(server, engine, window, folder.path() + "/");
        EXPECT_EQ(run.outcome, ConfigWorker::Outcome::kNotFetched);
        EXPECT_EQ(log.count("Get config file err"), 1);
        // One connection shows that neither failure was tried again.
        EXPECT_EQ(server.connectionCount(), 1);
        EXPECT_TRUE(window.messages().empty());
    }
}

TEST(ConfigWorker, StoppedDuringTheFetchItEndsQuietly) {
    LogCapture log;
    // The server reads the request and never answers, so the fetch can end only through the stop.
    ScriptedServer server({ServerScript().readRequest().holdOpen()});
    RecordingWindow window;
    UpdateThread engine;
    int ends = 0;
    ConfigWorker worker(engine);
    worker.start({server.hostPort(), "/nonexistent/", &window,
                  [&](ConfigWorker::Outcome) { ++ends; }, "", false});
    // Waiting for the connection makes sure that the fetch is under way when stop() is called.
    ASSERT_TRUE(server.waitForConnections(1, 5000));
    worker.stop();
    EXPECT_EQ(ends, 0);
    // This log line would appear if the broken fetch were taken for a failed one.
    EXPECT_EQ(log.count("Get config file err"), 0);
}

}  // namespace
