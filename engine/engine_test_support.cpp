#include "engine/engine_test_support.h"

#include <cstdint>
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

namespace {

uint32_t crc32Of(const std::string& bytes, size_t offset, size_t size) {
    uint32_t crc = 0xffffffff;
    for (size_t i = offset; i < offset + size; ++i) {
        crc ^= static_cast<uint8_t>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
        }
    }
    return ~crc;
}

uint64_t littleEndian(const std::string& bytes, size_t offset, int size) {
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<uint8_t>(bytes[offset + i]);
    }
    return value;
}

void putLittleEndian(std::string& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<char>(value >> (8 * i));
    }
}

// Gives the one entry of an archive made with uncompressed headers (-mhc=off)
// these attributes, as if the extractor had stored them: the attribute
// record ("\x15", its size 6, all defined, no external stream, the value)
// gets the value and both header checksums are made again.
std::string withAttributes(std::string archive, uint32_t attributes) {
    constexpr size_t kStartHeaderEnd = 32;
    const size_t header = kStartHeaderEnd + littleEndian(archive, 12, 8);
    const size_t headerSize = littleEndian(archive, 20, 8);
    const size_t record = archive.find(std::string("\x15\x06\x01\x00", 4), header);
    EXPECT_NE(record, std::string::npos);
    if (record == std::string::npos) {
        return archive;
    }
    putLittleEndian(archive, record + 4, attributes);
    putLittleEndian(archive, 28, crc32Of(archive, header, headerSize));
    putLittleEndian(archive, 8, crc32Of(archive, 12, 20));
    return archive;
}

// Windows attribute bits, and the mark of a POSIX mode in the upper half.
constexpr uint32_t kArchiveBit = 0x20;
constexpr uint32_t kReparsePointBit = 0x400;
constexpr uint32_t kPosixModeFollows = 0x8000;
constexpr uint32_t kPosixLinkMode = 0120777;

}  // namespace

std::string hostileArchive(HostileEntry kind, const std::string& linkTarget) {
    TempDir work;
    const std::string archive = work.file("hostile.7z");
    std::string newName;
    switch (kind) {
        case HostileEntry::kParentFolder:
            newName = "../evil.txt";
            break;
        case HostileEntry::kParentFolderBackslash:
            newName = "..\\evil.txt";
            break;
        case HostileEntry::kDriveLetter:
            newName = "C:\\evil.txt";
            break;
        case HostileEntry::kAbsolutePath: {
            // -spf keeps the whole path of the file.
            const std::string file = work.write("source/evil.txt", "evil");
            EXPECT_EQ(platform::runAndWait({defaultExtractorPath(), "a", "-spf", archive, file})
                          .exitStatus,
                      0);
            return TempDir::read(archive);
        }
        case HostileEntry::kLink:
        case HostileEntry::kWindowsLink: {
            // A link's entry holds its target; only its attributes tell it
            // from a file, so a file's entry gets them.
            const std::string file = work.write("source/link", linkTarget);
            EXPECT_EQ(platform::runAndWait({defaultExtractorPath(), "a", "-mhc=off", archive, file})
                          .exitStatus,
                      0);
            const uint32_t attributes = kind == HostileEntry::kLink
                                            ? kArchiveBit | kPosixModeFollows | kPosixLinkMode << 16
                                            : kArchiveBit | kReparsePointBit;
            return withAttributes(TempDir::read(archive), attributes);
        }
    }
    return archiveWithEntry(newName);
}

// The entry is renamed inside the archive, so its name need not be one the
// file system here could hold.
std::string archiveWithEntry(const std::string& entryName) {
    TempDir work;
    const std::string archive = work.file("named.7z");
    const std::string file = work.write("source/evil.txt", "evil");
    EXPECT_EQ(platform::runAndWait({defaultExtractorPath(), "a", archive, file}).exitStatus, 0);
    EXPECT_EQ(platform::runAndWait({defaultExtractorPath(), "rn", archive, "evil.txt", entryName})
                  .exitStatus,
              0);
    return TempDir::read(archive);
}
