#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/code_signature.h"
#include "platform/code_signing.h"
#include "platform/dynamic_library.h"
#include "platform/posix/embedded_signature.h"
#include "platform/process.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class CodeSignature : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(platform::generateSigningKeys(privateKey, publicKey, error)) << error;
    }

    std::string signedCopy(const std::string& name, const std::string& contents) {
        std::string path = dir.write(name, contents);
        std::string error;
        EXPECT_TRUE(platform::signFile(path, privateKey, error)) << error;
        return path;
    }

    TempDir dir;
    std::string privateKey = dir.file("private.pem");
    std::string publicKey = dir.file("public.pem");
};

TEST_F(CodeSignature, ASignedFileVerifiesWithItsPublisherKeyOnly) {
    std::string file = signedCopy("client.bin", "program bytes");
    EXPECT_TRUE(platform::verifyCodeSignature(file, publicKey));

    TempDir other;
    std::string error;
    ASSERT_TRUE(platform::generateSigningKeys(other.file("k"), other.file("k.pub"), error));
    EXPECT_FALSE(platform::verifyCodeSignature(file, other.file("k.pub")));
    EXPECT_FALSE(platform::verifyCodeSignature(file, ""));
    EXPECT_FALSE(platform::verifyCodeSignature(file, dir.file("missing.pem")));
    // A private key file is no public key.
    EXPECT_FALSE(platform::verifyCodeSignature(file, privateKey));
}

TEST_F(CodeSignature, AnyChangedByteBreaksTheSignature) {
    std::string file = signedCopy("client.bin", "program bytes");
    std::string original = TempDir::read(file);
    for (size_t at : {size_t{0}, size_t{12}, size_t{13}, original.size() - 40}) {
        std::string changed = original;
        changed[at] ^= 1;
        dir.write("changed.bin", changed);
        EXPECT_FALSE(platform::verifyCodeSignature(dir.file("changed.bin"), publicKey)) << at;
    }
}

TEST_F(CodeSignature, UnsignedTruncatedAndEmptyFilesFail) {
    EXPECT_FALSE(platform::verifyCodeSignature(dir.write("plain", "program bytes"), publicKey));
    EXPECT_FALSE(platform::verifyCodeSignature(dir.write("empty", ""), publicKey));
    EXPECT_FALSE(platform::verifyCodeSignature(dir.file("missing"), publicKey));
    std::string file = signedCopy("client.bin", "program bytes");
    std::string bytes = TempDir::read(file);
    dir.write("cut", bytes.substr(0, bytes.size() - 1));
    EXPECT_FALSE(platform::verifyCodeSignature(dir.file("cut"), publicKey));
}

TEST_F(CodeSignature, SigningAgainReplacesTheBlock) {
    std::string file = signedCopy("empty.bin", "");
    EXPECT_TRUE(platform::verifyCodeSignature(file, publicKey));
    std::string error;
    ASSERT_TRUE(platform::signFile(file, privateKey, error));
    EXPECT_EQ(fs::file_size(file), platform::embedded_signature::kEd25519Length +
                                       platform::embedded_signature::kTrailerLength);
    EXPECT_TRUE(platform::verifyCodeSignature(file, publicKey));
}

TEST_F(CodeSignature, SigningNeedsAPrivateKeyAndAFile) {
    std::string error;
    EXPECT_FALSE(platform::signFile(dir.write("f", "x"), publicKey, error));
    EXPECT_NE(error.find("private key"), std::string::npos);
    EXPECT_FALSE(platform::signFile(dir.file("missing"), privateKey, error));
    EXPECT_FALSE(platform::generateSigningKeys("/nonexistent/k", "/nonexistent/k.pub", error));
}

TEST_F(CodeSignature, ThePrivateKeyIsReadableByItsOwnerOnly) {
    auto permissions = fs::status(privateKey).permissions();
    EXPECT_EQ(permissions & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

TEST_F(CodeSignature, SignedProgramsRunAndSignedLibrariesLoad) {
    std::string program = dir.file("true");
    fs::copy_file("/bin/true", program);
    std::string library = dir.file("plugin.so");
    fs::copy_file(VELA_PLUGIN_OK, library);
    std::string error;
    ASSERT_TRUE(platform::signFile(program, privateKey, error)) << error;
    ASSERT_TRUE(platform::signFile(library, privateKey, error)) << error;
    EXPECT_TRUE(platform::verifyCodeSignature(program, publicKey));
    EXPECT_TRUE(platform::verifyCodeSignature(library, publicKey));

    EXPECT_EQ(platform::runAndWait({program}).exitStatus, 0);
    platform::DynamicLibrary loaded;
    ASSERT_TRUE(loaded.load(library));
    EXPECT_NE(loaded.symbol("plugin_init"), nullptr);
}

}  // namespace
