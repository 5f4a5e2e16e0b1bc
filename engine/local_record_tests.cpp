/*
 * Writes records into a temporary folder and reads them back, then feeds the reader records put
 * together by hand. The helpers build the header and the scrambled body apart from the writer, so
 * the byte layout is checked from outside it. Damaged records go through inspectLocalRecord, which
 * tells the states apart, and through readLocalRecord, which gives no items for a bad one. The
 * last tests check what a write does to the folder when it meets a link, a missing folder or a
 * size limit.
 */
#include "engine/local_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/encrypt_client.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace {

// The file is derived from the name, so "a" gives "data/a.bin"; name, version and file are what a
// manifest item needs to be read at all.
FileItem itemNamed(const std::string& name, int32_t version = 1) {
    FileItem item;
    item.name = name;
    item.version = version;
    item.file = "data/" + name + ".bin";
    return item;
}

// The magic fills bytes 0 and 1, the body length bytes 4 to 7 and the writing mark bytes 8 and 9,
// in the machine's own byte order. The rest stays zero, and the comparison with a written record's
// header relies on that.
std::string header(uint16_t magic, uint32_t bodyLength, uint16_t writing) {
    std::string bytes(kRecordHeaderLength, '\0');
    std::memcpy(bytes.data(), &magic, 2);
    std::memcpy(bytes.data() + 4, &bodyLength, 4);
    std::memcpy(bytes.data() + 8, &writing, 2);
    return bytes;
}

// The same call works both ways: it makes a body from plain text here, and
// TheHeaderIsPlainAndTheBodyScrambled uses it to turn a written body back into text.
std::string scrambled(std::string text) {
    CEncryptClient cipher;
    cipher.scramble(CEncryptClient::kSend, text.data(), text.size(), CEncryptClient::kRewind);
    return text;
}

// Holds exactly one complete item, so a sound record reads as one item and a refused one as none.
const std::string kBody = scrambled(
    "<s3ver><programe><file ver=\"4\" name=\"a\" file=\"a\"/>"
    "</programe></s3ver>");

TEST(LocalRecord, WhatIsWrittenReadsBack) {
    TempDir dir;
    // A negative version shows that the sign survives the round trip.
    FileItem full = itemNamed("pack", -3);
    full.unzip = "1";
    full.igorneFile = "yes";
    full.path = "res";
    full.size = "1234";
    full.init = true;
    full.check = "d41d8cd98f00b204e9800998ecf8427e";
    full.verdata = "skins";
    std::string path = dir.file("s3ver.dat");
    ASSERT_EQ(writeLocalRecord(path, {itemNamed("a"), full}), RecordWrite::kWritten);

    auto items = readLocalRecord(path);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "a");
    EXPECT_EQ(items[0].file, "data/a.bin");
    const FileItem& back = items[1];
    EXPECT_EQ(back.version, -3);
    EXPECT_EQ(back.unzip, "1");
    EXPECT_EQ(back.igorneFile, "yes");
    EXPECT_EQ(back.path, "res");
    EXPECT_EQ(back.size, "1234");
    // A record keeps what identifies an installed file, not how to check it.
    EXPECT_FALSE(back.init);
    EXPECT_EQ(back.check, "");
    EXPECT_EQ(back.verdata, "");
}

TEST(LocalRecord, TheHeaderIsPlainAndTheBodyScrambled) {
    TempDir dir;
    std::string path = dir.file("s3ver.dat");
    ASSERT_EQ(writeLocalRecord(path, {itemNamed("a")}), RecordWrite::kWritten);
    std::string bytes = TempDir::read(path);
    ASSERT_GT(bytes.size(), kRecordHeaderLength);
    std::string body = bytes.substr(kRecordHeaderLength);
    // A finished write leaves the writing mark at 0; a mark of 1 reads as kBeingWritten.
    EXPECT_EQ(bytes.substr(0, kRecordHeaderLength),
              header(kRecordMagic, static_cast<uint32_t>(body.size()), 0));
    EXPECT_EQ(body.find("s3ver"), std::string::npos);
    std::string text = scrambled(body);
    EXPECT_EQ(text.substr(0, 7), "<s3ver>");
    // One line end closes the root's line, one is the document's own and one is added for the
    // record.
    EXPECT_EQ(text.substr(text.size() - 3), "\n\n\n");

    RecordContents contents = inspectLocalRecord(path);
    EXPECT_EQ(contents.state, RecordState::kValid);
    EXPECT_EQ(contents.body, text);
}

struct DamagedCase {
    const char* name;
    std::string bytes;
    RecordState state;
};

