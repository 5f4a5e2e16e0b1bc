// The built VelaUpdate.exe, copied into a folder of its own with a signed
// stand-in client, run against the scripted server and against nginx.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/md5.h"
#include "engine/engine_test_support.h"
#include "engine/manifest_writer.h"
#include "platform/single_instance.h"
#include "tests/support/child_process.h"
#include "tests/support/nginx_server.h"
#include "tests/support/program_under_test.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"
#include "tests/support/xvfb_display.h"
#include "updater/updater_constants.h"

namespace {

namespace fs = std::filesystem;

const std::string kChannel = "/vela/channels/OrbisMicroClientNew/";
const char kNewsPath[] = "/news/06292021/235646825.shtml";

// The stand-in client of the build under test.
const std::string& testClient() {
    static const std::string file = programFile(VELA_TEST_CLIENT);
    return file;
}

std::string configXml(const std::string& versionId) {
    return "<?xml version=\"1.0\"?>\n<s3config><filever><version id=\"" + versionId +
           "\"/></filever></s3config>\n";
}

// One version of the channel: items as the content server holds them.
class Version {
  public:
    void add(const std::string& name, const std::string& file, const std::string& path,
             const std::string& bytes, const std::string& unzip = "") {
        FileItem item;
        item.name = name;
        item.version = 1;
        item.file = file;
        item.path = path;
        item.unzip = unzip;
        item.size = std::to_string(bytes.size());
        TempDir scratch;
        item.check = md5OfFile(scratch.write("md5", bytes));
        items_.push_back(item);
        served_.push_back(unzip.empty() ? packLzmaAlone(bytes) : bytes);
    }
    std::string manifest() const { return printManifest(items_, ManifestStyle::kPublished); }
    const std::vector<FileItem>& items() const { return items_; }
    // As delivered, in manifest order.
    const std::vector<std::string>& served() const { return served_; }

