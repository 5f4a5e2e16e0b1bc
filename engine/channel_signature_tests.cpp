/*
 * Checks the judgement of signed metadata, the statement text and the stored serial. Most tests
 * start from manifestFacts, a statement that is valid at kNow, and change one thing about it, so
 * that each refusal has a single cause. TestPublisher supplies the signatures and the matching
 * key, and TempDir stands for the local folder.
 */
#include "engine/channel_signature.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/engine_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

// A fixed clock keeps the expiry cases independent of the day the tests run.
constexpr int64_t kNow = 1800000000;
const std::string kManifest = "<s3ver>\n</s3ver>\n";
const std::string kPath = "/vela/channels/Orbis/v7/s3ver.dat";

ChannelStatement manifestFacts() {
    // Serial 20, expiring a minute after kNow. The digest stays empty here; the accepted cases can
    // pass only because metadataSignature supplies the one for kManifest.
    return {"s3ver.dat", "Orbis", "v7", 20, kNow + 60, ""};
}

struct CheckCase {
    const char* name;
    std::string body;
    std::string signature;
    std::string path;
    uint64_t acceptedSerial;
    MetadataCheck expected;
};

std::string signedWith(ChannelStatement facts) {
    return TestPublisher::instance().metadataSignature(kManifest, facts);
}

std::vector<CheckCase> checkCases() {
    const std::string valid = signedWith(manifestFacts());
    ChannelStatement older = manifestFacts();
    older.serial = 19;
    ChannelStatement expired = manifestFacts();
    // Set to kNow exactly, to pin the boundary: a statement is no longer valid in its expiry
    // second.
    expired.expires = kNow;
    ChannelStatement otherChannel = manifestFacts();
    otherChannel.channel = "Other";
    ChannelStatement otherVersion = manifestFacts();
    otherVersion.version = "v6";
    ChannelStatement launcherManifest = manifestFacts();
    launcherManifest.file = "fullclientver.dat";
    std::string flipped = valid;
    // "serial: " is eight characters long, so offset 9 is the second digit and 20 becomes 29. The
    // statement stays readable and its serial would pass, so only the signature can give the
    // change away.
    flipped[flipped.find("serial: 20") + 9] = '9';
    return {
        {"signed", kManifest, valid, kPath, 0, MetadataCheck::kAccepted},
        {"the serial accepted before", kManifest, valid, kPath, 20, MetadataCheck::kAccepted},
        {"no signature", kManifest, "", kPath, 0, MetadataCheck::kUnsigned},
        {"garbage", kManifest, "<html>404</html>", kPath, 0, MetadataCheck::kUnsigned},
        {"a changed body", kManifest + " ", valid, kPath, 0, MetadataCheck::kUnsigned},
        {"a changed statement", kManifest, flipped, kPath, 0, MetadataCheck::kUnsigned},
        {"another channel", kManifest, signedWith(otherChannel), kPath, 0,
         MetadataCheck::kUnsigned},
        {"another version folder", kManifest, signedWith(otherVersion), kPath, 0,
         MetadataCheck::kUnsigned},
        {"another manifest", kManifest, signedWith(launcherManifest), kPath, 0,
         MetadataCheck::kUnsigned},
        {"served from a deeper folder", kManifest, valid, "/x" + kPath, 0,
         MetadataCheck::kAccepted},
        {"a name that only ends alike", kManifest, valid, "/vela/channels/XOrbis/v7/s3ver.dat", 0,
         MetadataCheck::kUnsigned},
        {"older than accepted", kManifest, signedWith(older), kPath, 20, MetadataCheck::kReplayed},
        {"expired", kManifest, signedWith(expired), kPath, 0, MetadataCheck::kExpired},
    };
}

TEST(ChannelSignature, AcceptsOnlyTheSignedFileAtItsPlaceFreshAndNotOlder) {
    for (const CheckCase& c : checkCases()) {
        SCOPED_TRACE(c.name);
        uint64_t serial = 0;
        MetadataExpectation expected{c.path, TestPublisher::instance().publicKey(),
                                     c.acceptedSerial, kNow};
        EXPECT_EQ(
            checkChannelSignature(c.body.data(), c.body.size(), c.signature, expected, serial),
            c.expected);
        // Every accepted row carries serial 20; a refused one must leave the output at its start
        // value.
        EXPECT_EQ(serial, c.expected == MetadataCheck::kAccepted ? 20u : 0u);
    }
}

TEST(ChannelSignature, AnotherPublishersKeyIsRefused) {
    TempDir dir;
    uint64_t serial = 0;
    // Body, path and statement are those of an accepted row above, so the refusal comes from the
    // key alone.
    MetadataExpectation expected{kPath, dir.write("other.pem", "not a key"), 0, kNow};
    EXPECT_EQ(checkChannelSignature(kManifest.data(), kManifest.size(), signedWith(manifestFacts()),
                                    expected, serial),
              MetadataCheck::kUnsigned);
}

TEST(ChannelSignature, TheStatementReadsBackItsFacts) {
    ChannelStatement facts = manifestFacts();
    // readChannelStatement wants exactly 64 characters, so any filler of that length will do.
    facts.sha256 = std::string(64, 'c');
    const std::string text = channelStatementText(facts);
    // The text is compared byte for byte because it is what gets signed: a changed field order or
    // line end would no longer fit signatures already published.
    EXPECT_EQ(text,
              "vela-signed-statement 1\nkind: channel-metadata\nfile: s3ver.dat\n"
              "channel: Orbis\nversion: v7\nserial: 20\nexpires: 1800000060\nsha256: " +
                  std::string(64, 'c') + "\n");
    // The signature is a filler too, which is enough because this test parses and reads the
    // statement without verifying it.
    const std::string stored = platform::signedStatementText(text, std::string(64, 'x'));
    auto statement = platform::parseSignedStatement(stored.data(), stored.size());
    ASSERT_TRUE(statement);
    auto read = readChannelStatement(*statement);
    ASSERT_TRUE(read);
    EXPECT_EQ(statementPlace(*read), "Orbis/v7/s3ver.dat");
    EXPECT_EQ(read->serial, 20u);
    EXPECT_EQ(read->expires, kNow + 60);
}

TEST(ChannelSignature, TheAcceptedSerialIsKeptInTheFolder) {
    TempDir dir;
    // The serial file's name is appended as it is, hence the closing slash.
    const std::string root = dir.path() + "/";
    EXPECT_EQ(readAcceptedSerial(root), 0u);
    ASSERT_TRUE(storeAcceptedSerial(root, 1765800000));
    EXPECT_EQ(readAcceptedSerial(root), 1765800000u);
    EXPECT_EQ(TempDir::read(dir.file(kAcceptedSerialFile)), "1765800000\n");
    // The second store has to replace an existing file, which a plain rename does not do on
    // Windows.
    ASSERT_TRUE(storeAcceptedSerial(root, 1765800001));
    EXPECT_EQ(readAcceptedSerial(root), 1765800001u);
    // The temporary file must have been moved, not copied and left behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file(kAcceptedSerialFile) + ".new"));
    // A sign is not a digit, so the content is malformed and reads as 0, the same as no file.
    dir.write(kAcceptedSerialFile, "-5\n");
    EXPECT_EQ(readAcceptedSerial(root), 0u);
}

}  // namespace
