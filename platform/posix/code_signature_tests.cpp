/*
 * Exercises signing and verification end to end on real files in a temporary folder. The fixture
 * makes a new key pair for each test, signedCopy writes and signs a file, and verify checks it for
 * the role "client.bin". The tests then alter one thing at a time, such as the key, a byte, the
 * length or the role, and expect a refusal. The last ones check bare statements and that signed
 * binaries still run and load.
 */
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
    // A fatal assertion here skips the test body, so no test runs without its keys.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(platform::generateSigningKeys(privateKey, publicKey, error)) << error;
    }

    // Uses EXPECT because the fatal ASSERT macros cannot stand in a function that returns a value.
    // The path comes back even when signing failed, and the test is then already marked as failed.
    std::string signedCopy(const std::string& name, const std::string& contents,
                           const std::string& role = "client.bin") {
        std::string path = dir.write(name, contents);
        std::string error;
        EXPECT_TRUE(platform::signFile(path, role, privateKey, error)) << error;
        return path;
    }

    bool verify(const std::string& file, const std::string& key) {
        return platform::verifyCodeSignature(file, "client.bin", key);
    }

    // Has to stand before the two key paths: members are built in the order of their declaration,
    // and both initializers call dir.file.
    TempDir dir;
    std::string privateKey = dir.file("private.pem");
    std::string publicKey = dir.file("public.pem");
};

TEST_F(CodeSignature, ASignedFileVerifiesWithItsPublisherKeyOnly) {
    std::string file = signedCopy("client.bin", "program bytes");
    EXPECT_TRUE(verify(file, publicKey));

    // A second, valid key pair shows that a well-formed key is not enough; it must be the one that
    // signed.
    TempDir other;
    std::string error;
    ASSERT_TRUE(platform::generateSigningKeys(other.file("k"), other.file("k.pub"), error));
    EXPECT_FALSE(verify(file, other.file("k.pub")));
    EXPECT_FALSE(verify(file, ""));
    EXPECT_FALSE(verify(file, dir.file("missing.pem")));
    // A private key file is no public key.
    EXPECT_FALSE(verify(file, privateKey));
}

TEST_F(CodeSignature, AnyChangedByteBreaksTheSignature) {
    std::string file = signedCopy("client.bin", "program bytes");
    std::string original = TempDir::read(file);
    // "program bytes" is 13 bytes long, so 0 and 12 are the first and last bytes of the contents
    // and 13 is the first byte of the appended block. The last offset falls inside the block, near
    // its end.
    for (size_t at : {size_t{0}, size_t{12}, size_t{13}, original.size() - 40}) {
        std::string changed = original;
        // Flipping the lowest bit always gives a different byte, whatever the old one was.
        changed[at] ^= 1;
        dir.write("changed.bin", changed);
        EXPECT_FALSE(verify(dir.file("changed.bin"), publicKey)) << at;
    }
}

TEST_F(CodeSignature, UnsignedTruncatedAndEmptyFilesFail) {
    EXPECT_FALSE(verify(dir.write("plain", "program bytes"), publicKey));
    EXPECT_FALSE(verify(dir.write("empty", ""), publicKey));
    EXPECT_FALSE(verify(dir.file("missing"), publicKey));
    std::string file = signedCopy("client.bin", "program bytes");
    std::string bytes = TempDir::read(file);
    // Drops only the final byte, which belongs to the block; the contents before it are whole.
    dir.write("cut", bytes.substr(0, bytes.size() - 1));
    EXPECT_FALSE(verify(dir.file("cut"), publicKey));
}

TEST_F(CodeSignature, SigningAgainReplacesTheBlock) {
    // With no contents, the signed part has length zero and the file consists of the block alone.
    std::string file = signedCopy("empty.bin", "");
    EXPECT_TRUE(verify(file, publicKey));
    const auto onceSigned = fs::file_size(file);
    std::string error;
    ASSERT_TRUE(platform::signFile(file, "client.bin", privateKey, error));
    // An equal size shows that the second block took the place of the first. Had it been appended,
    // the file would have grown, and the old block would have become part of the signed bytes.
    EXPECT_EQ(fs::file_size(file), onceSigned);
    EXPECT_TRUE(verify(file, publicKey));
}

TEST_F(CodeSignature, SigningNeedsAPrivateKeyAndAFile) {
    std::string error;
    // The public key file exists and holds a key, so this refusal is about the kind of key. The
    // next ones cover a missing file, an empty role and a folder that does not exist.
    EXPECT_FALSE(platform::signFile(dir.write("f", "x"), "f", publicKey, error));
    EXPECT_NE(error.find("private key"), std::string::npos);
    EXPECT_FALSE(platform::signFile(dir.file("missing"), "missing", privateKey, error));
    EXPECT_FALSE(platform::signFile(dir.write("g", "x"), "", privateKey, error));
    EXPECT_FALSE(platform::generateSigningKeys("/nonexistent/k", "/nonexistent/k.pub", error));
}