  private:
    std::vector<FileItem> items_;
    std::vector<std::string> served_;
};

std::string requestLine(const std::string& received) {
    return received.substr(0, received.find("\r\n"));
}

class UpdaterRun : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy_file(programFile(VELA_UPDATE_BINARY), folder_.file(kOwnProgramName));
        putClient(TestPublisher::instance().signedBytes(testClient()));
        version_.add("readme", "docs/readme.txt", "data", "read me\n");
        version_.add("table", "table.bin", "", std::string(3000, 'x') + "end");
    }

    void putClient(const std::string& bytes) {
        const std::string client = folder_.write(kClientProgramName, bytes);
        ::chmod(client.c_str(), 0755);
    }

    void useServer(const std::string& hostPort) {
        folder_.write("settings.ini",
                      "[deployment]\ncontent_server_host=" + hostPort +
                          "\npublisher_key=" + TestPublisher::instance().publicKey() +
                          "\nnews_page_url=http://" + hostPort + kNewsPath + "\n");
    }

    // config.xml, the manifest, then every item, each on its own connection.
    std::vector<ServerScript> wholeRun() const {
        std::vector<ServerScript> scripts = {ServerScript::reply(httpOk(configXml("v7"))),
                                             ServerScript::reply(httpOk(version_.manifest()))};
        for (const std::string& bytes : version_.served()) {
            scripts.push_back(ServerScript::reply(httpOk(bytes)));
        }
        return scripts;
    }

    struct Outcome {
        int status;
        std::string errors;
    };

    Outcome run(const std::vector<std::string>& parameters, bool withDisplay = false) {
        std::vector<std::string> command = {"/usr/bin/env"};
        if (withDisplay) {
            // GTK's own allocations outlive the process by design.
            command.push_back("ASAN_OPTIONS=detect_leaks=0");
        } else {
            command.insert(command.end(), {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"});
        }
        command.push_back("XDG_RUNTIME_DIR=" + runtime_.path());
        const std::vector<std::string> program = programCommand(folder_.file(kOwnProgramName));
        command.insert(command.end(), program.begin(), program.end());
        command.insert(command.end(), parameters.begin(), parameters.end());
        ChildProcess updater(command);
        const auto status = updater.wait(30000);
        return {status.value_or(-1), updater.errors()};
    }

    // What the stand-in client was started with; it runs on its own after
    // the updater has gone.
    std::string clientArguments() const {
        const std::string record = folder_.file("client_args.txt");
        for (int i = 0; i < 300 && !fs::exists(record); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return fs::exists(record) ? TempDir::read(record) : "(not started)";
    }

    std::string log() const { return TempDir::read(folder_.file(kLogFileName)); }

    static int countOf(const std::string& text, const std::string& piece) {
        int count = 0;
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
            ++count;
        }
        return count;
    }

    void expectInstalled() const {
        EXPECT_EQ(TempDir::read(folder_.file("data/readme.txt")), "read me\n");
        EXPECT_TRUE(TempDir::read(folder_.file("table.bin")) == std::string(3000, 'x') + "end");
    }

    TempDir folder_;
    TempDir runtime_;
    Version version_;
};

TEST_F(UpdaterRun, InstallsIntoAnEmptyFolderThenStartsTheClientWithTheParameters) {
    ScriptedServer server(wholeRun());
    useServer(server.hostPort());

    const Outcome outcome = run({"ID=7,Key=abc", "pid=0"});

    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    ASSERT_EQ(server.connectionCount(), 4);
    EXPECT_EQ(requestLine(server.received(0)), "GET " + kChannel + "config.xml HTTP/1.1");
    EXPECT_EQ(requestLine(server.received(1)), "GET " + kChannel + "v7/s3ver.dat HTTP/1.1");
    EXPECT_EQ(requestLine(server.received(2)), "GET " + kChannel + "v7/docs/readme.txt HTTP/1.1");
    EXPECT_EQ(requestLine(server.received(3)), "GET " + kChannel + "v7/table.bin HTTP/1.1");
    expectInstalled();
    EXPECT_EQ(clientArguments(), "ID=7,Key=abc\npid=0\n");
    EXPECT_EQ(countOf(log(), "MAIN(ERR): PARAM: ID=7,Key=abc pid=0\r\n"), 1);
    EXPECT_EQ(countOf(log(), "MAIN(ERR): New Param: ID=7,Key=abc pid=0\r\n"), 1);
}

TEST_F(UpdaterRun, NothingToDoFetchesOnlyTheConfigurationAndTheManifest) {
    {
        ScriptedServer first(wholeRun());
        useServer(first.hostPort());
        ASSERT_EQ(run({}).status, 0);
    }
    fs::remove(folder_.file("client_args.txt"));
    ScriptedServer second({ServerScript::reply(httpOk(configXml("v7"))),
                           ServerScript::reply(httpOk(version_.manifest()))});
    useServer(second.hostPort());

    EXPECT_EQ(run({}).status, 0);
    EXPECT_EQ(second.connectionCount(), 2);
    expectInstalled();
    EXPECT_EQ(clientArguments(), "") << "started without arguments";
}

TEST_F(UpdaterRun, RepairsADamagedFile) {
    {
        ScriptedServer first(wholeRun());
        useServer(first.hostPort());
        ASSERT_EQ(run({}).status, 0);
    }
    folder_.write("table.bin", "damaged");
    ScriptedServer second({ServerScript::reply(httpOk(configXml("v7"))),
                           ServerScript::reply(httpOk(version_.manifest())),
                           ServerScript::reply(httpOk(version_.served()[1]))});
    useServer(second.hostPort());

    EXPECT_EQ(run({}).status, 0);
    ASSERT_EQ(second.connectionCount(), 3);
    EXPECT_EQ(requestLine(second.received(2)), "GET " + kChannel + "v7/table.bin HTTP/1.1");
    expectInstalled();
}

TEST_F(UpdaterRun, AClientDeliveredByTheRunIsStarted) {
    fs::remove(folder_.file(kClientProgramName));
    // Stored as "velaclient.exe": the engine keeps file values in lower case.
    version_.add("client", "VelaClient.exe", "",
                 TestPublisher::instance().signedBytes(testClient()), "raw");
    ScriptedServer server(wholeRun());
    useServer(server.hostPort());

    EXPECT_EQ(run({"pid=0,"}).status, 0);
    EXPECT_EQ(clientArguments(), "pid=0,\n");
}

TEST_F(UpdaterRun, AnUnsignedClientIsNotStarted) {
    putClient(TempDir::read(testClient()));
    ScriptedServer server(wholeRun());
    useServer(server.hostPort());

    EXPECT_EQ(run({"x"}).status, 0);
    expectInstalled();
    EXPECT_EQ(countOf(log(), "VelaClient.exe not started: no valid signature"), 1);
    EXPECT_FALSE(fs::exists(folder_.file("client_args.txt")));
}

TEST_F(UpdaterRun, ASecondInstanceIsRefusedUntilTheFirstHasSucceeded) {
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    auto first = platform::acquireSingleInstance(kInstanceMutexName);
    ::unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(first);
    ScriptedServer server(wholeRun());
    useServer(server.hostPort());

    const Outcome refused = run({});
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.errors, "ERROR: 程序不允许多开\n");
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_FALSE(fs::exists(folder_.file(kLogFileName)));

    first.reset();
    EXPECT_EQ(run({}).status, 0);
    expectInstalled();
}

