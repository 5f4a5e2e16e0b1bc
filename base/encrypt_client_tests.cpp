/*
 * Pins the scrambler's key stream and the rules for its positions. Most checks scramble a buffer
 * of zero bytes, which leaves the key stream itself, and then reason about the two tables from its
 * bytes, since the tables are private. Reads through keyStream rewind by default, so repeated
 * calls see the same stretch; the tests that need a moving position pass kAdvance.
 */
#include "base/encrypt_client.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/md5.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr size_t kPeriod = 65536;

std::string keyStream(CEncryptClient& client, size_t length,
                      CEncryptClient::Direction direction = CEncryptClient::kSend,
                      CEncryptClient::Commit commit = CEncryptClient::kRewind) {
    // Zero XORed with a key byte is that key byte, so the scrambled zeros are the key stream.
    std::string bytes(length, '\0');
    client.scramble(direction, bytes.data(), bytes.size(), commit);
    return bytes;
}

// char may be signed; without the cast, bytes from 0x80 up would compare as negative numbers.
uint8_t at(const std::string& bytes, size_t k) {
    return static_cast<uint8_t>(bytes[k]);
}

// Records already on disk must stay readable: this pins both tables. A change
// here means the scrambled format changed.
TEST(CEncryptClient, KeyStreamIsPinned) {
    CEncryptClient client;
    // 70000 bytes run 4464 past the period, so the digest also covers the wrap of the second
    // table.
    std::string key = keyStream(client, 70000);
    // Both seeds meet here: 0x5a ^ 0xc3 = 0x99. Byte 1 takes the next first-table entry, (77 * 90
    // + 101) mod 256 = 0x77, and 0x77 ^ 0xc3 = 0xb4. Byte 256 is back at 0x5a but with the second
    // table's next entry, 0x34, which gives 110.
    EXPECT_EQ(at(key, 0), 0x99);
    EXPECT_EQ(at(key, 1), 0xb4);
    EXPECT_EQ(at(key, 256), 110);
    TempDir dir;
    EXPECT_EQ(md5OfFile(dir.write("key", key)), "c0220e5a6ed41bcf59c4603c64c81eb7");
}

TEST(CEncryptClient, EachTableHoldsEveryByteOnce) {
    CEncryptClient client;
    std::string key = keyStream(client, kPeriod);
    std::set<uint8_t> firstTable;   // XORed with one second-table entry
    std::set<uint8_t> secondTable;  // XORed with one first-table entry
    // The first 256 bytes share one second-table entry, and bytes 256 apart share one first-table
    // entry. XOR with a constant keeps distinct values distinct, so 256 different results mean
    // that no entry repeats.
    for (size_t k = 0; k < 256; ++k) {
        firstTable.insert(at(key, k));
        secondTable.insert(at(key, k * 256));
    }
    EXPECT_EQ(firstTable.size(), 256u);
    EXPECT_EQ(secondTable.size(), 256u);
}

TEST(CEncryptClient, BytesAFullFirstTableApartDifferOnlyInTheSecondTableEntry) {
    CEncryptClient client;
    std::string key = keyStream(client, kPeriod + 512);
    for (size_t k = 0; k < 256; ++k) {
        // The first-table entry cancels out of each pair, which leaves the XOR of second-table
        // entries 0 and 1 for every k.
        EXPECT_EQ(at(key, k) ^ at(key, k + 256), at(key, 0) ^ at(key, 256)) << k;
        EXPECT_EQ(at(key, k), at(key, k + kPeriod)) << k;
    }
}

TEST(CEncryptClient, ScramblingTwiceRestores) {
    CEncryptClient client;
    const std::string plain = "<record>\r\n\x00\xff data</record>";
    std::string buffer = plain;
    client.scramble(CEncryptClient::kSend, buffer.data(), buffer.size(), CEncryptClient::kRewind);
    EXPECT_NE(buffer, plain);
    // Both directions start at position 0 and use the same tables, so the receiving side undoes
    // what the sending side did.
    client.scramble(CEncryptClient::kReceive, buffer.data(), buffer.size(),
                    CEncryptClient::kRewind);
    EXPECT_EQ(buffer, plain);
}

TEST(CEncryptClient, LengthZeroChangesNothing) {
    CEncryptClient client;
    char byte = 'x';
    client.scramble(CEncryptClient::kSend, &byte, 0, CEncryptClient::kAdvance);
    EXPECT_EQ(byte, 'x');
    CEncryptClient fresh;
    // A client that never scrambled anything shows where the stream starts; a position moved by
    // the empty call would give other bytes.
    EXPECT_EQ(keyStream(client, 10), keyStream(fresh, 10));
}

TEST(CEncryptClient, AdvancingCallsContinueOneStream) {
    CEncryptClient whole;
    CEncryptClient split;
    std::string expected = keyStream(whole, 300);
    std::string pieces = keyStream(split, 100, CEncryptClient::kSend, CEncryptClient::kAdvance);
    // This piece starts at position 100 and crosses 256 after 156 bytes, so the step to the next
    // second-table entry is checked in the middle of a call.
    pieces += keyStream(split, 200, CEncryptClient::kSend, CEncryptClient::kAdvance);
    EXPECT_EQ(pieces, expected);
}

TEST(CEncryptClient, DirectionsKeepTheirOwnPositionsUntilReset) {
    CEncryptClient client;
    std::string fromStart = keyStream(client, 50);
    keyStream(client, 100, CEncryptClient::kSend, CEncryptClient::kAdvance);
    EXPECT_EQ(keyStream(client, 50, CEncryptClient::kReceive), fromStart);
    // The send position is still 100 here, because the reads that rewind leave it where the
    // advancing call put it.
    EXPECT_NE(keyStream(client, 50, CEncryptClient::kSend), fromStart);
    client.reset();
    EXPECT_EQ(keyStream(client, 50, CEncryptClient::kSend), fromStart);
}

TEST(CEncryptClient, RekeyXorsLittleEndianWordsIntoBothTables) {
    CEncryptClient plain;
    CEncryptClient rekeyed;
    const uint32_t value = 0x12345678;
    // The square wraps modulo 2^32, as it does in rekey.
    const uint32_t squared = value * value;
    rekeyed.rekey(value);
    std::string before = keyStream(plain, kPeriod);
    std::string after = keyStream(rekeyed, kPeriod);
    for (size_t k = 0; k < kPeriod; ++k) {
        // 256 is a multiple of 4, so k % 4 also picks the byte of the word within the first table.
        // For k = 0 this is 0x78 ^ 0x40 = 0x38.
        uint8_t expected = static_cast<uint8_t>(value >> (8 * (k % 4))) ^
                           static_cast<uint8_t>(squared >> (8 * (k / 256 % 4)));
        ASSERT_EQ(at(before, k) ^ at(after, k), expected) << k;
    }
}

}  // namespace