TEST_F(CodeSignature, ThePrivateKeyIsReadableByItsOwnerOnly) {
    auto permissions = fs::status(privateKey).permissions();
    // The mask keeps the group and other bits and ignores the owner's, so the test does not depend
    // on which rights the owner has.
    EXPECT_EQ(permissions & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
}

// One signing and one check: the file is signed as signedAs and verified for expected, and trusted
// is the answer wanted. The name only labels a failure.
struct RoleCase {
    const char* name;
    const char* signedAs;
    const char* expected;
    bool trusted;
};

const RoleCase kRoleCases[] = {
    {"its own role", "VelaClient.exe", "VelaClient.exe", true},
    {"letter case aside", "VelaClient.exe", "velaclient.EXE", true},
    {"the client as the updater", "VelaClient.exe", "VelaUpdate.exe", false},
    {"the installer as the client", "VelaInstall.exe", "VelaClient.exe", false},
    {"one plug-in as another", "a.so", "b.so", false},
    {"a longer name", "VelaClient.exe", "VelaClient.exe.bak", false},
};

TEST_F(CodeSignature, ASignatureHoldsOnlyForTheRoleItNames) {
    for (const RoleCase& c : kRoleCases) {
        SCOPED_TRACE(c.name);
        std::string file = signedCopy("program", "program bytes", c.signedAs);
        EXPECT_EQ(platform::verifyCodeSignature(file, c.expected, publicKey), c.trusted);
        // The role comes back in the spelling it was signed with, and also in the cases where the
        // check for the expected role says no.
        EXPECT_EQ(platform::verifiedCodeRole(file, publicKey).value_or(""), c.signedAs);
    }
}

// The layout before signatures named a role: a bare Ed25519 signature over
// the bytes, and another magic.
TEST_F(CodeSignature, FilesSignedWithoutARoleAreRefused) {
    std::string bytes = "program bytes" + std::string(64, 's');
    // The explicit length 4 keeps the leading zero bytes, at which a string made from the bare
    // literal would end.
    bytes += std::string(1, '\x01') + std::string(3, '\0') + std::string("\0\0\0\x40", 4) +
             "~Vela signature appended~\n";
    EXPECT_FALSE(platform::verifiedCodeRole(dir.write("old", bytes), publicKey));
}

TEST_F(CodeSignature, SignedStatementsVerifyWithTheirKeyAndTextOnly) {
    std::string text = platform::statementText({{"kind", "test"}, {"serial", "7"}});
    std::string signedText;
    std::string error;
    ASSERT_TRUE(platform::signStatement(text, privateKey, signedText, error)) << error;
    auto statement = platform::parseSignedStatement(signedText.data(), signedText.size());
    ASSERT_TRUE(statement);
    EXPECT_EQ(statement->value("serial"), "7");
    EXPECT_TRUE(platform::verifyStatement(*statement, publicKey));
    // Overwrites one character of the signed text and leaves the signature as it was, so the two
    // no longer belong together.
    statement->signedText[statement->signedText.size() - 2] = '8';
    EXPECT_FALSE(platform::verifyStatement(*statement, publicKey));
    // The published SHA-256 example for "abc" pins the digest as well as the order and lower case
    // of the hex digits.
    EXPECT_EQ(platform::sha256Hex(reinterpret_cast<const uint8_t*>("abc"), 3),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(CodeSignature, SignedProgramsRunAndSignedLibrariesLoad) {
    // Works on copies, because signing rewrites the file it is given.
    std::string program = dir.file("true");
    fs::copy_file("/bin/true", program);
    std::string library = dir.file("plugin.so");
    fs::copy_file(VELA_PLUGIN_OK, library);
    std::string error;
    ASSERT_TRUE(platform::signFile(program, "true", privateKey, error)) << error;
    ASSERT_TRUE(platform::signFile(library, "plugin.so", privateKey, error)) << error;
    EXPECT_TRUE(platform::verifyCodeSignature(program, "true", publicKey));
    EXPECT_TRUE(platform::verifyCodeSignature(library, "plugin.so", publicKey));

    // The block sits behind the end of the ELF image. The loader goes by the headers and program
    // tables, so the extra bytes do not keep the program from starting or the library from
    // loading.
    EXPECT_EQ(platform::runAndWait({program}).exitStatus, 0);
    platform::DynamicLibrary loaded;
    ASSERT_TRUE(loaded.load(library));
    EXPECT_NE(loaded.symbol("plugin_init"), nullptr);
}

}  // namespace
