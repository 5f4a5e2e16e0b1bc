#include "engine/engine_test_support.h"

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "engine/archive_extraction.h"
#include "platform/code_signature.h"
#include "platform/code_signing.h"
#include "platform/process.h"

const TestPublisher& TestPublisher::instance() {
    static const TestPublisher publisher;
    return publisher;
}

TestPublisher::TestPublisher() {
    std::string error;
    EXPECT_TRUE(platform::generateSigningKeys(privateKey(), publicKey(), error)) << error;
}

std::string TestPublisher::signedBytes(const std::string& path, const std::string& role) const {
    std::string copy = keys_.write("signing", TempDir::read(path));
    std::string error;
    EXPECT_TRUE(platform::signFile(copy, role, privateKey(), error)) << error;
    return TempDir::read(copy);
}

std::string TestPublisher::metadataSignature(const std::string& bytes,
                                             ChannelStatement statement) const {
    statement.sha256 =
        platform::sha256Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::string signedText;
    std::string error;
    EXPECT_TRUE(
        platform::signStatement(channelStatementText(statement), privateKey(), signedText, error))
        << error;
    return signedText;
}

void makeArchive(const std::string& sourceFolder, const std::string& archivePath) {
    auto outcome =
        platform::runAndWait({defaultExtractorPath(), "a", archivePath, sourceFolder + "/*"});
    EXPECT_EQ(outcome.exitStatus, 0) << archivePath;
}

std::string hostileArchive(HostileEntry kind, const std::string& linkTarget) {
    TempDir work;
    const std::string file = work.write("source/evil.txt", "evil");
    const std::string archive = work.file("hostile.7z");
    std::vector<std::string> arguments;
    switch (kind) {
        case HostileEntry::kParentFolder:
        case HostileEntry::kAbsolutePath:
            // -spf keeps the absolute path; a renamed entry can hold any path.
            arguments = {defaultExtractorPath(), "a", "-spf", archive, file};
            break;
        case HostileEntry::kLink:
            std::filesystem::create_symlink(linkTarget, work.file("source/link"));
            arguments = {defaultExtractorPath(), "a", "-snl", archive, work.file("source/link")};
            break;
    }
    EXPECT_EQ(platform::runAndWait(arguments).exitStatus, 0);
    if (kind == HostileEntry::kParentFolder) {
        auto renamed =
            platform::runAndWait({defaultExtractorPath(), "rn", archive, file, "../evil.txt"});
        EXPECT_EQ(renamed.exitStatus, 0);
    }
    return TempDir::read(archive);
}