TEST_F(UpdaterRun, ADeliveredUpdaterTakesTheProgramsPlaceAfterTheRun) {
    const std::string delivered = TestPublisher::instance().signedBytes(testClient());
    version_.add("updater", "VelaUpdateNew.exe", "", delivered, "raw");
    ScriptedServer server(wholeRun());
    useServer(server.hostPort());

    EXPECT_EQ(run({}).status, 0);
    EXPECT_TRUE(TempDir::read(folder_.file(kOwnProgramName)) == delivered);
    EXPECT_EQ(::access(folder_.file(kOwnProgramName).c_str(), X_OK), 0);
    EXPECT_FALSE(fs::exists(folder_.file("velaupdatenew.exe")));
    EXPECT_FALSE(fs::exists(folder_.file(kUpdateScriptName)));
}

TEST_F(UpdaterRun, AConfigurationThatCannotBeFetchedIsLoggedOnceAndEndsTheRun) {
    ScriptedServer server({ServerScript::reply(httpStatus(404, "Not Found"))});
    useServer(server.hostPort());

    const Outcome outcome = run({});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.errors.find("cannot fetch " + server.hostPort() + kChannel + "config.xml"),
              std::string::npos)
        << outcome.errors;
    EXPECT_EQ(countOf(log(), "RES(ERR): Get config file err\r\n"), 1);
}

TEST_F(UpdaterRun, AnEngineFailureShowsItsTextAndTheNewsPageAndEndsTheRun) {
    ScriptedServer server({ServerScript::reply(httpOk(configXml("v7"))),
                           ServerScript::reply(httpStatus(404, "Not Found"))});
    useServer(server.hostPort());

    const Outcome outcome = run({});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.errors.find("http://" + server.hostPort() + kNewsPath + "\n"),
              std::string::npos);
    EXPECT_NE(outcome.errors.find("错误: 获取版本错误，请检查网络重试\n"), std::string::npos)
        << outcome.errors;
}

TEST_F(UpdaterRun, WholeRoadAgainstNginxWithAPublishedChannel) {
    TempDir site;
    site.write(kChannel.substr(1) + "config.xml", configXml("2024.05/full"));
    site.write(kChannel.substr(1) + "2024.05/full/s3ver.dat", version_.manifest());
    for (size_t i = 0; i < version_.items().size(); ++i) {
        site.write(kChannel.substr(1) + "2024.05/full/" + version_.items()[i].file,
                   version_.served()[i]);
    }
    NginxServer nginx(site.path());
    ASSERT_TRUE(nginx.ok()) << nginx.startError();
    useServer(nginx.hostPort());

    EXPECT_EQ(run({"pid=0,"}).status, 0);
    expectInstalled();
    EXPECT_EQ(clientArguments(), "pid=0,\n");
}

TEST_F(UpdaterRun, WithADisplayTheSplashRunsTheSameRoad) {
    XvfbDisplay display;
    if (!display.installed()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    ASSERT_TRUE(display.ok());
    ScriptedServer server(wholeRun());
    useServer(server.hostPort());

    const Outcome outcome = run({"ID=1"}, true);
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    expectInstalled();
    EXPECT_EQ(clientArguments(), "ID=1\n");
}

}  // namespace
