/*
 * Runs the vela program as its operators would and checks exit status, standard output and
 * standard error, often down to the exact text. VelaUpdate publishes a small version folder into a
 * temporary site, serves it through nginx and updates a second temporary folder from it.
 * VelaFailure runs a table of commands that must fail, each against a refusing, 404 or silent
 * server, and also limits the time they take. The remaining tests go through key making, signing,
 * verifying and the local version record. Each test builds its own temporary folders, so no test
 * depends on another having run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/md5.h"
#include "engine/manifest_writer.h"
#include "platform/code_signing.h"
#include "tests/support/child_process.h"
#include "tests/support/named_rows.h"
#include "tests/support/nginx_server.h"
#include "tests/support/program_under_test.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"
#include "tools/vela/tool_run.h"

namespace {

namespace fs = std::filesystem;

// A version folder on a content server, published as the publishing side
// lays it out: packed items, an archive, and a signed plug-in.
class VelaUpdate : public ::testing::Test {
  protected:
    // Builds the whole version folder before any test body runs. The keys come first because
    // signedPlugin() signs with private.pem, and the manifest comes last because it lists the
    // items that publish() returns.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(platform::generateSigningKeys(keys.file("private.pem"), keys.file("public.pem"),
                                                  error));
        // The three items cover the three values of unzip used here: empty for a file packed with
        // LZMA, "raw" for one delivered as it is, and "1" for an archive to be extracted.
        FileItem text = publish("readme", "docs/readme.txt", "read me", "");
        FileItem plugin = publish("plugin", "bin/plugin.so", signedPlugin(), "raw");
        // The install folder differs from the folder on the server: the item is fetched as
        // bin/plugin.so, yet the first test looks for it at plugins/plugin.so.
        plugin.path = "plugins";
        plugin.init = true;
        FileItem archive = publish("pack", "packs/pack.7z", archiveBytes(), "1");
        archive.igorneFile = "1";
        site.write("game/v1/s3ver.dat",
                   printManifest({text, plugin, archive}, ManifestStyle::kPublished));
        // The server object is created together with the fixture, so a failed start can only be
        // reported here; the assertion ends the test with the cause instead of a row of confusing
        // fetch errors.
        ASSERT_TRUE(nginx.ok()) << nginx.startError();
    }

    // Writes one file below game/v1 and returns the manifest item that describes it. bytes is the
    // content as the client should end up with it; the packing is done here, so callers pass it
    // unpacked.
    FileItem publish(const std::string& name, const std::string& file, const std::string& bytes,
                     const std::string& unzip) {
        FileItem item;
        item.name = name;
        item.version = 1;
        item.file = file;
        item.unzip = unzip;
        // Size and checksum describe the unpacked content, not what travels. For "read me" the
        // size is "7", although the file on the server is its LZMA form with another length.
        item.size = std::to_string(bytes.size());
        site.write("game/v1/" + file, unzip.empty() ? packLzmaAlone(bytes) : bytes);
        // md5OfFile needs a path, so the bytes go through a scratch file named md5 that each call
        // overwrites. It lies in keys, not in site, and so is not served. An archive keeps its
        // check empty.
        if (unzip != "1") {
            item.check = md5OfFile(keys.write("md5", bytes));
        }
        return item;
    }

    // Signs a copy, because signFile changes the file it is given and the built plug-in is shared
    // with other tests. The role is plugin.so, the name the file has once installed. The check is
    // an EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns a string.
    std::string signedPlugin() {
        std::string copy = keys.write("plugin.so", TempDir::read(pluginFile(VELA_PLUGIN_OK)));
        std::string error;
        EXPECT_TRUE(platform::signFile(copy, "plugin.so", keys.file("private.pem"), error))
            << error;
        return TempDir::read(copy);
    }

    std::string archiveBytes() {
        keys.write("content/data/packed.txt", "from the archive");
        ChildProcess packer(
            {"/usr/bin/7zz", "a", keys.file("pack.7z"), keys.file("content") + "/*"});
        EXPECT_EQ(packer.wait(30000), 0);
        return TempDir::read(keys.file("pack.7z"));
    }

    ToolRun update(const std::vector<std::string>& extra = {}) {
        return updateInto(root.path(), extra);
    }

    // Updates the given folder, which must already exist. The extra options go after the fixed
    // ones, and the server is named without a scheme, which means plain HTTP.
    ToolRun updateInto(const std::string& folder, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> arguments = {"update",
                                              "--root",
                                              folder,
                                              "--server",
                                              nginx.hostPort() + "/game/v1",
                                              "--key",
                                              keys.file("public.pem")};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return vela(arguments);
    }

    // Holds the key pair and all scratch files, apart from the served folder, so that the private
    // key is never part of the site.
    TempDir keys;
    TempDir site;
    TempDir root;
    // Must stay below site: members are initialised in the order of their declaration, and this
    // one needs the folder's path. Destruction runs the other way round, so the server goes before
    // the folder it serves.
    NginxServer nginx{site.path()};
};

// The second run uses the same root on purpose: it can report 0 files only if the first run left
// files and a record that the updater recognises as current.
TEST_F(VelaUpdate, InstallsAVersionAndThenFindsNothingToDo) {
    ToolRun first = update();
    EXPECT_EQ(first.status, 0) << first.errors;
    // The progress counts to 2 while the result below counts 3 files. Both are compared as they
    // stand, so a change in either way of counting shows up here.
    EXPECT_EQ(first.errors, "file 1 of 2  0%\nfile 2 of 2  0%\n");
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix; whatever follows "3 files fetched" on the line is left open.
    EXPECT_EQ(first.output.rfind(root.path() + " is up to date with " + nginx.hostPort() +
                                     "/game/v1: 3 files fetched",
                                 0),
              0u)
        << first.output;
    EXPECT_EQ(TempDir::read(root.file("readme.txt")), "read me");
    EXPECT_EQ(TempDir::read(root.file("data/packed.txt")), "from the archive");
    EXPECT_TRUE(fs::exists(root.file("plugins/plugin.so")));
    // Its content is in place, so the archive itself must be gone again.
    EXPECT_FALSE(fs::exists(root.file("pack.7z")));

    // Here the whole output is compared, and the empty error text shows that a run with nothing to
    // fetch prints no progress either.
    ToolRun second = update();
    EXPECT_EQ(second.status, 0) << second.errors;
    EXPECT_EQ(second.errors, "");
    EXPECT_EQ(second.output, root.path() + " is up to date with " + nginx.hostPort() +
                                 "/game/v1: 0 files fetched\n");

    ToolRun record = vela({"record", root.file("s3ver.dat")});
    EXPECT_EQ(record.status, 0) << record.errors;
    // The first two lines take 12 characters each and "body length: " takes 13, together 37. The
    // comparison thus stops just before the length, which depends on the XML and is not fixed
    // here.
    EXPECT_EQ(record.output.substr(0, 37), "magic: 2325\nreserved: 0\nbody length: ");
    // A writing flag of 0 means that the record was completed; an interrupted write leaves it at
    // 1, as the last test shows.
    EXPECT_NE(record.output.find("\nwriting: 0\nitems: 3\n\n<s3ver>\n"), std::string::npos);
    EXPECT_NE(record.output.find("name=\"plugin\" file=\"bin/plugin.so\" unzip=\"raw\""),
              std::string::npos);
}

// The archive's path reaches the extractor whole, blanks and Chinese
// included (on Windows in the system's code page).
TEST_F(VelaUpdate, AnArchiveUnpacksIntoAFolderNamedInChineseWithBlanks) {
    const std::string folder = root.file("岚烬 游戏 (测试)");
    // The update refuses a root that does not exist, so the folder has to be made first.
    fs::create_directories(folder);
    ToolRun run = updateInto(folder);
    EXPECT_EQ(run.status, 0) << run.errors << run.output;
    EXPECT_EQ(TempDir::read(folder + "/data/packed.txt"), "from the archive");
    EXPECT_FALSE(fs::exists(folder + "/pack.7z"));
}

TEST_F(VelaUpdate, QuietPrintsOnlyTheResult) {
    // Without -q the same update prints two progress lines on standard error, as the first test
    // expects; with it only the result on standard output may remain.
    ToolRun run = update({"-q"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_NE(run.output.find(" is up to date with "), std::string::npos);
}

// Each failure: one line naming the URL or file and the cause, the exit
// status, and no waiting where waiting cannot help.
enum class Server { kRefusing, kNotFound, kSilent };

// Holds what is known only while a test runs, since the temporary folder and the port change from
// run to run. The table is built earlier, which is why its rows carry placeholders.
struct Place {
    std::string root;    // a folder that exists
    std::string key;     // a public key
    std::string server;  // host:port
};

// In the arguments and the errors, {root}, {key} and {server} stand for the
// place's.
struct FailureRow : NamedRow {
    Server server;
    std::vector<std::string> arguments;
    // 1 when the work failed, 2 when the command was misused.
    int status;
    // The complete text on standard error, so one extra line already fails the row.
    std::string errors;
};

class VelaFailure : public ::testing::TestWithParam<FailureRow> {};

std::string filledIn(std::string text, const Place& place) {
    // The first pair is spelled out in full because it gives the list its element type; the other
    // two are converted to it.
    for (const auto& [name, value] : {std::pair{std::string("{root}"), place.root},
                                      {"{key}", place.key},
                                      {"{server}", place.server}}) {
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
            text.replace(at, name.size(), value);
        }
    }
    return text;
}

// Prepares the row's server and folder, runs the command once and compares status, error text and
// time. The key pair is made for every row, so that {key} is valid and {root}/private.pem exists
// as a key of the wrong kind.
TEST_P(VelaFailure, SaysWhyAtOnce) {
    TempDir dir;
    std::string error;
    ASSERT_TRUE(
        platform::generateSigningKeys(dir.file("private.pem"), dir.file("public.pem"), error));
    // Stays empty for kRefusing: such a row gets the address of a closed port below, and the
    // scripted server is not contacted.
    std::vector<ServerScript> scripts;
    if (GetParam().server == Server::kNotFound) {
        scripts.push_back(ServerScript::reply(httpStatus(404, "Not Found")));
    } else if (GetParam().server == Server::kSilent) {
        // Reads the request and then sends nothing, so that only the client's own timeout can end
        // the fetch.
        scripts.push_back(ServerScript().readRequest().holdOpen());
    }
    ScriptedServer server(std::move(scripts));
    const Place place{dir.path(), dir.file("public.pem"),
                      GetParam().server == Server::kRefusing
                          ? "127.0.0.1:" + std::to_string(ScriptedServer::closedPort())
                          : server.hostPort()};
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) {
        arguments.push_back(filledIn(argument, place));
    }
    // Starting the program at all can take seconds under Wine or a loaded
    // machine; only the time beyond that is waiting.
    const auto startedBare = std::chrono::steady_clock::now();
    // Run only for its duration; the result is dropped.
    vela({"--version"});
    const auto started = std::chrono::steady_clock::now();
    ToolRun run = vela(arguments);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(run.status, GetParam().status) << run.errors;
    EXPECT_EQ(run.errors, filledIn(GetParam().errors, place));
    // If the bare start took 0.3 s, the command has to finish in less than 2.3 s. The 404 rows
    // leave --attempts at its default of 5, so the growing pauses between repeated tries would
    // count against this limit.
    EXPECT_LT(took, (started - startedBare) + std::chrono::seconds(2));
}

// Most rows use the refusing server even though their message is about something else. A bad key,
// a missing root or a missing CA file must be reported instead of "connection refused", which
// proves that these checks come before the first fetch. Rows with status 2 also expect the line
// that points to the command's help. The proxy row expects only the scheme in the message, so the
// password in the URL is not printed.
INSTANTIATE_TEST_SUITE_P(
    Rows, VelaFailure,
    testing::Values(
        FailureRow{"KeyThatIsNoKey",
                   Server::kRefusing,
                   {"update", "--root", "{root}", "--server", "{server}/v1", "--key",
                    "{root}/private.pem"},
                   1,
                   "vela update: {root}/private.pem: not an Ed25519 public key\n"},
        FailureRow{
            "MissingKey",
            Server::kRefusing,
            {"update", "--root", "{root}", "--server", "{server}/v1", "--key", "{root}/none.pem"},
            1,
            "vela update: {root}/none.pem: No such file or directory\n"},
        FailureRow{"RootThatDoesNotExist",
                   Server::kRefusing,
                   {"update", "--root", "{root}/new", "--server", "{server}/v1", "--key", "{key}"},
                   1,
                   "vela update: {root}/new: no such folder (create it first)\n"},
        FailureRow{"UpdateFromARefusingServer",
                   Server::kRefusing,
                   {"update", "--root", "{root}", "--server", "{server}/v1", "--key", "{key}",
                    "--attempts", "1"},
                   1,
                   "vela update: cannot fetch http://{server}/v1/s3ver.dat: connection refused "
                   "by {server}\n"},
        FailureRow{"UpdateOfAMissingVersion",
                   Server::kNotFound,
                   {"update", "--root", "{root}", "--server", "{server}/v1", "--key", "{key}"},
                   1,
                   "vela update: cannot fetch http://{server}/v1/s3ver.dat: HTTP 404\n"},
        FailureRow{
            "FetchFromASilentServer",
            Server::kSilent,
            {"fetch", "http://{server}/a", "-o", "{root}/a", "--timeout", "50", "--attempts", "1"},
            1,
            "vela fetch: cannot fetch http://{server}/a: timed out after 50 ms waiting for "
            "the response of {server}\n"},
        FailureRow{"FetchOfAMissingFile",
                   Server::kNotFound,
                   {"fetch", "http://{server}/a", "-o", "{root}/a"},
                   1,
                   "vela fetch: cannot fetch http://{server}/a: HTTP 404\n"},
        FailureRow{"MissingRecord",
                   Server::kRefusing,
                   {"record", "{root}/s3ver.dat"},
                   1,
                   "vela record: cannot open {root}/s3ver.dat: No such file or directory\n"},
        FailureRow{"MissingServerOption",
                   Server::kRefusing,
                   {"update", "--root", "{root}"},
                   2,
                   "vela update: needs --root DIR and --server [https://]HOST[:PORT]/PATH\n"
                   "see 'vela help update'\n"},
        FailureRow{"EmptyRoot",
                   Server::kRefusing,
                   {"update", "--root=", "--server", "{server}/v1"},
                   2,
                   "vela update: needs --root DIR and --server [https://]HOST[:PORT]/PATH\n"
                   "see 'vela help update'\n"},
        FailureRow{"ParallelOutOfRange",
                   Server::kRefusing,
                   {"update", "--root", "{root}", "--server", "{server}/v1", "--parallel", "0"},
                   2,
                   "vela update: option --parallel must lie between 1 and 64\n"
                   "see 'vela help update'\n"},
        FailureRow{
            "MissingCaFile",
            Server::kRefusing,
            {"update", "--root", "{root}", "--server", "{server}/v1", "--ca-file", "{root}/ca.pem"},
            1,
            "vela update: {root}/ca.pem: no such certificate file\n"},
        FailureRow{"ProxyOfAnotherScheme",
                   Server::kRefusing,
                   {"update", "--root", "{root}", "--server", "{server}/v1", "--proxy",
                    "socks5://u:secret@p:1"},
                   2,
                   "vela update: option --proxy: only http:// proxies are supported, not "
                   "socks5://\n"
                   "see 'vela help update'\n"},
        FailureRow{"UnknownOption",
                   Server::kRefusing,
                   {"fetch", "--colour"},
                   2,
                   "vela fetch: unknown option --colour\nsee 'vela help fetch'\n"}),
    RowName());

// Takes a program and a library through keygen, sign and verify, then changes one bit of the
// library.
TEST(VelaSigning, SignsVerifiesAndRejectsChangedFiles) {
    TempDir dir;
    ASSERT_EQ(vela({"keygen", dir.file("private.pem"), dir.file("public.pem")}).status, 0);
    std::string program = dir.file("program");
    // A copy of a real program, so that it can be run after signing to show that the signature
    // leaves it working.
    fs::copy_file("/bin/true", program);
    std::string library = dir.write("plugin.so", TempDir::read(VELA_PLUGIN_OK));
    EXPECT_EQ(vela({"sign", "--key", dir.file("private.pem"), program, library}).status, 0);
    // Signs the program a second time. The new signature has to replace the first, or the
    // verification that follows would fail.
    EXPECT_EQ(vela({"sign", "--key", dir.file("private.pem"), program}).status, 0);
    EXPECT_EQ(vela({"verify", "--key", dir.file("public.pem"), program, library}).status, 0);
    ChildProcess signedProgram({program});
    EXPECT_EQ(signedProgram.wait(5000), 0);

    std::string bytes = TempDir::read(library);
    // Flips the lowest bit of one byte, so 0x40 would become 0x41. Length and file name stay the
    // same, which leaves the content as the only reason for the rejection.
    bytes[100] ^= 1;
    dir.write("plugin.so", bytes);
    // The untouched program comes first and still verifies, so the status of 1 and the single
    // error line must come from the library.
    ToolRun changed = vela({"verify", "--key", dir.file("public.pem"), program, library});
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(changed.errors, "vela verify: " + library + ": no valid signature as plugin.so by " +
                                  dir.file("public.pem") + "\n");
}

// The role is part of what is verified: the same file with the same key passes or fails depending
// on the name the check expects.
TEST(VelaSigning, ASignatureNamesTheProgramTheFileIsSignedAs) {
    TempDir dir;
    ASSERT_EQ(vela({"keygen", dir.file("private.pem"), dir.file("public.pem")}).status, 0);
    std::string program = dir.write("build-output", "program bytes");
    ToolRun signedAs =
        vela({"sign", "--key", dir.file("private.pem"), "--as", "VelaUpdateNew.exe", program});
    EXPECT_EQ(signedAs.output, program + ": signed as VelaUpdateNew.exe\n");
    auto verify = [&](const std::string& role) {
        return vela({"verify", "--key", dir.file("public.pem"), "--as", role, program}).status;
    };
    // Upper and lower case do not matter in the comparison of names, but the whole name does:
    // VelaUpdate.exe is only the beginning of the signed name and is refused.
    EXPECT_EQ(verify("velaupdatenew.exe"), 0);
    EXPECT_EQ(verify("VelaUpdate.exe"), 1);
    EXPECT_EQ(verify("VelaClient.exe"), 1);
    // The role falls back to build-output, the file's own name, which is not what it was signed
    // as.
    EXPECT_EQ(vela({"verify", "--key", dir.file("public.pem"), program}).status, 1)
        << "without --as the file's own name is expected";
}

// Builds a record by hand that is all zero except for the magic and the writing flag. The header
// fields are still printed on standard output before the command fails, so an operator sees what
// the damaged file holds.
TEST(VelaRecord, ADamagedRecordIsNamedAsSuch) {
    TempDir dir;
    std::string header(74, '\0');
    // The magic is stored with its low byte first: 0x15 and 0x09 read as 0x0915, which is 9 * 256
    // + 21 = 2325.
    header[0] = 0x15;
    header[1] = 0x09;
    // Read back as the writing flag, the "writing: 1" in the output below.
    header[8] = 1;
    ToolRun damaged = vela({"record", dir.write("s3ver.dat", header)});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.output, "magic: 2325\nreserved: 0\nbody length: 0\nwriting: 1\n");
    EXPECT_EQ(damaged.errors, "vela record: " + dir.file("s3ver.dat") +
                                  ": damaged record: the writing flag is set: a write was "
                                  "interrupted\n");
}

}  // namespace
