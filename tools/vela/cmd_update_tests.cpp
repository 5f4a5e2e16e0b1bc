#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/md5.h"
#include "engine/manifest_writer.h"
#include "platform/code_signing.h"
#include "tests/support/child_process.h"
#include "tests/support/nginx_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"
#include "tools/vela/tool_run.h"

namespace {

namespace fs = std::filesystem;

// A version folder on a content server, published as the publishing side
// lays it out: packed items, an archive, and a signed plug-in.
class VelaUpdate : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(platform::generateSigningKeys(keys.file("private.pem"), keys.file("public.pem"),
                                                  error));
        FileItem text = publish("readme", "docs/readme.txt", "read me", "");
        FileItem plugin = publish("plugin", "bin/plugin.so", signedPlugin(), "raw");
        plugin.path = "plugins";
        plugin.init = true;
        FileItem archive = publish("pack", "packs/pack.7z", archiveBytes(), "1");
        archive.igorneFile = "1";
        site.write("game/v1/s3ver.dat",
                   printManifest({text, plugin, archive}, ManifestStyle::kPublished));
        ASSERT_TRUE(nginx.ok()) << nginx.startError();
    }

    FileItem publish(const std::string& name, const std::string& file, const std::string& bytes,
                     const std::string& unzip) {
        FileItem item;
        item.name = name;
        item.version = 1;
        item.file = file;
        item.unzip = unzip;
        item.size = std::to_string(bytes.size());
        site.write("game/v1/" + file, unzip.empty() ? packLzmaAlone(bytes) : bytes);
        if (unzip != "1") {
            item.check = md5OfFile(keys.write("md5", bytes));
        }
        return item;
    }

    std::string signedPlugin() {
        std::string copy = keys.write("plugin.so", TempDir::read(VELA_PLUGIN_OK));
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
        std::vector<std::string> arguments = {"update",
                                              "--root",
                                              root.path(),
                                              "--server",
                                              nginx.hostPort() + "/game/v1",
                                              "--key",
                                              keys.file("public.pem")};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return vela(arguments);
    }

    TempDir keys;
    TempDir site;
    TempDir root;
    NginxServer nginx{site.path()};
};

TEST_F(VelaUpdate, InstallsAVersionAndThenFindsNothingToDo) {
    ToolRun first = update();
    EXPECT_EQ(first.status, 0) << first.errors;
    EXPECT_NE(first.output.find("loading picture is current\n"), std::string::npos);
    EXPECT_NE(first.output.find("item 1 of 2\n"), std::string::npos);
    EXPECT_NE(first.output.find("item 2 of 2\n"), std::string::npos);
    EXPECT_NE(first.output.find("  100% of the current file\n"), std::string::npos);
    EXPECT_EQ(first.output.substr(first.output.size() - 5), "done\n");
    EXPECT_EQ(TempDir::read(root.file("readme.txt")), "read me");
    EXPECT_EQ(TempDir::read(root.file("data/packed.txt")), "from the archive");
    EXPECT_TRUE(fs::exists(root.file("plugins/plugin.so")));
    EXPECT_FALSE(fs::exists(root.file("pack.7z")));

    ToolRun second = update();
    EXPECT_EQ(second.status, 0) << second.errors;
    EXPECT_EQ(second.output, "loading picture is current\ndone\n");

    ToolRun record = vela({"record", root.file("s3ver.dat")});
    EXPECT_EQ(record.status, 0) << record.errors;
    EXPECT_EQ(record.output.substr(0, 37), "magic: 2325\nreserved: 0\nbody length: ");
    EXPECT_NE(record.output.find("\nwriting: 0\nitems: 3\n\n<s3ver>\n"), std::string::npos);
    EXPECT_NE(record.output.find("name=\"plugin\" file=\"bin/plugin.so\" unzip=\"raw\""),
              std::string::npos);
}

TEST_F(VelaUpdate, FailuresEndWithTheirTextOnStandardError) {
    ToolRun wrongKey = update({"--key", keys.file("private.pem")});
    EXPECT_EQ(wrongKey.status, 1);
    EXPECT_NE(wrongKey.errors.find("vela update: failed (stage 0): 加载错误"), std::string::npos);

    ToolRun noManifest = vela({"update", "--root", root.path(), "--server",
                               nginx.hostPort() + "/game/v9", "--key", keys.file("public.pem")});
    EXPECT_EQ(noManifest.status, 1);
    EXPECT_EQ(noManifest.errors, "vela update: failed (stage 1): 获取版本错误，请检查网络重试\n");

    ToolRun usage = vela({"update", "--root", root.path()});
    EXPECT_NE(usage.status, 0);
    for (const std::vector<std::string>& noRoot :
         {std::vector<std::string>{"update", "--root", "", "--server",
                                   nginx.hostPort() + "/game/v1"},
          std::vector<std::string>{"update", "--root=", "--server", nginx.hostPort() + "/game/v1"},
          std::vector<std::string>{"update", "--server", nginx.hostPort() + "/game/v1"}}) {
        ToolRun refused = vela(noRoot);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.errors, "vela update: needs --root DIR and --server HOST[:PORT]/PATH\n");
    }
}

TEST(VelaSigning, SignsVerifiesAndRejectsChangedFiles) {
    TempDir dir;
    ASSERT_EQ(vela({"keygen", dir.file("private.pem"), dir.file("public.pem")}).status, 0);
    std::string program = dir.file("program");
    fs::copy_file("/bin/true", program);
    std::string library = dir.write("plugin.so", TempDir::read(VELA_PLUGIN_OK));
    EXPECT_EQ(vela({"sign", "--key", dir.file("private.pem"), program, library}).status, 0);
    EXPECT_EQ(vela({"sign", "--key", dir.file("private.pem"), program}).status, 0);
    EXPECT_EQ(vela({"verify", "--key", dir.file("public.pem"), program, library}).status, 0);
    ChildProcess signedProgram({program});
    EXPECT_EQ(signedProgram.wait(5000), 0);

    std::string bytes = TempDir::read(library);
    bytes[100] ^= 1;
    dir.write("plugin.so", bytes);
    ToolRun changed = vela({"verify", "--key", dir.file("public.pem"), program, library});
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(changed.errors, "vela verify: " + library + ": no valid signature as plugin.so by " +
                                  dir.file("public.pem") + "\n");
}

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
    EXPECT_EQ(verify("velaupdatenew.exe"), 0);
    EXPECT_EQ(verify("VelaUpdate.exe"), 1);
    EXPECT_EQ(verify("VelaClient.exe"), 1);
    EXPECT_EQ(vela({"verify", "--key", dir.file("public.pem"), program}).status, 1)
        << "without --as the file's own name is expected";
}

TEST(VelaRecord, ADamagedRecordIsNamedAsSuch) {
    TempDir dir;
    std::string header(74, '\0');
    header[0] = 0x15;
    header[1] = 0x09;
    header[8] = 1;
    ToolRun damaged = vela({"record", dir.write("s3ver.dat", header)});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.output, "magic: 2325\nreserved: 0\nbody length: 0\nwriting: 1\n");
    EXPECT_EQ(damaged.errors, "vela record: " + dir.file("s3ver.dat") +
                                  ": damaged record: the writing flag is set: a write was "
                                  "interrupted\n");
}

}  // namespace