TEST(LocalRecord, ADamagedRecordCountsAsAbsent) {
    const uint32_t length = static_cast<uint32_t>(kBody.size());
    // Each row spoils one thing and keeps the rest sound, so the state names that fault alone. The
    // body that is too long has only its length field raised, which shows that the limit is
    // checked before the bytes present are counted. The plain body is well-formed XML as it stands
    // and fails only because reading unscrambles it.
    const DamagedCase cases[] = {
        {"sound", header(kRecordMagic, length, 0) + kBody, RecordState::kValid},
        {"bytes past the body are ignored", header(kRecordMagic, length, 0) + kBody + "tail",
         RecordState::kValid},
        {"short header", header(kRecordMagic, length, 0).substr(0, 73), RecordState::kShortHeader},
        {"wrong magic", header(2326, length, 0) + kBody, RecordState::kWrongMagic},
        {"interrupted write", header(kRecordMagic, length, 1) + kBody, RecordState::kBeingWritten},
        {"body too long", header(kRecordMagic, kMaxRecordBodyLength + 1, 0) + kBody,
         RecordState::kBodyTooLong},
        {"truncated body", header(kRecordMagic, length, 0) + kBody.substr(0, length - 1),
         RecordState::kShortBody},
        {"not XML", header(kRecordMagic, 5, 0) + scrambled("<a><b"), RecordState::kNotWellFormed},
        {"plain body", header(kRecordMagic, 5, 0) + "<a/> ", RecordState::kNotWellFormed},
    };
    TempDir dir;
    for (const DamagedCase& c : cases) {
        std::string path = dir.write("record", c.bytes);
        RecordContents contents = inspectLocalRecord(path);
        EXPECT_EQ(contents.state, c.state) << c.name;
        EXPECT_EQ(readLocalRecord(path).size(), c.state == RecordState::kValid ? 1u : 0u) << c.name;
    }
    EXPECT_EQ(inspectLocalRecord(dir.file("missing")).state, RecordState::kMissing);
}

// Each name has at least 23 characters and appears in both name and file, so the body exceeds
// 20000 * 46 = 920000 bytes. It must still fit kMaxRecordBodyLength, or the record would be
// refused when read.
TEST(LocalRecord, AVersionOfTwentyThousandItemsIsRecorded) {
    TempDir dir;
    std::string path = dir.file("s3ver.dat");
    std::vector<FileItem> items;
    for (int i = 0; i < 20000; ++i) {
        items.push_back(itemNamed("item-with-a-long-name-" + std::to_string(i)));
    }
    ASSERT_EQ(writeLocalRecord(path, items), RecordWrite::kWritten);
    std::vector<FileItem> read = readLocalRecord(path);
    ASSERT_EQ(read.size(), items.size());
    EXPECT_EQ(read.back().name, items.back().name);
}

TEST(LocalRecord, ALinkAtTheRecordsPlaceIsReplacedAndItsTargetIsLeftAlone) {
    TempDir dir;
    TempDir outside;
    const std::string target = outside.write("passwd", "system file");
    std::filesystem::create_symlink(target, dir.file("s3ver.dat"));
    ASSERT_EQ(writeLocalRecord(dir.file("s3ver.dat"), {itemNamed("a")}), RecordWrite::kWritten);
    EXPECT_EQ(TempDir::read(target), "system file");
    // The link itself must give way to a regular file; writing through it would have changed the
    // target.
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("s3ver.dat")));
    EXPECT_EQ(readLocalRecord(dir.file("s3ver.dat")).size(), 1u);
}

// The writer does not create the folder the record belongs in.
TEST(LocalRecord, AFolderThatCannotHoldTheRecordFailsToOpen) {
    TempDir dir;
    EXPECT_EQ(writeLocalRecord(dir.file("missing/s3ver.dat"), {itemNamed("a")}),
              RecordWrite::kCannotOpen);
}

TEST(LocalRecord, AFullDiskLeavesTheOldRecordWhole) {
    TempDir dir;
    std::string path = dir.file("s3ver.dat");
    ASSERT_EQ(writeLocalRecord(path, {itemNamed("old")}), RecordWrite::kWritten);
    const std::string old = TempDir::read(path);
    std::vector<FileItem> items;
    for (int i = 0; i < 100; ++i) {
        items.push_back(itemNamed(std::to_string(i)));
    }
    {
        // The limit leaves 100 bytes for the body, far less than 100 items take, so the write runs
        // out of room partway. The block keeps the limit to this one write.
        FileSizeLimit diskFull(kRecordHeaderLength + 100);
        EXPECT_EQ(writeLocalRecord(path, items), RecordWrite::kNotWritten);
    }
    EXPECT_EQ(TempDir::read(path), old);
    // The old record is the folder's one entry, so the failed write left no partial file beside
    // it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

}  // namespace
