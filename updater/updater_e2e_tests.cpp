// The built VelaUpdate.exe, copied into a folder of its own with a signed
// stand-in client, run against the scripted server and against nginx.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <thread>

#include "base/md5.h"
#include "base/text.h"
#include "engine/channel_signature.h"
#include "engine/chunk_index.h"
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

// The expected request lines are built from this copy and not from kChannelFolder, so a change of
// channel has to be made in both places.
const std::string kChannel = "/vela/channels/OrbisMicroClientNew/";
const char kNewsPath[] = "/news/06292021/235646825.shtml";

// The stand-in client of the build under test.
const std::string& testClient() {
    // Looked up at the first call and kept for the rest of the test program.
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
    // The manifest entry and the bytes on the wire can differ. Size and checksum describe the
    // unpacked bytes, while an item without an unzip value is served packed as LZMA. With a value
    // such as "raw" the bytes are served as they are. Both lists grow together, so index i means
    // the same item in each.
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
        // The checksum is taken from a file, so the bytes are first written to a scratch folder.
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

// A path of this machine as the program under test names it: under Wine, on
// drive Z: with '\' between the parts.
std::string programsView(const std::string& path) {
    // For example, "/tmp/a/settings.ini" becomes "Z:\tmp\a\settings.ini" when the Windows build is
    // tested, and stays unchanged otherwise.
    if (!testingWindowsBuild()) {
        return path;
    }
    std::string view = "Z:" + path;
    std::replace(view.begin(), view.end(), '/', '\\');
    return view;
}

std::string requestLine(const std::string& received) {
    // If no line end was received, find gives npos and the whole text is returned.
    return received.substr(0, received.find("\r\n"));
}

// Gives each test a folder with the updater and a signed client, a channel version with two items,
// and helpers to run the program and read what it left. The order matters: complete version_
// first, because wholeRun() and signedRun() copy its bytes into the replies; then create the
// server, write its address with useServer(), and call moveInto() last, as it moves the settings
// too. The helpers that read results go by place_, which is folder_ until moveInto() changes it.
class UpdaterRun : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy_file(programFile(VELA_UPDATE_BINARY), folder_.file(kOwnProgramName));
        // The signature is made for a program name, so bytes signed as the client do not pass as a
        // replacement updater.
        putClient(TestPublisher::instance().signedBytes(testClient(), kClientProgramName));
        // The server path and the installed path differ here: the item is fetched as
        // docs/readme.txt and installed as data/readme.txt.
        version_.add("readme", "docs/readme.txt", "data", "read me\n");
        version_.add("table", "table.bin", "", std::string(3000, 'x') + "end");
    }

    void putClient(const std::string& bytes) {
        const std::string client = folder_.write(kClientProgramName, bytes);
        ::chmod(client.c_str(), 0755);
    }

    // The scripted server answers connections in order, so items are fetched
    // one after another.
    void useServer(const std::string& hostPort, bool signedMetadata = false) {
        // Writes the whole settings file again, so a test that starts a second server calls this
        // again with the new address. [deployment] is the only section, which lets a test append
        // further keys at the end.
        folder_.write("settings.ini",
                      "[deployment]\nparallel_fetches = 1\ncontent_server_host=" + hostPort +
                          "\npublisher_key=" + TestPublisher::instance().publicKey() +
                          "\nnews_page_url=http://" + hostPort + kNewsPath +
                          (signedMetadata ? "\nrequire_signed_metadata = 1\n" : "\n"));
    }

    // config.xml and the manifest, each followed by its signature (an
    // empty one: none on the server), then every item.
    std::vector<ServerScript> signedRun(const std::string& configSignature,
                                        const std::string& manifest,
                                        const std::string& manifestSignature) const {
        // An empty body stands for a file the server does not have and is answered with 404.
        auto replyWith = [](const std::string& body) {
            return ServerScript::reply(body.empty() ? httpStatus(404, "Not Found") : httpOk(body));
        };
        // Replies are matched to connections by position, so this is the order of the requests:
        // configuration, its signature, manifest, its signature. The two standard items bring the
        // script to six replies.
        std::vector<ServerScript> scripts = {
            ServerScript::reply(httpOk(configXml("v7"))), replyWith(configSignature),
            ServerScript::reply(httpOk(manifest)), replyWith(manifestSignature)};
        // This request comes after both signatures and before the first item. A reply missing or
        // left over here would hand every later request the wrong body.
        addNoChunkIndex(scripts);
        for (const std::string& bytes : version_.served()) {
            scripts.push_back(ServerScript::reply(httpOk(bytes)));
        }
        return scripts;
    }

    static std::string configSignature(uint64_t serial, int64_t expires) {
        // Signs the v7 configuration together with its file name, the channel, the serial and the
        // expiry time, so a test can vary the last two and keep the text.
        return TestPublisher::instance().metadataSignature(
            configXml("v7"), {"config.xml", "OrbisMicroClientNew", "", serial, expires, ""});
    }
    std::string manifestSignature(uint64_t serial, int64_t expires) const {
        // Signs the manifest as version_ stands at the moment of the call. Items added afterwards
        // change the manifest text, and this signature no longer fits it.
        return TestPublisher::instance().metadataSignature(
            version_.manifest(), {"s3ver.dat", "OrbisMicroClientNew", "v7", serial, expires, ""});
    }

    // Every file of the folder but the updater's log, which tells the story,
    // and the engine's empty folder lock, which it takes before it fetches.
    std::map<std::string, std::string> folderContents() const {
        std::map<std::string, std::string> contents;
        for (const auto& entry : fs::recursive_directory_iterator(folder_.path())) {
            // Names are relative to the test folder, so two snapshots can be compared as maps: an
            // added, removed or altered file makes them differ. Folders themselves are not
            // recorded.
            const std::string name = entry.path().lexically_relative(folder_.path()).string();
            if (entry.is_regular_file() && name != kLogFileName && name != "s3ver.dat.lock") {
                contents[name] = TempDir::read(entry.path().string());
            }
        }
        return contents;
    }

    // config.xml, the manifest, then every item, each on its own connection.
    // A run that fetches an item large enough to come in chunks first asks
    // for the version's chunk index, which these channels lack. (The Windows
    // test client is that large, the Linux one is not.)
    void addNoChunkIndex(std::vector<ServerScript>& scripts) const {
        for (const std::string& bytes : version_.served()) {
            // One large item is enough for the request, and the return keeps a second one from
            // adding another reply. Without a large item the script stays as it was.
            if (bytes.size() >= kLeastChunkedItemBytes) {
                scripts.push_back(ServerScript::reply(httpStatus(404, "Not Found")));
                return;
            }
        }
    }

    std::vector<ServerScript> wholeRun() const {
        // The unsigned counterpart of signedRun(): with the two small standard items it holds four
        // replies, the configuration, the manifest and one for each item.
        std::vector<ServerScript> scripts = {ServerScript::reply(httpOk(configXml("v7"))),
                                             ServerScript::reply(httpOk(version_.manifest()))};
        addNoChunkIndex(scripts);
        for (const std::string& bytes : version_.served()) {
            scripts.push_back(ServerScript::reply(httpOk(bytes)));
        }
        return scripts;
    }

    struct Outcome {
        // The exit code, or -1 when waiting for the program gave none.
        int status;
        std::string errors;
        std::string output;
    };

    // Starts the updater through env, so that its environment can be changed without touching that
    // of the test process. The parameters follow the program's own command words unchanged.
    Outcome run(const std::vector<std::string>& parameters, bool withDisplay = false) {
        std::vector<std::string> command = {"/usr/bin/env"};
        if (withDisplay) {
            // GTK's own allocations outlive the process by design.
            command.push_back("ASAN_OPTIONS=detect_leaks=0");
        } else {
            // Removes both display variables, so a desktop session around the tests does not make
            // the updater open a window.
            command.insert(command.end(), {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"});
        }
        // Points the updater at this fixture's runtime folder. The test for a second instance
        // takes its lock under the same folder, which is how the two meet.
        command.push_back("XDG_RUNTIME_DIR=" + runtime_.path());
        const std::vector<std::string> program = programCommand(place_ + kOwnProgramName);
        command.insert(command.end(), program.begin(), program.end());
        command.insert(command.end(), parameters.begin(), parameters.end());
        ChildProcess updater(command);
        // The limit is 30 seconds; the error text is read after the wait, when a finished program
        // has written all of it.
        const auto status = updater.wait(30000);
        return {status.value_or(-1), withLinuxLineEnds(updater.errors()), updater.output()};
    }

    // What the stand-in client was started with; it runs on its own after
    // the updater has gone.
    std::string clientArguments() const {
        const std::string record = place_ + "client_args.txt";
        // Polls for up to 300 x 10 ms, 3 seconds in all. The client writes its record under a
        // temporary name and renames it, so a record that exists is complete. An empty result
        // means started without arguments, which differs from "(not started)".
        for (int i = 0; i < 300 && !fs::exists(record); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return fs::exists(record) ? TempDir::read(record) : "(not started)";
    }

    std::string log() const { return TempDir::read(place_ + kLogFileName); }

    static int countOf(const std::string& text, const std::string& piece) {
        int count = 0;
        // Moves on by one character after each match, so overlapping matches count too: "aa" is
        // found twice in "aaa".
        for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
            ++count;
        }
        return count;
    }

    void expectInstalled() const {
        EXPECT_EQ(TempDir::read(place_ + "data/readme.txt"), "read me\n");
        // Compared inside EXPECT_TRUE, so a mismatch does not print 3003 characters.
        EXPECT_TRUE(TempDir::read(place_ + "table.bin") == std::string(3000, 'x') + "end");
    }

    // Moves the updater, the client and the settings into a sub-folder of
    // the given name, where the run then takes place.
    void moveInto(const std::string& name) {
        // From here on run(), log(), clientArguments() and expectInstalled() use the sub-folder.
        // folder_.file() still names the parent, so a test that has moved must build its own paths
        // from place_.
        place_ = folder_.file(name) + "/";
        fs::create_directory(place_);
        // Renaming fails if one of the three is missing, so settings.ini has to be written before
        // the move.
        for (const char* file : {kOwnProgramName, kClientProgramName, "settings.ini"}) {
            fs::rename(folder_.file(file), place_ + file);
        }
    }

    // Waits until the script that puts a delivered updater in place, where
    // one is needed, has ended and removed itself.
    void waitForReplacementScript() const {
        // Allows up to 300 x 50 ms, 15 seconds, because the script pauses a second before each
        // attempt to delete the old program. Where no script was written, the loop ends at once.
        for (int i = 0; i < 300 && fs::exists(place_ + kUpdateScriptName); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_FALSE(fs::exists(place_ + kUpdateScriptName));
    }

    TempDir folder_;
    std::string place_ = folder_.path() + "/";
    TempDir runtime_;
    Version version_;
};

TEST_F(UpdaterRun, InstallsIntoAnEmptyFolderThenStartsTheClientWithTheParameters) {
    ScriptedServer server(wholeRun());
    useServer(server.hostPort());

    // One parameter carries a key and the other does not, so both the masking in the log and the
    // unmasked hand-over to the client can be checked below.
    const Outcome outcome = run({"ID=7,Key=abc", "pid=0"});

    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    // Plain lines appear at a new file or a new quarter, so each of these small items gives one at
    // 0% and one at 100%.
    EXPECT_EQ(outcome.errors,
              "file 1 of 2  0%\nfile 1 of 2  100%\nfile 2 of 2  0%\nfile 2 of 2  100%\n"
              "VelaUpdate: version v7 installed, 2 files fetched; VelaClient.exe started\n");
    // Fatal on a mismatch, since the checks below read connections 0 to 3. Four also means that
    // neither item led to a request for a chunk index.
    ASSERT_EQ(server.connectionCount(), 4);
    EXPECT_EQ(requestLine(server.received(0)), "GET " + kChannel + "config.xml HTTP/1.1");
    EXPECT_EQ(requestLine(server.received(1)), "GET " + kChannel + "v7/s3ver.dat HTTP/1.1");
    EXPECT_EQ(requestLine(server.received(2)), "GET " + kChannel + "v7/docs/readme.txt HTTP/1.1");
    EXPECT_EQ(requestLine(server.received(3)), "GET " + kChannel + "v7/table.bin HTTP/1.1");
    expectInstalled();
    // The client gets the key as it was given; masking applies to the log alone.
    EXPECT_EQ(clientArguments(), "ID=7,Key=abc\npid=0\n");
    EXPECT_EQ(countOf(log(), "MAIN(ERR): PARAM: ID=7,Key=*** pid=0\r\n"), 1);
    EXPECT_EQ(countOf(log(), "MAIN(ERR): New Param: ID=7,Key=*** pid=0\r\n"), 1);
    // Searches the whole log, so the key's value must not turn up in some other line either.
    EXPECT_EQ(countOf(log(), "abc"), 0);
    // Under Wine the file's access list is not kept (platform_win32_tests).
    struct stat logFile {};
    ASSERT_EQ(::stat(folder_.file(kLogFileName).c_str(), &logFile), 0);
    if (!testingWindowsBuild()) {
        // The log may be read and written by its owner and by nobody else.
        EXPECT_EQ(logFile.st_mode & 0777, 0600u);
    }
}

TEST_F(UpdaterRun, NothingToDoFetchesOnlyTheConfigurationAndTheManifest) {
    {
        // The first server lives in its own block and is gone before the second is set up.
        ScriptedServer first(wholeRun());
        useServer(first.hostPort());
        ASSERT_EQ(run({}).status, 0);
    }
    // Removes the record of the first run; otherwise clientArguments() would find it at once and
    // prove nothing about the second.
    fs::remove(folder_.file("client_args.txt"));
    // Scripts no item replies, and the count of 2 below confirms that the installed files were
    // accepted without a fetch.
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
    // Seven bytes in place of 3003, so both the size and the checksum differ from the manifest.
    folder_.write("table.bin", "damaged");
    // The third reply is index 1 of the served list, table.bin in its packed form. Three
    // connections in all mean that the undamaged readme was left alone.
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
    // Without the client from SetUp, a start can only come from the one this run delivers.
    fs::remove(folder_.file(kClientProgramName));
    // Stored as "velaclient.exe": the engine keeps file values in lower case.
    version_.add("client", "VelaClient.exe", "",
                 TestPublisher::instance().signedBytes(testClient(), kClientProgramName), "raw");
    ScriptedServer server(wholeRun());
    useServer(server.hostPort());

    EXPECT_EQ(run({"pid=0,"}).status, 0);
    EXPECT_EQ(clientArguments(), "pid=0,\n");
}

TEST_F(UpdaterRun, AnUnsignedClientIsNotStarted) {
    // Overwrites the signed client from SetUp with the same program lacking a signature.
    putClient(TempDir::read(testClient()));
    ScriptedServer server(wholeRun());
    useServer(server.hostPort());

    // The update itself succeeded, so the exit code stays 0 although the client is refused.
    EXPECT_EQ(run({"x"}).status, 0);
    expectInstalled();
    EXPECT_EQ(countOf(log(), "VelaClient.exe not started: no valid signature"), 1);
    EXPECT_FALSE(fs::exists(folder_.file("client_args.txt")));
}

// The platform hands the updater one command line, which it passes on: on
// Linux that is one argument; under Wine, Wine writes it from the arguments,
// quoting each as Windows programs expect.
TEST_F(UpdaterRun, QuotedParametersReachTheClientWhole) {
    // The Linux form is a single argument that already contains the quotes and escapes of a
    // command line; the other form leaves the quoting to Wine. Both must reach the client as the
    // same three arguments.
    const std::vector<std::string> parameters =
        testingWindowsBuild() ? std::vector<std::string>{"two words", "say\"hi\"", "x"}
                              : std::vector<std::string>{"\"two words\" \"say\\\"hi\\\"\" x"};
    ScriptedServer server(wholeRun());
    useServer(server.hostPort());

    EXPECT_EQ(run(parameters).status, 0);
    EXPECT_EQ(clientArguments(), "two words\nsay\"hi\"\nx\n");
}

TEST_F(UpdaterRun, ASecondInstanceIsRefusedUntilTheFirstHasSucceeded) {
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    // The lock is taken in the test process while XDG_RUNTIME_DIR names the folder that run() also
    // passes on, so the updater finds the instance already held.
    auto first = platform::acquireSingleInstance(kInstanceMutexName);
    ::unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(first);
    ScriptedServer server(wholeRun());
    useServer(server.hostPort());

    const Outcome refused = run({});
    // Being refused is not reported as an error: the exit code is 0 and the message alone tells.
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.errors, "ERROR: 程序不允许多开\n");
    // The refused run used none of the scripted replies, so the same server can serve the complete
    // run below.
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_FALSE(fs::exists(folder_.file(kLogFileName)));

    // Releases the instance, after which the same command has to go through.
    first.reset();
    EXPECT_EQ(run({}).status, 0);
    expectInstalled();
}

TEST_F(UpdaterRun, ADeliveredUpdaterTakesTheProgramsPlaceAfterTheRun) {
    // The test client's bytes serve as the new updater, signed for the name a replacement must
    // carry. They are told apart from the running program by content alone.
    const std::string delivered =
        TestPublisher::instance().signedBytes(testClient(), kNewProgramName);
    version_.add("updater", "VelaUpdateNew.exe", "", delivered, "raw");
    ScriptedServer server(wholeRun());
    useServer(server.hostPort());

    EXPECT_EQ(run({}).status, 0);
    // The script works on after the updater has ended, so the folder is examined only once the
    // script is gone.
    waitForReplacementScript();
    EXPECT_TRUE(TempDir::read(folder_.file(kOwnProgramName)) == delivered);
    // The replacement must also be executable, or the next start would fail.
    EXPECT_EQ(::access(folder_.file(kOwnProgramName).c_str(), X_OK), 0);
    // The delivered file was stored in lower case and must have been moved, not copied.
    EXPECT_FALSE(fs::exists(folder_.file("velaupdatenew.exe")));
}

// Every path of the run, the replacement script's included, holds the
// folder's name whole.
TEST_F(UpdaterRun, AFolderNamedInChineseWithBlanksIsUpdatedAndItsUpdaterReplaced) {
    const std::string delivered =
        TestPublisher::instance().signedBytes(testClient(), kNewProgramName);
    version_.add("updater", "VelaUpdateNew.exe", "", delivered, "raw");
    ScriptedServer server(wholeRun());
    useServer(server.hostPort());
    // Comes after useServer(), because settings.ini is one of the files that move.
    moveInto("岚烬 游戏 (测试)");

    EXPECT_EQ(run({"two words"}).status, 0);
    waitForReplacementScript();
    expectInstalled();
    EXPECT_TRUE(TempDir::read(place_ + kOwnProgramName) == delivered);
    // On Linux the argument is taken as a command line and splits at the blank, giving two
    // arguments. Under Wine it was quoted on the way and stays one.
    EXPECT_EQ(clientArguments(), testingWindowsBuild() ? "two words\n" : "two\nwords\n");
}

// Letters the system's code page lacks (Wine's default one has no Chinese)
// still name the folder of the settings, the files, the client and the
// replacement script.
TEST_F(UpdaterRun, AFolderNamedInChineseIsUpdatedAndItsUpdaterReplacedWhateverTheCodePage) {
    const std::string delivered =
        TestPublisher::instance().signedBytes(testClient(), kNewProgramName);
    version_.add("updater", "VelaUpdateNew.exe", "", delivered, "raw");
    ScriptedServer server(wholeRun());
    useServer(server.hostPort());
    moveInto("岚烬 游戏");

    // The stand-in client itself finds its folder through the code page,
    // so only the updater's word tells that the client started.
    const Outcome outcome = run({"ID=7"});
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    waitForReplacementScript();
    expectInstalled();
    EXPECT_NE(outcome.errors.find("VelaClient.exe started\n"), std::string::npos) << outcome.errors;
    EXPECT_TRUE(TempDir::read(place_ + kOwnProgramName) == delivered);
}

TEST_F(UpdaterRun, ARoleSwappedUpdaterIsNotPutInPlace) {
    // A copy of the signed client delivered as the replacement updater.
    version_.add("updater", "VelaUpdateNew.exe", "",
                 TestPublisher::instance().signedBytes(testClient(), kClientProgramName), "raw");
    // Read before the run, so that the comparison afterwards shows whether the program file was
    // touched.
    const std::string before = TempDir::read(folder_.file(kOwnProgramName));
    ScriptedServer server(wholeRun());
    useServer(server.hostPort());

    EXPECT_EQ(run({}).status, 0);
    EXPECT_TRUE(TempDir::read(folder_.file(kOwnProgramName)) == before);
    // Windows finds the file by the name asked for, in whatever case it has.
    std::string told = log();
    // The log is lowered as a whole and searched for a lower-case text, so the case of the file
    // name does not matter.
    toLowerInPlace(told);
    EXPECT_EQ(countOf(told, "velaupdatenew.exe not put in place: no valid signature"), 1);
}

TEST_F(UpdaterRun, WithSignedMetadataASignedChannelUpdatesAndItsSerialIsKept) {
    // One hour ahead in Unix seconds, well beyond the length of the test.
    const int64_t later = static_cast<int64_t>(std::time(nullptr)) + 3600;
    version_.add("client", "VelaClient.exe", "",
                 TestPublisher::instance().signedBytes(testClient(), kClientProgramName), "raw");
    // Both signatures carry serial 12, the number that must be found in the accepted-serial file
    // after the run.
    ScriptedServer server(
        signedRun(configSignature(12, later), version_.manifest(), manifestSignature(12, later)));
    useServer(server.hostPort(), true);

    const Outcome outcome = run({"pid=0,"});
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    // Each signature is requested directly after the file it belongs to, so they are connections 1
    // and 3.
    EXPECT_EQ(requestLine(server.received(1)), "GET " + kChannel + "config.xml.sig HTTP/1.1");
    EXPECT_EQ(requestLine(server.received(3)), "GET " + kChannel + "v7/s3ver.dat.sig HTTP/1.1");
    expectInstalled();
    EXPECT_EQ(TempDir::read(folder_.file(kAcceptedSerialFile)), "12\n");
    EXPECT_EQ(clientArguments(), "pid=0,\n");
}

// A run that finds its version settled parses no manifest of its own
// accord; the client it starts must still be checked against the signed one.
TEST_F(UpdaterRun, WithSignedMetadataASettledVersionStillStartsItsClient) {
    const int64_t later = static_cast<int64_t>(std::time(nullptr)) + 3600;
    version_.add("client", "VelaClient.exe", "",
                 TestPublisher::instance().signedBytes(testClient(), kClientProgramName), "raw");
    // The second run reads what the first put in place, the third finds
    // every file as the second saw it.
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE("run " + std::to_string(pass + 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // Clears the record of the pass before, so each pass has to start the client itself. In
        // the first pass there is nothing to remove, which is no error.
        fs::remove(place_ + "client_args.txt");
        // Each pass gets a full script. Later passes may leave the item replies unused, so the
        // number of connections is not checked here.
        ScriptedServer server(signedRun(configSignature(12, later), version_.manifest(),
                                        manifestSignature(12, later)));
        useServer(server.hostPort(), true);
        const Outcome outcome = run({"pid=0,"});
        EXPECT_EQ(outcome.status, 0) << outcome.errors;
        EXPECT_EQ(clientArguments(), "pid=0,\n");
    }
}

TEST_F(UpdaterRun, WithSignedMetadataEveryForgeryIsRefusedAndTheFolderStaysAsItWas) {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // The accepted serial is set to 30 for each case, so a signature with serial 30 is still
    // current and one with 29 is older.
    const std::string config = configSignature(30, now + 3600);
    const std::string manifest = manifestSignature(30, now + 3600);
    const std::string manifestPath = kChannel + "v7/s3ver.dat";
    struct Case {
        const char* name;
        std::vector<ServerScript> scripts;
        int status;
        std::string logLine;
    };
    // The exit codes tell the refusals apart: 3 for a signature that is missing or does not fit, 4
    // for a serial below the accepted one, 5 for an expired signature. In the first case the added
    // text changes no item, but the signed bytes are no longer the same. In the last one the
    // configuration passes with serial 30 and the manifest alone fails with 29.
    const Case cases[] = {
        {"tampered manifest", signedRun(config, version_.manifest() + "<!-- -->", manifest), 3,
         "Metadata " + manifestPath + " refused: no valid signature"},
        {"manifest signature stripped", signedRun(config, version_.manifest(), ""), 3,
         "Metadata " + manifestPath + " refused: no valid signature"},
        {"configuration signature stripped", signedRun("", version_.manifest(), manifest), 3,
         "Metadata " + kChannel + "config.xml refused: no valid signature"},
        {"expired", signedRun(configSignature(30, now - 1), version_.manifest(), manifest), 5,
         "Metadata " + kChannel + "config.xml refused: signature expired"},
        {"an older version replayed",
         signedRun(configSignature(29, now + 3600), version_.manifest(),
                   manifestSignature(29, now + 3600)),
         4, "Metadata " + kChannel + "config.xml refused: older than serial 30 accepted before"},
        {"an older manifest behind a current configuration",
         signedRun(config, version_.manifest(), manifestSignature(29, now + 3600)), 4,
         "Metadata " + manifestPath + " refused: older than serial 30 accepted before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Put back for each case, so that no case depends on what the one before it left. It
        // precedes the snapshot and is therefore part of the comparison.
        folder_.write(kAcceptedSerialFile, "30\n");
        // Starts the log afresh, so the count of 1 below refers to this case alone.
        fs::remove(folder_.file(kLogFileName));
        const auto before = folderContents();
        ScriptedServer server(c.scripts);
        useServer(server.hostPort(), true);
        // The snapshot was taken before useServer() rewrote the settings. The text just before the
        // run is kept here and put into the expected map, so a change made by the updater would
        // still show.
        const auto settings = TempDir::read(folder_.file("settings.ini"));

        const Outcome outcome = run({"token=1"});
        EXPECT_EQ(outcome.status, c.status) << outcome.errors;
        EXPECT_EQ(countOf(log(), "RES(ERR): " + c.logLine + "\r\n"), 1) << log();
        auto after = folderContents();
        after["settings.ini"] = TempDir::read(folder_.file("settings.ini"));
        auto expected = before;
        expected["settings.ini"] = settings;
        EXPECT_TRUE(after == expected);
        EXPECT_FALSE(fs::exists(folder_.file("client_args.txt")));
    }
}

TEST_F(UpdaterRun, WithSignedMetadataAClientOtherThanTheManifestListsIsNotStarted) {
    const int64_t later = static_cast<int64_t>(std::time(nullptr)) + 3600;
    fs::remove(folder_.file(kClientProgramName));
    // Signed by the publisher, but not the bytes the signed manifest lists.
    version_.add("client", "VelaClient.exe", "",
                 TestPublisher::instance().signedBytes(testClient(), kClientProgramName), "raw");
    std::vector<ServerScript> scripts =
        signedRun(configSignature(1, later), version_.manifest(), manifestSignature(1, later));
    // The client was added last, so its reply is the last in the script and can be exchanged
    // without moving the others.
    scripts.pop_back();
    scripts.push_back(ServerScript::reply(
        httpOk(TestPublisher::instance().signedBytes(testClient(), "velaclient.EXE"))));
    ScriptedServer server(scripts);
    useServer(server.hostPort(), true);

    // Where the engine checks what it installs, the run fails before the
    // client's turn comes; either way the client must not run.
    const Outcome outcome = run({});
    EXPECT_TRUE(outcome.status != 0 ||
                countOf(log(), "not started: not the file the signed manifest lists") == 1)
        << log();
    EXPECT_FALSE(fs::exists(folder_.file("client_args.txt")));
}

TEST_F(UpdaterRun, WithSignedMetadataAnUnsignedVersionCannotSwapTheTrustAnchor) {
    // The attack of a version that brings its own settings, key and client.
    Version forged;
    // These settings name a different key file, which the same version delivers. If they were
    // installed, later runs would check signatures against that key.
    forged.add("settings", "settings.ini", "", "[deployment]\npublisher_key = evil.pem\n", "raw");
    forged.add("key", "evil.pem", "", "-----BEGIN PUBLIC KEY-----\n", "raw");
    // Replaces the standard items entirely, so the manifest and the replies built below come from
    // this version.
    version_ = forged;
    const int64_t later = static_cast<int64_t>(std::time(nullptr)) + 3600;
    // The configuration is properly signed, so the run gets as far as the manifest, whose
    // signature is answered with 404.
    ScriptedServer server(signedRun(configSignature(1, later), version_.manifest(), ""));
    useServer(server.hostPort(), true);
    // Taken after useServer(), so the snapshot includes the settings with the publisher's real
    // key, and equality proves that they survived.
    const auto before = folderContents();

    EXPECT_EQ(run({}).status, 3);
    EXPECT_TRUE(folderContents() == before);
    EXPECT_FALSE(fs::exists(folder_.file("evil.pem")));
}

TEST_F(UpdaterRun, AConfigurationThatCannotBeFetchedIsLoggedOnceAndEndsTheRun) {
    // One reply is enough: the run has to end at the configuration.
    ScriptedServer server({ServerScript::reply(httpStatus(404, "Not Found"))});
    useServer(server.hostPort());

    const Outcome outcome = run({});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.errors.find("VelaUpdate: cannot fetch " + server.hostPort() + kChannel +
                                  "config.xml: HTTP 404; client not started\n"),
              std::string::npos)
        << outcome.errors;
    // The console message names the address and the cause, while the log has its own fixed line,
    // written once.
    EXPECT_EQ(countOf(log(), "RES(ERR): Get config file err\r\n"), 1);
}

TEST_F(UpdaterRun, TheProxySettingCarriesTheFetches) {
    ScriptedServer proxy({ServerScript::reply(httpStatus(404, "Not Found"))});
    // Names under .invalid are reserved and do not resolve, so the request can arrive only by way
    // of the proxy.
    useServer("cdn.invalid:8080");
    // Appended to the existing text, whose last line is complete, so the key falls into the
    // [deployment] section.
    folder_.write("settings.ini",
                  TempDir::read(folder_.file("settings.ini")) + "proxy=" + proxy.hostPort() + "\n");

    EXPECT_EQ(run({}).status, 1);
    // A request to a proxy carries the full URL instead of the path alone. Searching backwards
    // from position 0 tests whether the text starts with it.
    EXPECT_EQ(proxy.received(0).rfind("GET http://cdn.invalid:8080" + kChannel + "config.xml ", 0),
              0u)
        << proxy.received(0);
}

// A deployment that cannot work is named at once: nothing is fetched and
// nothing written, not even the log.
TEST_F(UpdaterRun, ABrokenDeploymentIsNamedAtOnce) {
    struct Case {
        const char* name;
        std::string settings;  // empty: no settings.ini
        std::string said;
    };
    // Has no replies to give and serves to count connections, which must stay at 0 over all cases.
    ScriptedServer server({});
    const std::string ini = folder_.file("settings.ini");
    // Messages show the path as the program sees it, so the expected text needs the Wine form in
    // the Windows build.
    const std::string shown = programsView(ini);
    // The key case names settings.ini itself, a file that exists but holds no key. In the proxy
    // case the expected text stops at the scheme, and since the output is compared whole, the user
    // name and password of the setting must not appear.
    const Case cases[] = {
        {"no settings file", "",
         "VelaUpdate: no settings file " + shown +
             " (it names content_server_host and publisher_key; see VelaUpdate.exe --help)\n"},
        {"no host", "[deployment]\nnews_page_url=http://example.invalid/\n",
         "VelaUpdate: " + shown + ": content_server_host is not set in [deployment]\n"},
        {"a key that is no key",
         "[deployment]\ncontent_server_host=" + server.hostPort() + "\npublisher_key=" + ini + "\n",
         "VelaUpdate: " + shown + ": publisher_key " + ini + ": not an Ed25519 public key\n"},
        {"a proxy that is no http proxy",
         "[deployment]\ncontent_server_host=" + server.hostPort() +
             "\nproxy=socks5://u:secret@p:1\n",
         "VelaUpdate: " + shown + ": proxy: only http:// proxies are supported, not socks5://\n"},
    };
    for (const Case& c : cases) {
        // Removed first, so the case without settings does not find the file of SetUp or of an
        // earlier case.
        fs::remove(ini);
        if (!c.settings.empty()) {
            folder_.write("settings.ini", c.settings);
        }
        // A steady clock is not moved by changes to the system time, so the measured span is real.
        const auto started = std::chrono::steady_clock::now();
        const Outcome outcome = run({});
        // Under Wine the start of the program alone takes seconds.
        const auto atOnce = std::chrono::seconds(testingWindowsBuild() ? 10 : 2);
        EXPECT_LT(std::chrono::steady_clock::now() - started, atOnce) << c.name;
        EXPECT_EQ(outcome.status, 1) << c.name;
        EXPECT_EQ(outcome.errors, c.said) << c.name;
        EXPECT_FALSE(fs::exists(folder_.file(kLogFileName))) << c.name;
    }
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(UpdaterRun, HelpDescribesTheFolderAndStartsNothing) {
    const Outcome outcome = run({"--help"});
    EXPECT_EQ(outcome.status, 0);
    // Help goes to standard output, unlike the progress and error texts, and has to begin with the
    // usage line.
    EXPECT_EQ(outcome.output.rfind("usage: VelaUpdate.exe", 0), 0u) << outcome.output;
    for (const char* piece :
         {"settings.ini", "content_server_host", "publisher_key", "7-zip/", "log/update.log"}) {
        EXPECT_NE(outcome.output.find(piece), std::string::npos) << piece;
    }
    EXPECT_FALSE(fs::exists(folder_.file(kLogFileName)));
}

TEST_F(UpdaterRun, AnEngineFailureShowsItsTextAndTheNewsPageAndEndsTheRun) {
    // The configuration succeeds and the manifest is missing, so the failure arises in the engine
    // after the version is known.
    ScriptedServer server({ServerScript::reply(httpOk(configXml("v7"))),
                           ServerScript::reply(httpStatus(404, "Not Found"))});
    useServer(server.hostPort());

    const Outcome outcome = run({});
    EXPECT_EQ(outcome.status, 1);
    // The address is the news_page_url that useServer() wrote, followed by a line end.
    EXPECT_NE(outcome.errors.find("http://" + server.hostPort() + kNewsPath + "\n"),
              std::string::npos);
    EXPECT_NE(outcome.errors.find("错误: 获取版本错误，请检查网络重试\n"), std::string::npos)
        << outcome.errors;
}

TEST_F(UpdaterRun, WholeRoadAgainstNginxWithAPublishedChannel) {
    TempDir site;
    // The leading '/' is cut off to give a path below the site folder. The version id contains a
    // '/' itself, so its files lie two folders deep.
    site.write(kChannel.substr(1) + "config.xml", configXml("2024.05/full"));
    site.write(kChannel.substr(1) + "2024.05/full/s3ver.dat", version_.manifest());
    // Items and served bytes share their index, and each file is stored under its server path, not
    // its installed one. nginx answers by path, so the order of requests plays no part here.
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
    // Checked after the skip, so a missing Xvfb skips the test while one that fails to start fails
    // it.
    ASSERT_TRUE(display.ok());
    ScriptedServer server(wholeRun());
    useServer(server.hostPort());

    // With true the display variables stay in the environment, and the results must match those of
    // a run without a window.
    const Outcome outcome = run({"ID=1"}, true);
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    expectInstalled();
    EXPECT_EQ(clientArguments(), "ID=1\n");
}

}  // namespace
